// SPDX-License-Identifier: MIT
// A spin box that shows and takes its value in hexadecimal, 0x and a fixed number of digits.
#pragma once

#include <QSpinBox>

namespace simdemo {

class HexSpinBox : public QSpinBox {
public:
    explicit HexSpinBox(int digits, QWidget* parent = nullptr);

protected:
    QString textFromValue(int value) const override;
    int valueFromText(const QString& text) const override;
    QValidator::State validate(QString& text, int& pos) const override;

private:
    int m_digits;
};

} // namespace simdemo
