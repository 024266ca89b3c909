// SPDX-License-Identifier: MIT
#include "HexSpinBox.h"

namespace simdemo {
namespace {

// The digits after an optional 0x.
QString Digits(const QString& text) {
    QString digits = text.trimmed();
    if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) digits = digits.mid(2);
    return digits;
}

} // namespace

HexSpinBox::HexSpinBox(int digits, QWidget* parent) : QSpinBox(parent), m_digits(digits) {
    setDisplayIntegerBase(16);
}

// toUpper() applies to the digits alone, so the x stays small: 0x122 with four digits gives
// 0x0122.
QString HexSpinBox::textFromValue(int value) const {
    return QStringLiteral("0x") +
           QString::number(value, 16).rightJustified(m_digits, QLatin1Char('0')).toUpper();
}

int HexSpinBox::valueFromText(const QString& text) const {
    return Digits(text).toInt(nullptr, 16);
}

// Text that further typing could mend is Intermediate: nothing yet, a bare 0x, or a value out of
// range. With four digits, 0x12345 is Invalid for its length and 0x12G for its last character, so
// neither can be typed.
QValidator::State HexSpinBox::validate(QString& text, int&) const {
    const QString digits = Digits(text);
    if (digits.isEmpty()) return QValidator::Intermediate;
    if (digits.size() > m_digits) return QValidator::Invalid;
    bool ok = false;
    const int value = digits.toInt(&ok, 16);
    if (!ok) return QValidator::Invalid;
    return value >= minimum() && value <= maximum() ? QValidator::Acceptable
                                                    : QValidator::Intermediate;
}

} // namespace simdemo
