// Staging for the panel-shot harness: a given number of bars, a date or a time window, a
// pinned crosshair and labelled price lines, so two shots of the same data match.
#include "charts/ChartCanvasV3.h"

#include "charts/ChartBuildJob.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr int kShotOlderPages = 8;
// Ids count down from here, two for each price line: the first line takes -900000 and its label
// -900001, the next line starts at -900002.
constexpr int64_t kShotFirstLineId = -900000;
// The anchor bar sits this far (percent) into the visible bars, clear of the price axis.
constexpr int64_t kShotAnchorPercent = 72;
constexpr int32_t kShotCallColour = 1;
constexpr int32_t kShotPutColour = 4;

} // namespace

void ChartCanvasV3::setShotVisibleBars(int bars)
{
    const int64_t n = build_.loadedBars();
    if (bars < 1 || n < 2)
        return;
    // Before the plot has a width, the widget's own width less 90 stands in, but never under 200:
    // a 250 pixel widget counts as 200, not 160.
    time_.showNewestBars(bars, n, plot_.width > 0 ? plot_.width : float(std::max(width() - 90, 200)));
    markFrameDirty();
}

void ChartCanvasV3::setShotJumpToDate(const QString& isoDate)
{
    const QDate date = QDate::fromString(isoDate.trimmed(), Qt::ISODate);
    if (date.isValid())
        jumpToDate(date);
}

void ChartCanvasV3::setShotFrameWindow(const QString& window)
{
    const QStringList parts = window.split(QLatin1Char(','));
    if (parts.size() != 2)
        return;
    bool fromRead = false;
    bool toRead = false;
    const qint64 from = parts[0].trimmed().toLongLong(&fromRead, 10);
    const qint64 to = parts[1].trimmed().toLongLong(&toRead, 10);
    // Both ends must read as whole decimal numbers and the window must run forwards; an empty or
    // reversed one is ignored.
    if (!fromRead || !toRead || from >= to)
        return;
    if (history_.startJump(from, to, kShotOlderPages))
        jumpToTime();
}

void ChartCanvasV3::setShotCrosshairTime(qlonglong ms)
{
    // Kept even when the crosshair already stands at this time, because setShotAlertLines falls
    // back on it for its anchor.
    shotCrosshairTime = ms;
    if (ms != hover_.externalTime())
        setExternalCrosshairTime(ms);
}

void ChartCanvasV3::setShotAlertLines(const QString& spec)
{
    int64_t anchorMs = 0;
    if (const int64_t n = build_.loadedBars(); n > 0) {
        const int64_t first = int64_t(time_.view().firstBar);
        const int64_t span = time_.view().barCount < 2 ? 1 : time_.view().barCount;
        // With first bar 100 and 50 bars in view, the anchor is 100 + 50 * 72 / 100 = bar 136. If
        // only 120 bars are loaded it is held to 119, so barAt stays within the data.
        const int64_t bar = std::min(first + span * kShotAnchorPercent / 100, n - 1);
        anchorMs = barTimeMs(barAt(bar)[0]);
    }
    // With no bars loaded the lines hang on the pinned crosshair time, so that has to be set
    // before this call.
    if (anchorMs <= 0)
        anchorMs = shotCrosshairTime;

    QList<LevelObject> lines;
    int64_t id = kShotFirstLineId;
    for (const QString& part : spec.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // Splitting at the last equals sign lets a label contain one: "A=B=5" gives label "A=B"
        // and price 5. A part with no sign, or with nothing before it, is skipped.
        const qsizetype equals = part.lastIndexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        bool read = false;
        const double price = part.mid(equals + 1).trimmed().toDouble(&read);
        // A price that is not a number is never drawn.
        if (!read || !std::isfinite(price))
            continue;
        LevelObject line;
        line.id = id;
        line.symbol = identity_.symbol;
        line.kind = LevelObject::kPlainLevel;
        line.price1 = price;
        line.t1_ms = anchorMs;
        line.note = part.left(equals).trimmed();
        // PUT may stand anywhere in the label and in any case; every other label takes the call
        // colour.
        line.color_index = line.note.contains(QLatin1String("PUT"), Qt::CaseInsensitive) ? kShotPutColour
                                                                                           : kShotCallColour;
        line.line_width = 2;
        line.line_style = 1;
        line.alert_armed = false;
        line.muted = false;
        lines.append(line);
        // The label is a copy of the finished line, so it shares price, time, text and colour and
        // differs only in id and kind.
        LevelObject label = line;
        label.id = id - 1;
        label.kind = LevelObject::kNote;
        lines.append(label);
        id -= 2;
    }
    setLevels(lines);
}

} // namespace veltrane
