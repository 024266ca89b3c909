// SPDX-License-Identifier: MIT
#include "DialogUnits.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>

namespace uiqt {
namespace {

// number * numerator / denominator, rounded to the nearest integer.
int MulDiv(int number, int numerator, int denominator) {
    const long long product = static_cast<long long>(number) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : (product - half) / denominator);
}

} // namespace

QFont DialogFont(const char* typeface, int pointSize) {
    QFont font(QString::fromUtf8(typeface), pointSize);
    font.setStyleHint(QFont::SansSerif);
    // Linux desktops rarely have the templates' face; font matching would then pick whatever
    // it likes, so fall back to the desktop's own sans-serif explicitly.
    if (QFontInfo(font).family().compare(font.family(), Qt::CaseInsensitive) != 0) {
        QFont desktop = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        desktop.setPointSize(pointSize);
        return desktop;
    }
    return font;
}

QSize DialogBaseUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The average over the 52 letters, rounded to the nearest pixel.
    return QSize((width / 26 + 1) / 2, metrics.height());
}

QRect DialogUnitsToPixels(const QSize& baseUnits, int x, int y, int cx, int cy) {
    return QRect(MulDiv(x, baseUnits.width(), 4), MulDiv(y, baseUnits.height(), 8),
                 MulDiv(cx, baseUnits.width(), 4), MulDiv(cy, baseUnits.height(), 8));
}

} // namespace uiqt
