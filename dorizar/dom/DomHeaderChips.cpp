/*
 * Turns the window's state into a row of header chips, draws them and finds which one a press hit.
 * buildHeaderChips refills a DomHeaderChips record, whose labels point into its own buffers, and
 * the text and colour lookups read that record. DomHeaderTargets::paint builds the chips, hands
 * them to the strip and stores the returned rectangles, which pressedAt then searches. A press is
 * therefore matched against the last painted frame, not against the current state.
 */
#include "dom/DomHeaderChips.h"

#include "dom/DomPalette.h"
#include "marketdata/InstrumentCatalogue.h"
#include "ui/Translate.h"
#include "ui/Utf8Cut.h"

#include <QDateTime>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace veltrane {

namespace {

// snprintf cuts at the buffer's size, as the fixed buffers of the strip want.
template <size_t N, typename... Args>
const char* formatInto(std::array<char, N>& buffer, const char* fmt, Args... args)
{
    // snprintf returns the length the whole text needed, so N or more means it was cut; the buffer
    // is terminated either way.
    const bool cut = std::snprintf(buffer.data(), N, fmt, args...) >= int(N);
    (void)cut;
    return buffer.data();
}

// `text` as UTF-8, cut on a character boundary when the buffer is short.
template <size_t N>
const char* copyInto(std::array<char, N>& buffer, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // N - 1 leaves room for the terminator written below.
    const auto length = size_t(wholeUtf8Length(utf8, qsizetype(N - 1)));
    std::memcpy(buffer.data(), utf8.constData(), length);
    buffer[length] = '\0';
    return buffer.data();
}

HeaderChip& append(DomHeaderChips& out, int32_t id, PanelHeaderChipKind kind, const char* label, uint32_t color,
                   bool clickable = true)
{
    // The array has 12 slots and a full build fills all 12, so another chip needs a larger array.
    // The slot is reset first because a reused record still holds the previous build's values.
    // Callers set further fields, such as keep, through the returned reference.
    HeaderChip& chip = out.chips[size_t(out.count++)];
    chip = HeaderChip();
    chip.id = id;
    chip.kind = uint8_t(kind);
    chip.label = label;
    chip.color = color;
    chip.clickable = clickable;
    return chip;
}

// What gives way first on a narrow ladder: the view's own chips (follow, tick group, baseline,
// basket) before the preset, the preset before the order state; the arm state, the quantity
// and the trade mode say what a click does and never give way.
constexpr uint8_t kKeepPreset = 1;
constexpr uint8_t kKeepOrderState = 2;

// The age is in milliseconds and both limits are exclusive: 2500 is still dim, 2501 is amber and
// 5001 is red.
uint32_t delayColor(int64_t age, uint32_t dim)
{
    if (age > 5000) return DomPalette::sellStrong;
    if (age > 2500) return DomPalette::warnAmber;
    return dim;
}

} // namespace

// The pointer leads into this record, so the next build can change what it shows.
const HeaderChip* DomHeaderChips::find(int32_t id) const
{
    for (int i = 0; i < count; ++i) {
        if (chips[size_t(i)].id == id) return &chips[size_t(i)];
    }
    return nullptr;
}

void buildHeaderChips(const DomHeaderState& s, DomHeaderChips& out)
{
    // Restarting the count lets a record be filled again; the order of the appends below is the
    // order in which the strip receives the chips.
    out.count = 0;
    const PanelChromeColors& chrome = panelChromeColors();
    const uint32_t dim = chrome.textDim;
    using K = PanelHeaderChipKind;

    if (!s.followPrice)
        append(out, ChipFollow, K::Text, copyInto(out.followText, translate(QStringLiteral("LOCK"))),
               DomPalette::highlight);
    else
        append(out, ChipFollow, K::Text,
               copyInto(out.followText, translate(s.keepCentered ? QStringLiteral("CENTER") : QStringLiteral("FOLLOW"))),
               dim);

    append(out, ChipTickGroup, K::Text, formatInto(out.tickText, "%dT", s.tickGroup),
           s.tickGroup < 2 ? dim : DomPalette::highlight);

    // An active baseline without a time counts as none. Both branches use the same id, so a press
    // is found the same way whether the chip shows a clock or the icon.
    if (s.baselineActive && s.baselineMs >= 1) {
        const QTime t = QDateTime::fromMSecsSinceEpoch(s.baselineMs).toLocalTime().time();
        const QString clock = t.toString(QStringLiteral("HH:mm"));
        append(out, ChipBaseline, K::Text, copyInto(out.sinceText, translate(QStringLiteral("SINCE %1")).arg(clock)),
               DomPalette::highlight);
    } else {
        append(out, ChipBaseline, K::ClearIcon, "", dim);
    }

    // A toggle leaves the plain label empty and carries both sides' words; rightActive picks the
    // side.
    HeaderChip& basket = append(out, ChipBasket, K::Toggle, "", dim);
    basket.leftLabel = "MAG7";
    basket.rightLabel = "EUREX";
    basket.leftActiveColor = DomPalette::highlight;
    basket.rightActiveColor = DomPalette::eurexBlue;
    basket.rightActive = s.eurex;

    if (s.hasBook && s.lastBookMs >= 1) {
        // A book stamped later than nowMs counts as age 0 rather than negative.
        const int64_t age = std::max<int64_t>(0, s.nowMs - s.lastBookMs);
        // Ages past 10^15 s are not real: the clamp keeps the text inside its buffer.
        const long long seconds = std::min<long long>(age / 1000, 999999999LL);
        // Below ten seconds the text keeps one decimal: 2400 ms reads "DD 2.4s" and 12345 ms reads
        // "DD 12s".
        const char* text = age >= 10000 ? formatInto(out.delayText, "DD %llds", seconds)
                                        : formatInto(out.delayText, "DD %.1fs", double(age) / 1000.0);
        append(out, ChipDataDelay, K::Text, text, delayColor(age, dim), false).keep = kKeepOrderState;
    }

    // A ladder that cannot trade still says so: its clicks are safe whatever its header holds.
    const QString arm = translate(s.riskLockout                     ? QStringLiteral("LOCKED")
                                  : s.armed && s.zorevavEnabled ? QStringLiteral("ARMED")
                                                                : QStringLiteral("SAFE"));
    // Decides whether the working, stop, target and preset chips exist at all, and whether the arm
    // and quantity chips take clicks; those two are drawn either way.
    const bool trading = s.zorevavEnabled;
    if (trading) {
        const int n = s.workingOrders;
        const int q = s.positionQty;
        // Two working orders with a position of -3 read "W2 S3"; a flat position leaves just "W2".
        const char* working = q != 0 ? formatInto(out.workingText, "W%d %s%d", n, q >= 1 ? "L" : "S", std::abs(q))
                                     : formatInto(out.workingText, "W%d", n);
        append(out, ChipWorking, K::Text, working, n >= 1 || q != 0 ? DomPalette::targetBlue : dim, false).keep =
            kKeepOrderState;
    }
    // A lockout takes the alert colour even when trading is off, while armed takes it only when
    // trading is on, matching the word chosen above.
    append(out, ChipArm, K::Text, copyInto(out.armText, arm),
           s.riskLockout || (s.armed && trading) ? chrome.alert : dim, trading)
        .keep = kHeaderChipAlwaysShown;
    if (trading) {
        // Tick counts below 1 mean no stop is set, shown as a dim dash; the target chip follows
        // the same rule.
        append(out, ChipStopLoss, K::Text,
               s.slTicks >= 1 ? formatInto(out.slText, "SL %dt", s.slTicks) : formatInto(out.slText, "%s", "SL \u2014"),
               s.slTicks < 1 ? dim : DomPalette::stopRed)
            .keep = kKeepOrderState;
        append(out, ChipTakeProfit, K::Text,
               s.tpTicks >= 1 ? formatInto(out.tpText, "TP %dt", s.tpTicks) : formatInto(out.tpText, "%s", "TP \u2014"),
               s.tpTicks < 1 ? dim : DomPalette::targetBlue)
            .keep = kKeepOrderState;
        // A preset's chip is mostly the trade's shorthand ("SCLP 4t"); only its words have rows.
        append(out, ChipPreset, K::Dropdown, copyInto(out.presetText, translateOrKeep(QString::fromUtf8(s.presetChipText))),
               s.tpTicks >= 1 || s.slTicks >= 1 ? chrome.textBright : dim)
            .keep = kKeepPreset;
    }
    append(out, ChipQty, K::Text, copyInto(out.qtyText, translate(QStringLiteral("QTY %1")).arg(s.tradeQty)),
           chrome.textBright, trading)
        .keep = kHeaderChipAlwaysShown;

    // The stream label replaces the word PAPER alone; other modes keep their own text.
    const QByteArray mode = s.streamLiveLabel && s.tradeModeLabel == "PAPER" ? QByteArray("LIVE") : s.tradeModeLabel;
    // Kept in the record because the chip stores a bare pointer to these bytes; a temporary would
    // be gone before the strip is drawn.
    out.modeText = translateOrKeep(QString::fromUtf8(mode)).toUtf8();
    append(out, ChipTradeMode, K::Text, out.modeText.constData(), DomPalette::accent, false).keep =
        kHeaderChipAlwaysShown;
}

QString DomHeaderChips::text(int32_t id) const
{
    const HeaderChip* chip = find(id);
    if (!chip)
        return {};
    // A toggle's label is empty, so its text has to come from the selected side.
    if (chip->kind == uint8_t(PanelHeaderChipKind::Toggle))
        return QString::fromUtf8(chip->rightActive ? chip->rightLabel : chip->leftLabel);
    return QString::fromUtf8(chip->label);
}

uint32_t DomHeaderChips::color(int32_t id) const
{
    const HeaderChip* chip = find(id);
    return chip ? chip->color : 0;
}

QString DomHeaderChips::textFor(const DomHeaderState& state, int32_t id)
{
    // Builds the whole header to read one chip. The result is a QString with its own copy of the
    // text, so it outlives the local record.
    DomHeaderChips chips;
    buildHeaderChips(state, chips);
    return chips.text(id);
}

uint32_t DomHeaderChips::colorFor(const DomHeaderState& state, int32_t id)
{
    DomHeaderChips chips;
    buildHeaderChips(state, chips);
    return chips.color(id);
}

QString domHeaderTitle(const QString& symbol)
{
    // A symbol without a note is shown bare.
    const QString note = InstrumentCatalogue::instance().defaultTickNote(symbol);
    return note.isEmpty() ? symbol : QStringLiteral("%1 · %2").arg(symbol, note);
}

void DomHeaderTargets::paint(QPainter& painter, PanelHeaderStripCache& strip, float width,
                             const DomHeaderState& state)
{
    DomHeaderChips chips;
    buildHeaderChips(state, chips);
    PanelHeaderSpec spec;
    // The spec borrows its pointers from state and from the local chips, so both must live until
    // draw returns.
    spec.title = state.symbol.constData();
    spec.background = DomPalette::headerBg;
    spec.titleColor = DomPalette::accent;
    spec.chips = chips.chips.data();
    spec.chipCount = chips.count;
    take(strip.draw(painter, width, spec));
}

int32_t DomHeaderTargets::pressedAt(const QPointF& pos) const
{
    // The working, trade mode and delay chips are left out because they are built as not
    // clickable. With trading off the trade chips have empty rectangles, which contain no point.
    static constexpr std::array<int32_t, 4> kViewChips{ChipFollow, ChipTickGroup, ChipBaseline, ChipBasket};
    static constexpr std::array<int32_t, 5> kTradeChips{ChipArm, ChipQty, ChipPreset, ChipTakeProfit, ChipStopLoss};
    for (const int32_t id : kViewChips) {
        if (rect(id).contains(pos))
            return id;
    }
    if (hits_.titleRect.contains(pos))
        return kDomHeaderTitle;
    for (const int32_t id : kTradeChips) {
        if (rect(id).contains(pos))
            return id;
    }
    // Chip ids start at 1 and the title is -1, so 0 is free to mean no hit.
    return 0;
}

} // namespace veltrane
