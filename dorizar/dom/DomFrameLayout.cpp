#include "dom/DomFrameLayout.h"

#include "dom/DomPalette.h"
#include "ui/Translate.h"
#include "ui/Utf8Cut.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace veltrane {

namespace {

constexpr float kHorizontalMargins = 12;
constexpr float kFirstColumnMargin = 6;
constexpr float kRestFloor = 50;
constexpr float kSellBuyMax = 88;
constexpr float kBucketsWidth = 4 * 44;
constexpr float kTapeStripWidth = 14;
constexpr float kStripGap = 4;

struct ColumnRule {
    float fraction;
    float min;
    float max;
};

constexpr ColumnRule kDelta{0.15f, 62, 85};
constexpr ColumnRule kLevelTags{0.05f, 18, 22};
constexpr ColumnRule kTradeFlow{0.11f, 44, 54};
constexpr ColumnRule kBid{0.14f, 55, 70};
constexpr ColumnRule kFlow{0.08f, 32, 42};
constexpr ColumnRule kPrice{0.17f, 60, 80};
constexpr ColumnRule kAsk{0.14f, 55, 70};
constexpr ColumnRule kCumDepth{0.10f, 42, 52};
constexpr ColumnRule kGauge{0.08f, 26, 36};
constexpr ColumnRule kPrints{0.06f, 22, 28};
constexpr ColumnRule kReconTape{0.11f, 46, 58};

float widthOf(const ColumnRule& rule, float avail)
{
    return clampedShare(avail, rule.max, rule.fraction, rule.min);
}

void place(DomColumnSpan& span, float& cursor, float w)
{
    span.w = w;
    span.x = takeColumn(cursor, w);
}

void layoutRows(DomFrameLayout& l)
{
    l.ladderH = l.height - kDomHeaderHeight - kDomFooterHeight - kDomBottomStripHeight;
    const int fitting = int(l.ladderH / kDomMaxRowHeight) & ~1;
    // Fewer than 60 rows only where 60 would be too thin for their text.
    const int textFitting = int(l.ladderH / kDomTextRowHeight) & ~1;
    l.rows = fitting >= kDomMinRows ? std::min(fitting, kDomMaxRows)
                                    : std::clamp(textFitting, kDomLeastTextRows, kDomMinRows);
    l.rowH = std::max(1.0f, std::floor(std::min(kDomMaxRowHeight, l.ladderH / float(l.rows))));
    l.rowsTop = std::floor(std::max(0.0f, (l.ladderH - float(l.rows) * l.rowH) * 0.5f) + kDomHeaderHeight);
    l.fontPx = int(std::lround(l.rowH * 0.72f));
}

// The ladder's own columns at their narrowest, the sell/buy floor included.
float ladderColumnsMinimum(const DomLayoutFlags& f, bool shot)
{
    float sum = kDelta.min + kLevelTags.min + kTradeFlow.min + kBid.min + 2 * kFlow.min + kPrice.min + kAsk.min
                + kGauge.min + kPrints.min + kRestFloor;
    if (f.cumDepthOn && !shot)
        sum += kCumDepth.min;
    if (f.reconTapeOn && !shot)
        sum += kReconTape.min;
    return sum;
}

void layoutColumns(DomFrameLayout& l, const DomLayoutFlags& f)
{
    const float W = l.width;
    const bool shot = f.screenshotMode;
    // The side panels take only what the ladder's columns leave, so a narrow frame drops
    // them before its prices and sizes leave the window.
    const float spare = std::max(0.0f, W - kHorizontalMargins - ladderColumnsMinimum(f, shot));
    l.footprintPanel = f.footprintOn && !shot ? std::min({(W - kHorizontalMargins) * 0.42f, 360.0f, spare}) : 0;
    l.mtfVaPanel = f.mtfVaOn && !shot
                       ? std::min({(W - kHorizontalMargins - l.footprintPanel) * 0.46f, 332.0f, spare - l.footprintPanel})
                       : 0;
    l.avail = W - kHorizontalMargins - l.mtfVaPanel - l.footprintPanel;
    const float avail = l.avail;

    const float delta = widthOf(kDelta, avail);
    const float tags = widthOf(kLevelTags, avail);
    const float tradeFlow = widthOf(kTradeFlow, avail);
    const float bid = widthOf(kBid, avail);
    const float flow = widthOf(kFlow, avail);
    const float price = widthOf(kPrice, avail);
    const float ask = widthOf(kAsk, avail);
    const float cum = f.cumDepthOn && !shot ? widthOf(kCumDepth, avail) : 0;
    const float gauge = f.mag7On ? std::min(avail * 0.16f, 112.0f) : widthOf(kGauge, avail);
    const float prints = widthOf(kPrints, avail);
    const float recon = f.reconTapeOn && !shot ? widthOf(kReconTape, avail) : 0;

    l.rest = std::max(avail - (tags + price + bid + ask + delta + 2 * flow + gauge + prints + tradeFlow + recon + cum),
                      kRestFloor);
    float sellBuy = l.rest;
    float profile = 0;
    if (shot) {
        sellBuy = std::min(l.rest, kSellBuyMax);
    } else if (f.depthProfileOn) {
        sellBuy = std::min(l.rest, kSellBuyMax);
        profile = std::max(0.0f, l.rest - sellBuy - 2);
    }

    l.x0 = l.footprintPanel + kFirstColumnMargin + l.mtfVaPanel;
    float cursor = l.x0;
    place(l.delta, cursor, delta);
    place(l.levelTags, cursor, tags);
    place(l.tradeFlow, cursor, tradeFlow);
    place(l.bid, cursor, bid);
    place(l.bidFlow, cursor, flow);
    place(l.price, cursor, price);
    place(l.askFlow, cursor, flow);
    place(l.ask, cursor, ask);
    place(l.cumDepth, cursor, cum);
    place(l.gauge, cursor, gauge);
    place(l.prints, cursor, prints);
    place(l.reconTape, cursor, recon);
    place(l.sellBuy, cursor, sellBuy);
    l.depthProfile = {cursor + (profile > 0 ? 2 : 0), profile};
    l.ladderRight = l.sellBuy.right();

    const float ladderHeight = float(l.rows) * l.rowH;
    l.bidColumnRect = QRectF(l.bid.x, l.rowsTop, l.price.x - l.bid.x, ladderHeight);
    l.askColumnRect = QRectF(l.price.right(), l.rowsTop, l.ask.right() - l.price.right(), ladderHeight);

    l.volumeBuckets.w = f.volumeBucketsOn ? kBucketsWidth : 0;
    l.tapeStrip.w = f.tapeStripOn ? kTapeStripWidth : 0;
    if (f.tapeStripPosition >= f.volumeBucketsPosition) {
        l.volumeBuckets.x = l.ladderRight + kStripGap;
        l.tapeStrip.x = l.volumeBuckets.x + l.volumeBuckets.w + 2;
    } else {
        l.tapeStrip.x = l.ladderRight + kStripGap;
        l.volumeBuckets.x = l.tapeStrip.x + l.tapeStrip.w + 2;
    }
}

// snprintf cuts at the buffer's size, as the fixed buffers of the strip want.
template <size_t N, typename... Args>
const char* formatInto(std::array<char, N>& buffer, const char* fmt, Args... args)
{
    const bool cut = std::snprintf(buffer.data(), N, fmt, args...) >= int(N);
    (void)cut;
    return buffer.data();
}

// `text` as UTF-8, cut on a character boundary when the buffer is short.
template <size_t N>
const char* copyInto(std::array<char, N>& buffer, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    const auto length = size_t(wholeUtf8Length(utf8, qsizetype(N - 1)));
    std::memcpy(buffer.data(), utf8.constData(), length);
    buffer[length] = '\0';
    return buffer.data();
}

HeaderChip& append(DomHeaderChips& out, int32_t id, PanelHeaderChipKind kind, const char* label, uint32_t color,
                   bool clickable = true)
{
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

uint32_t delayColor(int64_t age, uint32_t dim)
{
    if (age > 5000) return DomPalette::sellStrong;
    if (age > 2500) return DomPalette::warnAmber;
    return dim;
}

// How much wider than the English the header's words for what a click does are in the
// language shown, taken over the safe and the armed ladder: the least ladder grows by it, so
// a language with longer words ("GESICHERT") keeps every chip the English header keeps.
float tradeStateWordsWiderThanEnglish()
{
    float english = 0;
    float shown = 0;
    for (const QString& arm : {QStringLiteral("SAFE"), QStringLiteral("ARMED")}) {
        float englishWords = 0;
        float shownWords = 0;
        for (const QString& word : {arm, QStringLiteral("QTY %1"), QStringLiteral("PAPER")}) {
            englishWords += headerChipTextWidth(word.toUtf8().constData());
            shownWords += headerChipTextWidth(translate(word).toUtf8().constData());
        }
        english = std::max(english, englishWords);
        shown = std::max(shown, shownWords);
    }
    return std::max(0.0f, shown - english);
}

} // namespace

int domLadderMinimumWidth()
{
    const float throughAsk =
        kDelta.min + kLevelTags.min + kTradeFlow.min + kBid.min + 2 * kFlow.min + kPrice.min + kAsk.min;
    return int(std::ceil(2 * kFirstColumnMargin + throughAsk + tradeStateWordsWiderThanEnglish()));
}

int domLadderMinimumHeight()
{
    const float chrome = kDomHeaderHeight + kDomFooterHeight + kDomBottomStripHeight;
    return int(std::ceil(chrome + float(kDomLeastTextRows) * kDomTextRowHeight));
}

DomFrameLayout computeDomFrameLayout(float width, float height, const DomLayoutFlags& flags)
{
    DomFrameLayout l;
    l.width = width;
    l.height = height;
    layoutRows(l);
    layoutColumns(l, flags);
    return l;
}

const HeaderChip* DomHeaderChips::find(int32_t id) const
{
    for (int i = 0; i < count; ++i) {
        if (chips[size_t(i)].id == id) return &chips[size_t(i)];
    }
    return nullptr;
}

void buildHeaderChips(const DomHeaderState& s, DomHeaderChips& out)
{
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

    if (s.baselineActive && s.baselineMs >= 1) {
        const QTime t = QDateTime::fromMSecsSinceEpoch(s.baselineMs).toLocalTime().time();
        const QString clock = t.toString(QStringLiteral("HH:mm"));
        append(out, ChipBaseline, K::Text, copyInto(out.sinceText, translate(QStringLiteral("SINCE %1")).arg(clock)),
               DomPalette::highlight);
    } else {
        append(out, ChipBaseline, K::ClearIcon, "", dim);
    }

    HeaderChip& basket = append(out, ChipBasket, K::Toggle, "", dim);
    basket.leftLabel = "MAG7";
    basket.rightLabel = "EUREX";
    basket.leftActiveColor = DomPalette::highlight;
    basket.rightActiveColor = DomPalette::eurexBlue;
    basket.rightActive = s.eurex;

    if (s.hasBook && s.lastBookMs >= 1) {
        const int64_t age = std::max<int64_t>(0, s.nowMs - s.lastBookMs);
        // Ages past 10^15 s are not real: the clamp keeps the text inside its buffer.
        const long long seconds = std::min<long long>(age / 1000, 999999999LL);
        const char* text = age >= 10000 ? formatInto(out.delayText, "DD %llds", seconds)
                                        : formatInto(out.delayText, "DD %.1fs", double(age) / 1000.0);
        append(out, ChipDataDelay, K::Text, text, delayColor(age, dim), false).keep = kKeepOrderState;
    }

    // A ladder that cannot trade still says so: its clicks are safe whatever its header holds.
    const QString arm = translate(s.riskLockout                     ? QStringLiteral("LOCKED")
                                  : s.armed && s.zorevavEnabled ? QStringLiteral("ARMED")
                                                                : QStringLiteral("SAFE"));
    const bool trading = s.zorevavEnabled;
    if (trading) {
        const int n = s.workingOrders;
        const int q = s.positionQty;
        const char* working = q != 0 ? formatInto(out.workingText, "W%d %s%d", n, q >= 1 ? "L" : "S", std::abs(q))
                                     : formatInto(out.workingText, "W%d", n);
        append(out, ChipWorking, K::Text, working, n >= 1 || q != 0 ? DomPalette::targetBlue : dim, false).keep =
            kKeepOrderState;
    }
    append(out, ChipArm, K::Text, copyInto(out.armText, arm),
           s.riskLockout || (s.armed && trading) ? chrome.alert : dim, trading)
        .keep = kHeaderChipAlwaysShown;
    if (trading) {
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

    const QByteArray mode = s.streamLiveLabel && s.tradeModeLabel == "PAPER" ? QByteArray("LIVE") : s.tradeModeLabel;
    out.modeText = translateOrKeep(QString::fromUtf8(mode)).toUtf8();
    append(out, ChipTradeMode, K::Text, out.modeText.constData(), DomPalette::accent, false).keep =
        kHeaderChipAlwaysShown;
}

} // namespace veltrane
