/*
 * Fetches open interest and tickers from OKX as two independent requests and joins them by
 * instrument id into rows ranked by dollar value. onFetched() stores whichever reply arrives and
 * rebuildRows() does the join, which waits for open interest but not for prices. paintContent()
 * reads the finished rows and total, so every change to them is followed by markContentDirty().
 */
#include "panels/publicfeeds/CryptoOiWindow.h"

#include "marketdata/ByodFetcher.h"
#include "panels/publicfeeds/DirectFeedPanel.h"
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

namespace veltrane {

namespace {

constexpr char kOiPath[] = "/api/v5/public/open-interest?instType=SWAP";
constexpr char kOiTag[] = "OI";
constexpr char kOiTitle[] = "CRYPTO OPEN INTEREST";
// This and some of the other texts hold characters outside ASCII, so they are read with
// fromUtf8(); fromLatin1() would turn the ellipsis into three wrong characters.
constexpr char kOiAwaiting[] = "Awaiting OKX…";
constexpr char kOiUnreachable[] = "OKX unreachable from this machine";
constexpr char kOiTotal[] = "OKX USDT perps · total OI";
constexpr char kOiFooter[] = "OKX perpetuals · open interest = leverage in the system";
constexpr char kOiNoSwaps[] = "no swaps in payload";
constexpr int kOiRefreshMs = 60000;
constexpr qint64 kOiStaleMs = 300000;
const QColor kOiGold(0xcf, 0x92, 0x2a);

QFont oiFont(const QPainter& painter, double points, int weight)
{
    return dense::painterFont(painter, points, weight);
}

} // namespace

CryptoOiWindow::CryptoOiWindow(EngineHandle* engine, QWidget* parent)
    : PerfPanel(parent), engine_(engine)
{
    // Has to precede refresh(), which uses fetcher; that pointer starts as null and is not set in
    // this body.
    wireDirectFeedPanel(this, QSize(380, 280), kOiRefreshMs);
    refresh();
}

CryptoOiWindow::~CryptoOiWindow() = default;

// Leaves the stored replies alone, so the current rows stay on screen while the new requests are
// under way.
void CryptoOiWindow::refresh()
{
    markContentDirty();
    fetcher->fetch(QString::fromLatin1(kOiTag), ByodFetcher::feedUrl(kOkxHostKey, kOkxDefaultHost, QString::fromLatin1(kOiPath)));
    fetcher->fetch(QString::fromLatin1(kOkxTickTag),
                   ByodFetcher::feedUrl(kOkxHostKey, kOkxDefaultHost, QString::fromLatin1(kOkxTickersPath)));
}

void CryptoOiWindow::onFetched(const QString& tag, const QByteArray& body)
{
    const QJsonArray data = okxDataArray(body);
    if (tag == QLatin1String(kOiTag)) {
        // Each reply is a full list and replaces the previous one; swaps not settled in USDT are
        // filtered out.
        oiEntries.clear();
        for (const QJsonValue& value : data) {
            const QJsonObject item = value.toObject();
            const QString instId = item.value(QLatin1String("instId")).toString();
            if (isUsdtSwap(instId))
                oiEntries.append({instId, okxNumber(item, "oiUsd"), okxNumber(item, "oiCcy")});
        }
        // Set even if the list came out empty, so that rebuildRows() can tell an empty answer from
        // no answer yet.
        oiReceived = true;
    } else if (tag == QLatin1String(kOkxTickTag)) {
        tickerByInst.clear();
        for (const QJsonValue& value : data) {
            const QJsonObject item = value.toObject();
            const QString instId = item.value(QLatin1String("instId")).toString();
            if (isUsdtSwap(instId))
                tickerByInst.insert(instId, {okxNumber(item, "last"), okxNumber(item, "open24h")});
        }
    }
    // If the tickers come first this returns without effect, but the table is kept and joined once
    // open interest arrives.
    rebuildRows();
}

// Rows and total stay as they are; the repaint lets the status in the title follow the fetcher. A
// failed ticker request does not ask for one.
void CryptoOiWindow::onFailed(const QString& tag, const QString&)
{
    if (tag != QLatin1String(kOkxTickTag))
        markContentDirty();
}

void CryptoOiWindow::rebuildRows()
{
    if (!oiReceived)
        return;
    QList<OiRow> built;
    double total = 0.0;
    for (const OiEntry& entry : oiEntries) {
        OiRow row{okxSymbol(entry.instId), entry.oiUsd, entry.oiCcy, 0.0, 0.0};
        // An instrument without a ticker keeps a last price of 0, which the painter shows as a
        // dash for both price and change.
        if (const auto ticker = tickerByInst.constFind(entry.instId); ticker != tickerByInst.constEnd()) {
            row.last = ticker->first;
            // Percent against the price 24 hours ago: 105 after 100 gives 5.0. A missing or zero
            // opening price gives 0 instead of a division by zero.
            row.change24h = ticker->second > 0.0 ? (ticker->first / ticker->second - 1.0) * 100.0 : 0.0;
        }
        total += entry.oiUsd;
        built.append(row);
    }
    // Equal values keep the order of the payload.
    std::stable_sort(built.begin(), built.end(), [](const OiRow& a, const OiRow& b) { return a.oiUsd > b.oiUsd; });
    rows = built;
    totalOiUsd = total;
    // An answer without a USDT swap is recorded as an error and not as a success, so the empty
    // panel has a reason attached.
    if (rows.isEmpty())
        fetcher->statusFor(QString::fromLatin1(kOiTag)).lastError = QString::fromLatin1(kOiNoSwaps);
    else
        fetcher->markOk(QString::fromLatin1(kOiTag));
    markContentDirty();
}

void CryptoOiWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    const int W = rect.width();
    const int H = rect.height();
    const QString tag = QString::fromLatin1(kOiTag);
    const QString note = fetcher->staleNote(tag, kOiStaleMs);
    const dense::ColoredText status =
        panelStatusPill(fetcher->tagStatus(tag).lastOkMs, !rows.isEmpty(), note, QDateTime::currentMSecsSinceEpoch());
    drawDirectFeedTitleBand(painter, rect, 26, kOiTitle, status.text, status.color, 8.5, 10);

    if (rows.isEmpty()) {
        painter.setFont(oiFont(painter, 9.5, 400));
        painter.setPen(palette.textMuted);
        // The stale note decides between the two texts: none means still waiting, any note means
        // the source cannot be reached.
        drawText(painter, rect, Qt::AlignCenter, translate(QString::fromUtf8(note.isEmpty() ? kOiAwaiting : kOiUnreachable)));
        return;
    }

    const QRect totalBox(12, 32, W - 24, 13);
    painter.setPen(palette.textMuted);
    drawText(painter, totalBox, Qt::AlignLeft | Qt::AlignVCenter, translate(QString::fromUtf8(kOiTotal)));
    painter.setPen(palette.textPrimary);
    drawText(painter, totalBox, Qt::AlignRight | Qt::AlignVCenter, dense::formatMoney(totalOiUsd));

    // L, Q and F take fixed shares, cut to whole pixels, and D takes the rest, so rounding never
    // moves the right edge from W - 16. At a width of 380 they are 85, 62, 74 and 61. The header
    // cells and the row cells must use the same offsets.
    const int E = W - 94;
    const int L = int(E * 0.30);
    const int Q = int(E * 0.22);
    const int F = int(E * 0.26);
    const int D = W - 98 - L - Q - F;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    painter.setFont(oiFont(painter, 8.5, 700));
    painter.setPen(kOiGold);
    drawText(painter, QRect(12, 50, 66, 13), Qt::AlignLeft | Qt::AlignVCenter, translate(QStringLiteral("Perp")));
    drawText(painter, QRect(82, 50, L - 4, 13), right, translate(QStringLiteral("OI (USD)")));
    drawText(painter, QRect(82 + L, 50, Q - 4, 13), right, translate(QStringLiteral("OI (coin)")));
    drawText(painter, QRect(82 + L + Q, 50, F - 4, 13), right, translate(QStringLiteral("Last")));
    drawText(painter, QRect(82 + L + Q + F, 50, D, 13), right, QStringLiteral("24h"));
    painter.setPen(palette.hairline);
    painter.drawLine(12, 64, W - 12, 64);

    painter.setFont(oiFont(painter, 8.5, 400));
    int y = 67;
    // The last row allowed ends at H - 15, just above the footer at H - 14. At a height of 280
    // that makes 12 rows; smaller positions are left out of the list but still count in the total.
    for (int i = 0; i < rows.size() && y <= H - 31; ++i, y += 16) {
        const OiRow& row = rows.at(i);
        if (i % 2 == 1)
            painter.fillRect(QRect(12, y, W - 24, 16), palette.alternateRow);
        painter.setPen(palette.accent);
        drawText(painter, QRect(12, y, 66, 16), Qt::AlignLeft | Qt::AlignVCenter, row.symbol);
        painter.setPen(palette.textPrimary);
        drawText(painter, QRect(82, y, L - 4, 16), right, dense::formatMoney(row.oiUsd));
        painter.setPen(palette.textMuted);
        drawText(painter, QRect(82 + L, y, Q - 4, 16), right, dense::formatCount(row.oiCcy));
        // Decides both the price and the change cell, so a change is not shown without a price.
        const bool priced = row.last > 0.0;
        painter.setPen(palette.textPrimary);
        drawText(painter, QRect(82 + L + Q, y, F - 4, 16), right, priced ? formatPerpPrice(row.last) : QStringLiteral("—"));
        // The band matches the one decimal shown: a change of 0.04 prints as +0.0% and so keeps
        // the neutral colour.
        painter.setPen(row.change24h > 0.05    ? palette.positive
                       : row.change24h < -0.05 ? palette.negative
                                               : palette.textPrimary);
        drawText(painter, QRect(82 + L + Q + F, y, D, 16), right,
                         priced ? QString::asprintf("%+.1f%%", row.change24h) : QStringLiteral("—"));
    }
    painter.setFont(oiFont(painter, 8, 400));
    painter.setPen(palette.textMuted);
    drawText(painter, QRect(12, H - 14, W - 24, 13), Qt::AlignLeft | Qt::AlignVCenter, translate(QString::fromUtf8(kOiFooter)));
}

} // namespace veltrane
