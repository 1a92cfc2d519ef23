/*
 * Lays out and draws the chart's top line, and keeps the measurements that the neighbouring status
 * line needs. Each paint draws the joined text first, because its measured width sets both the
 * chip and the left limit of the status line. Only then does it test whether the counter fits to
 * the right of the status line's reserve. The holiday test and phase namer are file-level pointers
 * shared by every header line, so setting them changes phaseText for all charts at once.
 */
#include "charts/ChartHeaderLine.h"

#include "charts/ChartLabelCache.h"
#include "charts/ChartToolbarBand.h"
#include "marketdata/InstrumentCatalogue.h"
#include "ui/ChartTheme.h"
#include "ui/SkiaText.h"
#include "ui/Translate.h"
#include "ui/Typefaces.h"
#include "ui/Utf8Cut.h"
#include "voice/InstrumentHours.h"

#include <QColor>
#include <QPainter>

#include <algorithm>

namespace veltrane {

namespace {

// The test is inclusive: a chart 419 wide shows no counter, and anything wider still has to pass
// the measured fit in paint.
constexpr int kHeaderCounterMinWidth = 419;
constexpr char kHeaderSamplePrice[] = "188888.88";
constexpr char kHeaderSampleChange[] = "+1888.88 (+88.88%)";

// Both stay null until setSessionServices runs. phaseText checks the namer before calling it,
// while the holiday test is handed on as it is.
HolidayTest headerHolidayTest = nullptr;
ChartHeaderLine::SessionPhaseNamer headerPhaseNamer = nullptr;

SkFont headerFont(float size)
{
    SkFont font;
    font.typeface = monoTypeface();
    font.size = size;
    return font;
}

float headerTextWidth(const SkFont& font, const QByteArray& utf8)
{
    return measureSkText(font, utf8.constData(), std::size_t(utf8.size()));
}

// fromRgba keeps the alpha byte of the theme colour; building the QColor straight from the number
// would make it opaque.
void headerText(QPainter& painter, const QByteArray& utf8, float x, float baseline, const SkFont& font, uint32_t argb)
{
    drawSkText(&painter, utf8.constData(), x, baseline, font, QColor::fromRgba(argb));
}

// At most 95 bytes, cut back to a whole UTF-8 character.
QByteArray headerLineText(const QByteArray& symbol, const QByteArray& timeframe, const QByteArray& phase)
{
    // The middle dot is two UTF-8 bytes, so each separator takes 8 bytes and the pair uses 16 of
    // the 95.
    constexpr char kDot[] = "   \xc2\xb7   ";
    return cutToWholeUtf8(symbol + kDot + timeframe + kDot + phase, 95);
}

// The room the status line wants right of the header at its fullest: a six-figure price,
// its change and the widest pill the language shows, with the gaps the status line keeps.
// The view counter is a hint and is left out before it takes any of it.
float statusLineReserve()
{
    const SkFont font = ChartLabelCache::font(0);
    const SkFont pillFont = ChartLabelCache::font(1);
    const float status = headerTextWidth(font, QByteArray(kHeaderSamplePrice)) + 8
                         + headerTextWidth(font, QByteArray(kHeaderSampleChange)) + 12;
    float pill = 0;
    const QString stale = translate(QStringLiteral("STALE %1"));
    // The pill shows one text at a time, so the reserve takes the widest candidate and not their
    // sum. Measuring the translated texts lets the reserve follow the language.
    for (const QString& age : {shortAge(88, 'm'), shortAge(88, 'h'), shortAge(88, 'd')})
        pill = std::max(pill, headerTextWidth(pillFont, stale.arg(age).toUtf8()));
    pill = std::max(pill, headerTextWidth(pillFont, translate(QStringLiteral("LOADING %1...")).arg(QStringLiteral("15M")).toUtf8()));
    // The pill's padding and the gaps either side, and a few pixels for the two measures.
    return status + pill + 12 + 12 + 12 + 4;
}

} // namespace

void ChartHeaderLine::setSessionServices(HolidayTest holiday, SessionPhaseNamer namer)
{
    headerHolidayTest = holiday;
    headerPhaseNamer = namer;
}

QString ChartHeaderLine::phaseText(const QString& symbol, int64_t atSec)
{
    const TradingHours hours = InstrumentCatalogue::instance().hoursOf(symbol);
    // Returns before any calendar or namer is consulted, so this text appears even when no
    // services are set.
    if (hours.rule == HoursRule::AroundTheClock)
        return QStringLiteral("24/7");
    const HolidayTest holiday =
        hours.holidays == HolidayCalendar::UnitedStates ? headerHolidayTest : holidayTestOf(hours.holidays);
    const SessionPhase phase = sessionPhaseAt(hours, atSec, holiday);
    return headerPhaseNamer != nullptr ? translate(QString(headerPhaseNamer(phase))) : QString();
}

void ChartHeaderLine::paint(QPainter& painter, const ChartTheme& theme, const Content& content)
{
    // The comparison uses the text as given, before upper-casing, so an unchanged symbol costs no
    // conversion on a repaint.
    if (content.shown != symbol_) {
        symbol_ = content.shown;
        symbolText_ = content.shown.toUpper().toUtf8();
    }
    if (content.timeframe != timeframe_) {
        timeframe_ = content.timeframe;
        timeframeText_ = content.timeframe.toUpper().toUtf8();
    }
    const SkFont font = headerFont(12);
    const QByteArray line = headerLineText(symbolText_, timeframeText_, content.phase.toUtf8());
    headerText(painter, line, 8, kBaseline, font, theme.fg);
    symbolChip_ = QRectF(8, 3, headerTextWidth(font, symbolText_) + 6, 18);
    // The left margin of 8 plus a gap of 18: a line measuring 200 ends at 226.
    textEnd_ = headerTextWidth(font, line) + 8 + 18;

    // Set before the early returns, so a header without a counter leaves the whole width as the
    // limit.
    rightLimit_ = content.width;
    if (content.height < ChartToolbarBand::kMinHeight || content.width <= kHeaderCounterMinWidth)
        return;
    const SkFont counterFont = headerFont(10);
    const QByteArray counter = translate(QStringLiteral("VIEW %1/%2   \u00b7   WHEEL ZOOM \u00b7 DRAG SCROLL"))
                                   .arg(QString::number(content.visibleBars), QString::number(content.loadedBars))
                                   .toUtf8();
    const float counterX = content.width - headerTextWidth(counterFont, counter) - 8;
    // With a width of 900 and a counter measuring 250, counterX is 642; a reserve of 400 and a
    // textEnd_ of 226 make 626, so the counter is drawn.
    if (counterX < statusLineReserve() + textEnd_)
        return;
    headerText(painter, counter, counterX, kBaseline, counterFont, theme.fgDimmed);
    rightLimit_ = counterX;
}

void ChartHeaderLine::paintAwaiting(QPainter& painter, const ChartTheme& theme, float width, float height)
{
    // Cleared so that the chip and text end of an earlier paint don't outlive the line they
    // described.
    symbolChip_ = QRectF();
    textEnd_ = 0;
    const SkFont font = headerFont(14);
    const QByteArray text = translate(QStringLiteral("AWAITING TICK DATA")).toUtf8();
    headerText(painter, text, (width - headerTextWidth(font, text)) / 2, height / 2, font, theme.fgMuted);
}

} // namespace veltrane
