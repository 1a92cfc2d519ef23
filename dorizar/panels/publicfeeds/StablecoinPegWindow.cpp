/*
 * Polls one market-data request for a list of stablecoins and shows how far each price is from one
 * dollar. A JSON array that arrives replaces the rows, from which the largest deviation, the total
 * market cap and the state word are computed anew. Painting only reads these results together with
 * the fetcher's status for the single tag. A failed request or an unreadable body leaves them as
 * they were, so the last table stays under a changed status.
 */
#include "panels/publicfeeds/StablecoinPegWindow.h"

#include "marketdata/ByodFetcher.h"
#include "panels/publicfeeds/DirectFeedPanel.h"
#include "ui/InterfaceTexts.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr char kPegTag[] = "PEG";
constexpr char kPegPath[] =
    "/api/v3/coins/markets?vs_currency=usd&ids=tether,usd-coin,dai,first-digital-usd,true-usd,frax,ethena-usde,"
    "paypal-usd,usds,magic-internet-money&order=market_cap_desc&per_page=20&page=1&sparkline=false"
    "&price_change_percentage=24h";
constexpr char kPegTitle[] = "STABLECOIN PEG MONITOR";
constexpr char kPegAwaiting[] = "Awaiting stablecoin data…";
constexpr char kPegUnreachable[] = "Peg feed unreachable from this machine";
// The table follows market cap, as the request asks the service for.
constexpr char kPegLegend[] = "Blue <10bps · Amber <50bps · Red ≥50bps · Sorted by market cap";
constexpr int kPegRefreshMs = 60000;
// Ten refresh periods of 60000 ms.
constexpr qint64 kPegStaleMs = 600000;

// A missing key, a null, a number sent as a string and a non-finite value all give the fallback,
// which lets each caller choose what absence means.
double pegNumber(const QJsonObject& coin, const char* key, double fallback)
{
    const QJsonValue value = coin.value(QLatin1String(key));
    return value.isDouble() && std::isfinite(value.toDouble()) ? value.toDouble() : fallback;
}

QFont pegFont(const QPainter& painter, double points, int weight)
{
    return dense::painterFont(painter, points, weight);
}

} // namespace

// The sign is ignored, so a coin above the peg is coloured like one equally far below. Each limit
// belongs to the stronger colour: exactly 10 is already accent and exactly 50 negative.
QColor pegDeviationColor(double deviationBps)
{
    const UiPalette& palette = uiPalette();
    const double size = std::abs(deviationBps);
    if (size >= 50.0)
        return palette.negative;
    if (size >= 10.0)
        return palette.accent;
    return palette.positive;
}

// Expects an absolute value, since a negative one would always read as PEGGED. The steps differ
// from the colours': 12 bps is drawn in accent but still worded PEGGED, as drifting begins at 15.
QString pegStateWord(double maxAbsDeviationBps)
{
    if (maxAbsDeviationBps >= 200.0)
        return QStringLiteral("CRISIS");
    if (maxAbsDeviationBps >= 50.0)
        return QStringLiteral("DE-PEGGED");
    if (maxAbsDeviationBps >= 15.0)
        return QStringLiteral("DRIFTING");
    return QStringLiteral("PEGGED");
}

// The fetcher has to exist before refresh uses it; calling refresh here avoids waiting a full
// period for the first data.
StablecoinPegWindow::StablecoinPegWindow(EngineHandle* engine, QWidget* parent)
    : PerfPanel(parent), engine_(engine)
{
    wireDirectFeedPanel(this, QSize(720, 340), kPegRefreshMs);
    refresh();
}

StablecoinPegWindow::~StablecoinPegWindow() = default;

void StablecoinPegWindow::refresh()
{
    // The status depends on the clock as well as on answers, so the panel is marked for repaint on
    // every tick even if nothing comes back.
    markContentDirty();
    fetcher->fetch(QString::fromLatin1(kPegTag),
                   ByodFetcher::feedUrl(kCoinGeckoHostKey, kCoinGeckoDefaultHost, QString::fromLatin1(kPegPath)));
}

void StablecoinPegWindow::onFetched(const QString&, const QByteArray& body)
{
    const QString tag = QString::fromLatin1(kPegTag);
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isArray()) {
        fetcher->setTagError(tag, QStringLiteral("bad json"));
        markContentDirty();
        return;
    }
    std::vector<PegRow> parsed;
    for (const QJsonValue& value : document.array()) {
        const QJsonObject coin = value.toObject();
        const double price = pegNumber(coin, "current_price", 0.0);
        // A missing or unusable price has become 0 through the fallback, so this drops such coins,
        // which would otherwise show as 10000 bps below the peg.
        if (!(price > 0.0))
            continue;
        PegRow row;
        row.symbol = coin.value(QLatin1String("symbol")).toString().toUpper();
        row.name = coin.value(QLatin1String("name")).toString();
        row.price = price;
        // One basis point is 0.0001 dollar here, so a price of 0.998 gives -20.
        row.deviationBps = (price - 1.0) * 10000.0;
        // A missing high or low is replaced by the current price: with a high of 1.002, no low and
        // a price of 1.001, the range is 10 bps. The mix can turn negative, for instance when only
        // a low above the price is known, and is then set to 0.
        const double range = (pegNumber(coin, "high_24h", price) - pegNumber(coin, "low_24h", price)) * 10000.0;
        row.rangeBps = range > 0.0 ? range : 0.0;
        row.change24hPct = pegNumber(coin, "price_change_percentage_24h", 0.0);
        row.marketCapB = pegNumber(coin, "market_cap", 0.0) / 1e9;
        if (!row.symbol.isEmpty())
            parsed.push_back(row);
    }
    // The order is enforced here too, whatever order the answer came in. Coins without a market
    // cap count as 0 and go last; equal ones keep the answer's order.
    std::stable_sort(parsed.begin(), parsed.end(),
                     [](const PegRow& a, const PegRow& b) { return a.marketCapB > b.marketCapB; });
    // An array without usable coins also lands here, so it clears the table, unlike a body that is
    // not an array.
    rows = std::move(parsed);
    // Both figures start from zero for each answer and cover every row, including those the panel
    // is too low to show.
    maxAbsDeviationBps = 0.0;
    totalMarketCapB = 0.0;
    for (const PegRow& row : rows) {
        maxAbsDeviationBps = std::max(maxAbsDeviationBps, std::abs(row.deviationBps));
        totalMarketCapB += row.marketCapB;
    }
    // Without rows the maximum is 0, which would read as PEGGED, so the word is left empty and the
    // footer summary stays hidden.
    stateWord = rows.empty() ? QString() : pegStateWord(maxAbsDeviationBps);
    if (rows.empty())
        fetcher->setTagError(tag, QStringLiteral("no coins in payload"));
    else
        fetcher->markOk(tag);
    markContentDirty();
}

// Only the status has changed; the repaint reads it from the fetcher.
void StablecoinPegWindow::onFailed(const QString&, const QString&)
{
    markContentDirty();
}

void StablecoinPegWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    const int w = rect.width();
    const int h = rect.height();
    const QString tag = QString::fromLatin1(kPegTag);
    const QString note = fetcher->staleNote(tag, kPegStaleMs);
    const dense::ColoredText status =
        panelStatusPill(fetcher->tagStatus(tag).lastOkMs, !rows.empty(), note, QDateTime::currentMSecsSinceEpoch());
    // This leaves the status font on the painter, so each section below sets its own font before
    // drawing.
    drawDirectFeedTitleBand(painter, rect, 32, kPegTitle, status.text, status.color, 9, 12);

    if (rows.empty()) {
        painter.setFont(pegFont(painter, 10, 400));
        painter.setPen(palette.textMuted);
        drawText(painter, rect, Qt::AlignCenter, translate(QString::fromUtf8(note.isEmpty() ? kPegAwaiting : kPegUnreachable)));
        return;
    }

    // Column positions are fixed and do not follow the width. The cells below repeat the same x
    // values, so a header and its cells have to be moved together.
    painter.setFont(pegFont(painter, 9, 700));
    painter.setPen(palette.textMuted);
    drawText(painter, QRect(16, 36, 200, 22), Qt::AlignLeft | Qt::AlignVCenter, translate(QStringLiteral("Coin")));
    drawText(painter, QRect(210, 36, 110, 22), Qt::AlignCenter, translate(QStringLiteral("Price")));
    drawText(painter, QRect(320, 36, 110, 22), Qt::AlignCenter, translate(QStringLiteral("Deviation")));
    drawText(painter, QRect(430, 36, 110, 22), Qt::AlignCenter, translate(QStringLiteral("24h Range")));
    drawText(painter, QRect(540, 36, 90, 22), Qt::AlignCenter, QStringLiteral("24h Δ"));
    drawText(painter, QRect(630, 36, 100, 22), Qt::AlignCenter, translate(QStringLiteral("Mkt Cap")));
    painter.setPen(palette.hairline);
    painter.drawLine(10, 58, 730, 58);

    painter.setFont(pegFont(painter, 10, 400));
    for (size_t i = 0; i < rows.size(); ++i) {
        const int y = 62 + 26 * int(i);
        // A row is 26 px high, so the last one allowed ends at h - 26, above the footer at h - 22.
        // With h at 340 the limit is 288: the ninth row at 270 is drawn and the tenth at 296 is
        // not.
        if (y > h - 52)
            break;
        const PegRow& row = rows[i];
        if (i % 2 == 0)
            painter.fillRect(QRect(10, 60 + 26 * int(i), 720, 26), palette.alternateRow);
        painter.setPen(palette.textPrimary);
        // A coin's symbol and name as its issuer gives them.
        drawDataText(painter, QRect(16, y, 194, 26), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("%1  %2").arg(row.symbol, row.name));
        drawText(painter, QRect(210, y, 110, 26), Qt::AlignCenter, QString::asprintf("%.4f", row.price));
        painter.setPen(pegDeviationColor(row.deviationBps));
        drawText(painter, QRect(320, y, 110, 26), Qt::AlignCenter, QString::asprintf("%+.1f bps", row.deviationBps));
        painter.setPen(palette.textMuted);
        drawText(painter, QRect(430, y, 110, 26), Qt::AlignCenter, QString::asprintf("%.1f bps", row.rangeBps));
        // Zero takes the positive colour, and so does a missing change, which was stored as 0 and
        // prints as "+0.00%".
        painter.setPen(row.change24hPct >= 0.0 ? palette.positive : palette.negative);
        drawText(painter, QRect(540, y, 90, 26), Qt::AlignCenter, QString::asprintf("%+.2f%%", row.change24hPct));
        painter.setPen(palette.textMuted);
        drawText(painter, QRect(630, y, 100, 26), Qt::AlignCenter, QString::asprintf("$%.1fB", row.marketCapB));
    }

    painter.setFont(pegFont(painter, 9, 400));
    painter.setPen(palette.textMuted);
    drawText(painter, QRect(10, h - 22, w / 2, 18), Qt::AlignLeft | Qt::AlignVCenter, translate(QString::fromUtf8(kPegLegend)));
    if (!stateWord.isEmpty()) {
        painter.setFont(pegFont(painter, 9.5, 700));
        painter.setPen(pegDeviationColor(maxAbsDeviationBps));
        // The state word is translated on its own and then put into the translated pattern. A
        // maximum of 18.2 with a total of 210 gives "DRIFTING · max 18.2 bps · $210B" before
        // translation, in the accent colour.
        drawText(painter, QRect(w / 2, h - 22, w / 2 - 12, 18), Qt::AlignRight | Qt::AlignVCenter,
                         translate(QStringLiteral("%1 · max %2 bps · $%3B"))
                             .arg(translate(stateWord), QString::number(maxAbsDeviationBps, 'f', 1),
                                  QString::number(totalMarketCapB, 'f', 0)));
    }
}

} // namespace veltrane
