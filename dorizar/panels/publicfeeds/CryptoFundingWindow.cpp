/*
 * Polls OKX for the funding rate of each listed major plus one ticker table, and paints the result
 * as a ranked list. Replies land in two maps keyed by instrument id, and rebuildRows() turns those
 * maps into the sorted rows, the mean APR, the bias and the flash state that paintEvent() reads.
 * Since the replies may arrive in any order, the rows are rebuilt after every funding or ticker
 * reply. A one-second timer drives the countdowns and the refetch, and a faster timer runs while a
 * changed rate is flashing.
 */
#include "panels/publicfeeds/CryptoFundingWindow.h"

#include "marketdata/ByodFetcher.h"
#include "panels/publicfeeds/OkxFeed.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr char kFundingPath[] = "/api/v5/public/funding-rate?instId=%1";
// Followed by the instrument id, this gives each funding request its own tag, so the slots can
// tell funding replies from the ticker reply by prefix alone.
constexpr char kFundingTagPrefix[] = "FUND:";
// One shared status for the whole panel, kept apart from the tags of the single requests;
// rebuildRows() marks it good and onFailed() gives it an error.
constexpr char kFundingStatusTag[] = "FUNDING";
constexpr char kFundingTitle[] = "PERP FUNDING - OKX (BYOD)";
constexpr char kFundingSection[] = "PERPETUAL FUNDING - MAJORS";
constexpr char kFundingAwaiting[] = "Awaiting OKX funding...";
constexpr char kFundingUnreachable[] = "OKX unreachable from this machine";
constexpr char kFundingFooter[] = "Perpetual funding rates across major venues";
constexpr char kLongsCrowded[] = "LONGS CROWDED";
constexpr char kShortsCrowded[] = "SHORTS CROWDED";
constexpr char kNeutral[] = "NEUTRAL";
constexpr qint64 kFundingStaleMs = 300000;
constexpr int kFundingRefreshSeconds = 60;
constexpr int kFundingFlashMs = 120;
// A fraction per funding period, so 0.05 %. Both the row colours and the overall bias compare
// strictly against it, which leaves a rate of exactly 0.0005 neutral.
constexpr double kCrowdedRate = 0.0005;
constexpr double kPeriodsPerYear = 3.0 * 365.0;

qint64 fundingNowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// BTC becomes BTC-USDT-SWAP, the form OKX uses for its USDT-margined perpetuals.
QString instIdOf(const QString& asset)
{
    return asset + QStringLiteral("-USDT-SWAP");
}

// Longs pay shorts when the rate is positive: that reads as the down colour.
QColor rateColour(double rate)
{
    const UiPalette& palette = uiPalette();
    if (rate > kCrowdedRate)
        return palette.negative;
    if (rate < -kCrowdedRate)
        return palette.positive;
    return palette.textMuted;
}

// Takes a fraction and keeps the sign and four decimals: 0.0001 becomes +0.0100%.
QString ratePercent(double rate)
{
    return QString::asprintf("%+.4f%%", rate * 100.0);
}

} // namespace

// Built once, on the first call. Its size also sets how many funding replies refresh() expects, so
// the list can change without touching the counting.
const QStringList& fundingMajors()
{
    static const QStringList majors = {"BTC", "ETH", "SOL", "XRP", "DOGE", "BNB",
                                       "ADA", "AVAX", "LINK", "LTC", "DOT", "TRX"};
    return majors;
}

// Cuts off the part below a second and expects a duration that is not negative. 90061000 ms gives
// 25:01:01.
QString formatFundingCountdown(qint64 ms)
{
    return QString::asprintf("%02lld:%02lld:%02lld", ms / 3600000, (ms % 3600000) / 60000, (ms % 60000) / 1000);
}

CryptoFundingWindow::CryptoFundingWindow(EngineHandle* engine, QWidget* parent)
    : QWidget(parent), engine_(engine)
{
    setMinimumSize(840, 380);
    // Qt no longer clears the background with this attribute, so paintEvent() must cover the whole
    // widget itself before it draws anything else.
    setAttribute(Qt::WA_OpaquePaintEvent);
    fetcher = new ByodFetcher(this);
    connect(fetcher, &ByodFetcher::fetched, this, &CryptoFundingWindow::onFetched);
    connect(fetcher, &ByodFetcher::failed, this, &CryptoFundingWindow::onFailed);
    secondTimer = new QTimer(this);
    connect(secondTimer, &QTimer::timeout, this, &CryptoFundingWindow::onSecond);
    secondTimer->start(1000);
    flashTimer = new QTimer(this);
    // About 30 frames a second. The timer is left stopped here; rebuildRows() starts it when a
    // rate changes and onFlashFrame() stops it.
    flashTimer->setInterval(33);
    connect(flashTimer, &QTimer::timeout, this, &CryptoFundingWindow::onFlashFrame);
    // Comes last so that both fetcher signals are already connected when the first requests go
    // out.
    refresh();
}

CryptoFundingWindow::~CryptoFundingWindow() = default;

// Sends one ticker request that covers all instruments and one funding request per major. The maps
// are not cleared, so the rows already shown stay until newer replies replace them.
void CryptoFundingWindow::refresh()
{
    // The ticker request is left out of this count, just as its replies are left out of
    // repliesDone.
    expectedReplies = int(fundingMajors().size());
    repliesDone = 0;
    fetcher->fetch(QString::fromLatin1(kOkxTickTag),
                   ByodFetcher::feedUrl(kOkxHostKey, kOkxDefaultHost, QString::fromLatin1(kOkxTickersPath)));
    for (const QString& asset : fundingMajors()) {
        const QString instId = instIdOf(asset);
        fetcher->fetch(QString::fromLatin1(kFundingTagPrefix) + instId,
                       ByodFetcher::feedUrl(kOkxHostKey, kOkxDefaultHost, QString::fromLatin1(kFundingPath).arg(instId)));
    }
}

void CryptoFundingWindow::onFetched(const QString& tag, const QByteArray& body)
{
    const QJsonArray data = okxDataArray(body);
    if (tag == QLatin1String(kOkxTickTag)) {
        // The ticker reply is a full table, so it replaces the old one; an instrument missing from
        // it falls back to a price of 0, which is painted as a dash.
        lastByInst.clear();
        for (const QJsonValue& value : data) {
            const QJsonObject item = value.toObject();
            const QString instId = item.value(QLatin1String("instId")).toString();
            if (isUsdtSwap(instId))
                lastByInst.insert(instId, okxNumber(item, "last"));
        }
        rebuildRows();
        return;
    }
    if (!tag.startsWith(QLatin1String(kFundingTagPrefix)))
        return;
    // Counted before the body is looked at, so an empty or unusable reply still counts as an
    // answer.
    ++repliesDone;
    if (!data.isEmpty()) {
        const QJsonObject item = data.first().toObject();
        const QString instId = item.value(QLatin1String("instId")).toString();
        if (!instId.isEmpty()) {
            // The time is read as a string of milliseconds. Text that is not a number converts to
            // 0, which lies in the past and so shows a dash instead of a countdown.
            const QString next = item.value(QLatin1String("nextFundingTime")).toString();
            fundingByInst.insert(instId, {okxNumber(item, "fundingRate"), next.toLongLong()});
        }
    }
    rebuildRows();
}

// A lost ticker request is ignored here, since it costs no more than the prices. A lost funding
// request becomes a panel error when no row exists and the expected number of replies is reached;
// until then another major may still deliver.
void CryptoFundingWindow::onFailed(const QString& tag, const QString& reason)
{
    if (!tag.startsWith(QLatin1String(kFundingTagPrefix)))
        return;
    ++repliesDone;
    rebuildRows();
    if (rows.isEmpty() && repliesDone >= expectedReplies) {
        fetcher->setTagError(QString::fromLatin1(kFundingStatusTag), reason);
        update();
    }
}

// Rebuilds everything derived from the two maps, so it can run after any reply and in any order of
// arrival.
void CryptoFundingWindow::rebuildRows()
{
    QList<FundingRow> built;
    double rateSum = 0.0;
    for (auto it = fundingByInst.cbegin(); it != fundingByInst.cend(); ++it) {
        FundingRow row;
        row.symbol = okxSymbol(it.key());
        row.rate8h = row.okxRate = it.value().first;
        row.apr = row.rate8h * kPeriodsPerYear;
        row.hasOkx = true;
        // Stays 0 until the ticker table has arrived.
        row.last = lastByInst.value(it.key(), 0.0);
        row.nextFundingMs = it.value().second;
        rateSum += row.rate8h;
        built.append(row);
    }
    // Ranks by size regardless of sign, so -0.0008 comes before 0.0005. Equal sizes keep the key
    // order of the QMap.
    std::stable_sort(built.begin(), built.end(),
                     [](const FundingRow& a, const FundingRow& b) { return std::abs(a.rate8h) > std::abs(b.rate8h); });
    const qint64 now = fundingNowMs();
    for (const FundingRow& row : built) {
        const auto previous = prevRate.constFind(row.symbol);
        // A symbol seen for the first time has no previous rate and does not flash. The tolerance
        // keeps rounding noise from counting as a change.
        if (previous != prevRate.constEnd() && std::abs(*previous - row.rate8h) > 1e-9) {
            flashUntil.insert(row.symbol, now + kFundingFlashMs);
            flashDir.insert(row.symbol, row.rate8h > *previous ? 1 : -1);
        }
        prevRate.insert(row.symbol, row.rate8h);
    }
    // Entries in flashUntil are not removed after they expire, so this may start the timer with
    // nothing left to show; onFlashFrame() then stops it at its first tick.
    if (!flashUntil.isEmpty() && !flashTimer->isActive())
        flashTimer->start();
    rows = built;
    // Guards the division below. Every row weighs the same in the mean: an average of 0.0006 gives
    // an APR of 65.7 % and reads as crowded longs.
    if (!rows.isEmpty()) {
        fetcher->markOk(QString::fromLatin1(kFundingStatusTag));
        const double mean = rateSum / double(rows.size());
        avgApr = mean * kPeriodsPerYear;
        bias = QString::fromLatin1(mean > kCrowdedRate ? kLongsCrowded : mean < -kCrowdedRate ? kShortsCrowded : kNeutral);
    }
    update();
}

void CryptoFundingWindow::onSecond()
{
    if (++secondsSinceRefresh >= kFundingRefreshSeconds) {
        secondsSinceRefresh = 0;
        refresh();
    }
    update();
}

void CryptoFundingWindow::onFlashFrame()
{
    const qint64 now = fundingNowMs();
    const bool live = std::any_of(flashUntil.cbegin(), flashUntil.cend(), [now](qint64 until) { return until > now; });
    // Repaints before the timer stops, so the last frame is drawn without the expired highlight.
    update();
    if (!live)
        flashTimer->stop();
}

void CryptoFundingWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const UiPalette& palette = uiPalette();
    const int W = width();
    const int H = height();
    painter.fillRect(rect(), palette.appBackground);

    const qint64 now = fundingNowMs();
    const QString statusTag = QString::fromLatin1(kFundingStatusTag);
    const QString note = fetcher->staleNote(statusTag, kFundingStaleMs);
    dense::ColoredText status = panelStatusPill(fetcher->tagStatus(statusTag).lastOkMs, !rows.isEmpty(), note, now);
    // With data present and no stale note, the countdown to the nearest funding time still ahead
    // takes the place of the ordinary status text.
    if (note.isEmpty() && !rows.isEmpty()) {
        qint64 nextFunding = 0;
        for (const FundingRow& row : rows) {
            if (row.nextFundingMs > now && (nextFunding == 0 || row.nextFundingMs < nextFunding))
                nextFunding = row.nextFundingMs;
        }
        if (nextFunding > 0) {
            status.text = translate(QStringLiteral("FUND IN %1")).arg(formatFundingCountdown(nextFunding - now));
            status.color = palette.accent;
        }
    }

    std::vector<dense::StatItem> stats;
    if (!rows.isEmpty()) {
        QString biasText = translateOrEmpty(bias);
        // Falls back to the English wording when there is no translation. The colour below
        // compares the untranslated text, so it does not depend on the language.
        if (biasText.isEmpty())
            biasText = bias;
        const QColor biasColour = bias == QLatin1String(kLongsCrowded)    ? palette.negative
                                  : bias == QLatin1String(kShortsCrowded) ? palette.positive
                                                                          : QColor();
        stats.push_back({QStringLiteral("BIAS"), biasText, biasColour});
        // Goes by sign alone, without the crowding threshold: a mean of 0.0002 shows +21.9% in the
        // down colour while the bias still says neutral.
        const QColor aprColour = avgApr > 0.0 ? palette.negative : avgApr < 0.0 ? palette.positive : QColor();
        stats.push_back({QStringLiteral("AVG APR"), QString::asprintf("%+.1f%%", avgApr * 100.0), aprColour});
    }
    const int headerBottom = dense::drawPanelHeaderWithStats(painter, W, QString::fromLatin1(kFundingTitle), {}, stats,
                                                             status.text, status.color);
    if (rows.isEmpty()) {
        painter.setFont(dense::painterFont(painter, 9.5, 400));
        painter.setPen(palette.textMuted);
        drawText(painter, QRect(16, headerBottom, W - 32, H - headerBottom), Qt::AlignCenter | Qt::TextWordWrap,
                         translate(QString::fromLatin1(note.isEmpty() ? kFundingAwaiting : kFundingUnreachable)));
        return;
    }

    const int y0 = dense::drawSectionHeader(painter, 10, headerBottom + 4, W - 20, QString::fromLatin1(kFundingSection), 15);
    // The five middle columns share what the fixed ones leave. At a width of 840, w is 118 and T
    // is 816, which equals the sum of the widths below; change these together with xs and the cell
    // positions in the row loop.
    const int w = (W - 246) / 5;
    const int T = 5 * w + 226;
    const int xs[] = {10, 74, 74 + w, 74 + 2 * w, 74 + 3 * w, 74 + 4 * w, 74 + 5 * w, 158 + 5 * w};
    const int widths[] = {64, w, w, w, w, w, 84, 78};
    const char* labels[] = {"Symbol", "Fund 8h", "APR", "OKX", "Binance", "Bybit", "Last", "Next"};
    painter.setFont(dense::painterFont(painter, 7.5, 700));
    painter.setPen(palette.accent);
    for (int c = 0; c < 8; ++c) {
        const int inset = c == 0 ? 4 : 0;
        drawText(painter, QRect(xs[c] + inset, y0, widths[c] - 4, 14),
                         (c == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter,
                         translate(QString::fromLatin1(labels[c])));
    }
    painter.setPen(palette.hairline);
    painter.drawLine(10, y0 + 14, 10 + T, y0 + 14);

    double maxAbs = 0.0;
    for (const FundingRow& row : rows)
        maxAbs = std::max(maxAbs, std::abs(row.rate8h));
    // With all rates at zero the bars need a divisor other than zero; 1.0 gives them no length.
    if (maxAbs < 1e-9)
        maxAbs = 1.0;
    const QFont normal = dense::painterFont(painter, 8.5, 400);
    const QFont bold = dense::painterFont(painter, 8.5, 700);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    int y = y0 + 16;
    // A row is drawn only if its 17 pixels end above the bottom 17. Rows that do not fit are the
    // ones with the smallest rates, because of the sort.
    for (int i = 0; i < rows.size() && y + 17 <= H - 17; ++i, y += 17) {
        const FundingRow& row = rows.at(i);
        dense::paintFlashRow(painter, QRect(10, y, T, 17), i, flashUntil.value(row.symbol, 0), flashDir.value(row.symbol, 0),
                             now);
        const QColor c = rateColour(row.rate8h);
        painter.setFont(bold);
        painter.setPen(palette.accent);
        drawText(painter, QRect(14, y, 58, 17), Qt::AlignLeft | Qt::AlignVCenter, row.symbol);
        painter.setFont(normal);
        const QRect fundCell(74, y, w, 17);
        // Scaled to the largest rate on show: 0.0002 against a maximum of 0.0004 fills half the
        // cell, 59 of 118 pixels.
        const int barWidth = int(fundCell.width() * std::min(1.0, std::abs(row.rate8h) / maxAbs));
        if (barWidth > 0) {
            QColor bar = c;
            bar.setAlpha(58);
            painter.fillRect(QRect(fundCell.left(), y + 1, barWidth, 15), bar);
        }
        painter.setPen(c);
        drawText(painter, fundCell.adjusted(0, 0, -6, 0), right, ratePercent(row.rate8h));
        drawText(painter, QRect(74 + w, y, w - 6, 17), right, QString::asprintf("%+.1f%%", row.apr * 100.0));
        // The flag tells a venue without data from one whose rate really is zero; the former gets
        // a muted dash.
        const std::pair<bool, double> venues[] = {
            {row.hasOkx, row.okxRate}, {row.hasBinance, row.binanceRate}, {row.hasBybit, row.bybitRate}};
        for (int v = 0; v < 3; ++v) {
            painter.setPen(venues[v].first ? rateColour(venues[v].second) : palette.textMuted);
            drawText(painter, QRect(74 + (2 + v) * w, y, w - 6, 17), right,
                             venues[v].first ? ratePercent(venues[v].second) : QStringLiteral("-"));
        }
        painter.setPen(palette.textPrimary);
        drawText(painter, QRect(74 + 5 * w, y, 78, 17), right,
                         row.last > 0.0 ? formatPerpPrice(row.last) : QStringLiteral("-"));
        painter.setPen(palette.textMuted);
        drawText(painter, QRect(158 + 5 * w, y, 72, 17), right,
                         row.nextFundingMs > now ? formatFundingCountdown(row.nextFundingMs - now) : QStringLiteral("-"));
    }
    dense::drawLegendFooter(painter, rect(), QString::fromLatin1(kFundingFooter),
                            {{QStringLiteral("longs crowded"), palette.negative},
                             {QStringLiteral("shorts crowded"), palette.positive},
                             {QStringLiteral("symbol"), palette.accent}});
}

} // namespace veltrane
