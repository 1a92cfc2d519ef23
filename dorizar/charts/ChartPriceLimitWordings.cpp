/*
 * Words a one-line statement on price limits and draws it at the bottom of a plot. A refresh
 * hashes the language, the symbol and the minute, and rebuilds the four wordings only when that
 * hash differs from the one held. Painting then measures the stored UTF-8 lines from the longest
 * down and draws the first that fits, or nothing while they are still empty. The clock affects a
 * single phrase, the end of the longest wording for equity index futures.
 */
#include "charts/ChartPriceLimitWordings.h"

#include "charts/SessionTemplates.h"
#include "ui/ArgbColor.h"
#include "ui/Fnv1a64.h"
#include "ui/SkiaText.h"
#include "ui/Translate.h"
#include "ui/Typefaces.h"
#include "voice/AssistantTime.h"
#include "voice/ExchangeCalendar.h"

#include <QPainter>

#include <algorithm>

namespace veltrane {

namespace {

constexpr char kLimitRule[] = "-7 / -13 / -20%";
constexpr char kLimitSeparator[] = " \u00B7 ";
// Minutes of the Eastern day, with both ends of each pair included: 570 to 959 is 9:30 to 15:59,
// and 1020 to 1079 is 17:00 to 17:59.
constexpr int32_t kLimitRegularOpenMinute = 570;
constexpr int32_t kLimitRegularLastMinute = 959;
constexpr int32_t kLimitMaintenanceFirst = 1020;
constexpr int32_t kLimitMaintenanceLast = 1079;
constexpr float kLimitFontSize = 8.0f;
constexpr int kLimitStripAlpha = 0xD8;
constexpr int kLimitTextAlpha = 0xC8;

// The English text is looked up with its %1 still in place, and callers fill it in afterwards, so
// the lookup does not depend on the symbol.
QString limitPhrase(const char* english)
{
    return translate(QString::fromUtf8(english));
}

// Only the regular session changes the wording; every other phase reads as overnight.
bool limitRegularSession(int64_t unixSec)
{
    const EasternTime clock = easternClock(unixSec);
    const int32_t m = clock.minuteOfDay;
    if (isFuturesWeekendClose(clock) || (m >= kLimitMaintenanceFirst && m <= kLimitMaintenanceLast))
        return false;
    if (isExchangeHoliday(clock.year, clock.month, clock.day) || m < kLimitRegularOpenMinute)
        return false;
    return m <= kLimitRegularLastMinute;
}

// One FNV-1a style step over a whole 64-bit value. The multiplication wraps, as unsigned
// arithmetic does, and the result depends on the order of the folds.
constexpr uint64_t limitFold(uint64_t hash, uint64_t value)
{
    return (hash ^ value) * 0x100000001b3ull;
}

} // namespace

bool ChartPriceLimitWordings::refresh(const QString& symbol, int64_t now)
{
    uint64_t key = limitFold(0xcbf29ce484222325ull, fnv1a64(currentLanguage()));
    key = limitFold(key, fnv1a64(symbol));
    // now is in milliseconds, so 119 999 is minute 1 and 120 000 is minute 2. A minute is fine
    // enough, as the session limits fall on whole minutes.
    key = limitFold(key, uint64_t(now / 60000));
    // 0 is what invalidate stores, so a real hash of 0 is moved to 1.
    if (key == 0)
        key = 1;
    if (key == key_)
        return false;
    key_ = key;
    lines_ = {};

    const QString prefix = limitPhrase("PRICE LIMITS") + QStringLiteral("  ");
    const QString upper = symbol.toUpper();
    const QString separator = QString::fromUtf8(kLimitSeparator);
    const QString rule = QString::fromUtf8(kLimitRule);
    std::array<QString, 4> lines;
    if (isUsEquityIndexFuture(symbol)) {
        const QString noLevels = limitPhrase("I don't receive the levels, so I draw none");
        const QString last = limitRegularSession(now / 1000)
            ? noLevels
            : limitPhrase("overnight band differs and I receive neither, so I draw none");
        lines[0] = prefix + upper + QStringLiteral("  ") + limitPhrase("%1 is the published rule").arg(rule)
            + separator + limitPhrase("set off the cash index, not this contract") + separator + last;
        lines[1] = prefix + limitPhrase("%1 rule").arg(rule) + separator + limitPhrase("set off the cash index")
            + separator + noLevels;
        lines[2] = prefix + limitPhrase("%1 rule").arg(rule) + separator
            + limitPhrase("levels not on this feed - none drawn");
        lines[3] = limitPhrase("NO LIMIT LEVELS");
    } else {
        lines[0] = prefix + limitPhrase("no published rule I can name for %1").arg(upper);
        lines[1] = prefix + limitPhrase("no published rule for %1").arg(upper);
        lines[2] = prefix + limitPhrase("no rule for this symbol");
        lines[3] = limitPhrase("NO LIMIT RULE");
    }
    for (size_t i = 0; i < lines.size(); ++i)
        lines_[i] = lines[i].toUtf8();
    return true;
}

void ChartPriceLimitWordings::paint(QPainter& painter, const Frame& frame) const
{
    const float left = frame.left;
    const float right = frame.right;
    const float bottom = frame.bottom;

    SkFont font;
    font.typeface = monoTypeface();
    font.size = kLimitFontSize;
    // The strip is 6 wider than its text, so the 8 held back leaves a fitting line's strip short
    // of the right edge.
    const float room = right - left - 8;
    const QByteArray* chosen = nullptr;
    float chosenWidth = 0;
    for (const QByteArray& line : lines_) {
        if (line.isEmpty())
            continue;
        // Chosen before the width is tested, so when none fits the loop ends holding the last
        // wording.
        chosen = &line;
        chosenWidth = measureSkText(font, line.constData(), size_t(line.size()));
        if (chosenWidth <= room)
            break;
    }
    if (chosen == nullptr)
        return;

    // The last wording is clipped when even it does not fit.
    const QRectF strip(QPointF(left, bottom - 14), QPointF(std::min(right, left + chosenWidth + 6), bottom - 2));
    painter.save();
    painter.fillRect(strip, QColor::fromRgba(withAlpha(frame.theme.bgPanel, kLimitStripAlpha)));
    // The clip is set inside the save and restore pair, so it does not reach what is painted next.
    painter.setClipRect(strip, Qt::IntersectClip);
    drawSkText(&painter, chosen->constData(), left + 3, bottom - 5, font,
               QColor::fromRgba(withAlpha(frame.theme.fgDimmed, kLimitTextAlpha)));
    painter.restore();
}

} // namespace veltrane
