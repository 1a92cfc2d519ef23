/*
 * Turns a feed state into a translated headline and subline, then draws the pair centred on the
 * frame; paint gets its words from lines, so text and layout can change apart.
 */
#include "dom/DomFeedStatus.h"

#include "dom/DomPalette.h"
#include "ui/Translate.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace veltrane {

std::pair<QString, QString> DomFeedStatus::lines(int state)
{
    if (state == Connected)
        return {translate(QStringLiteral("WAITING FOR THE BOOK")),
                translate(QStringLiteral("The feed is connected — the book shows with its first depth"))};
    if (state == Reconnecting)
        return {translate(QStringLiteral("RECONNECTING…")),
                translate(QStringLiteral("Your session refreshed — restoring the live feed"))};
    if (state == SessionExpired)
        return {translate(QStringLiteral("SESSION EXPIRED")),
                translate(QStringLiteral("Sign in again to restore your live feed"))};
    // None ends up here, and so does an int outside the enum, so a caller gets two lines whatever
    // it passes.
    return {translate(QStringLiteral("NO LIVE FEED")),
            translate(QStringLiteral("Connect a data source in Broker Connections"))};
}

void DomFeedStatus::paint(QPainter& painter, int state, double width, double height)
{
    const auto [headline, subline] = lines(state);
    const double cx = width / 2.0;
    const double cy = height / 2.0;
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // Steps half the measured text width back from the centre and rounds to a whole pixel: text
    // 101 wide on a frame 400 wide starts at round(200 - 50.5) = 150.
    const auto centred = [&](const QString& text, const QFont& font, double baseline, uint32_t argb) {
        const double textWidth = QFontMetricsF(font).horizontalAdvance(text);
        drawText(painter, text, std::round(cx - textWidth / 2.0), std::round(baseline), font, argb);
    };
    centred(headline, makeMonoFont(14, false), cy - 6, DomPalette::warning);
    centred(subline, makeMonoFont(11, false), cy + 16, DomPalette::caption);
}

} // namespace veltrane
