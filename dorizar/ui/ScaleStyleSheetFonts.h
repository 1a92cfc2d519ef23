#pragma once

#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <cmath>

namespace veltrane {

// Below this a scaled point size would be unreadable.
inline constexpr int kMinimumScaledFontPoints = 7;

// Multiplies every point-size font size of a style sheet by the scale, rounded to a whole
// point and never below 7 pt; pixel sizes stay.
inline QString scaleStyleSheetFonts(const QString& styleSheet, double scale)
{
    if (std::abs(scale - 1.0) < 0.001)
        return styleSheet;
    static const QRegularExpression pattern(QStringLiteral("font-size:\\s*([0-9]+(?:\\.[0-9]+)?)pt"));
    QString out;
    out.reserve(styleSheet.size() + 16);
    qsizetype copied = 0;
    auto matches = pattern.globalMatch(styleSheet);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        out += QStringView(styleSheet).mid(copied, match.capturedStart() - copied);
        const long points = std::lround(match.captured(1).toDouble() * scale);
        out += QStringLiteral("font-size: %1pt").arg(std::max<long>(kMinimumScaledFontPoints, points));
        copied = match.capturedEnd();
    }
    out += QStringView(styleSheet).mid(copied);
    return out;
}

} // namespace veltrane
