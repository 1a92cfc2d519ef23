#pragma once

#include <QRegularExpression>
#include <QString>

#include <cmath>

namespace veltrane {

// Multiplies every point-size font size of a style sheet by the scale; pixel sizes stay.
inline QString scaleStyleSheetFonts(const QString& styleSheet, double scale)
{
    if (std::abs(scale - 1.0) <= 0.001)
        return styleSheet;
    static const QRegularExpression pattern(QStringLiteral("font-size:\\s*([0-9]+(?:\\.[0-9]+)?)pt"));
    QString out;
    qsizetype copied = 0;
    auto matches = pattern.globalMatch(styleSheet);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        out += QStringView(styleSheet).mid(copied, match.capturedStart() - copied);
        out += QStringLiteral("font-size: %1pt").arg(match.captured(1).toDouble() * scale);
        copied = match.capturedEnd();
    }
    out += QStringView(styleSheet).mid(copied);
    return out;
}

} // namespace veltrane
