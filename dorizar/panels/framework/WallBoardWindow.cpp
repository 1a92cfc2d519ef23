#include "panels/framework/WallBoardWindow.h"

#include "marketdata/PanelDataFetcher.h"
#include "marketdata/PriceFormat.h"
#include "marketdata/Symbols.h"
#include "marketdata/TradeBatchSymbols.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QFontMetrics>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr int kWallQuotesEveryMs = 20000;
constexpr int kWallStatusEveryMs = 30000;
constexpr int kWallRepaintEveryMs = 1000;
constexpr char kWallTitle[] = "VELTRANE // WALL";
constexpr char kWallQuotePath[] = "/api/panels/batch-quote";
constexpr char kWallStatusPath[] = "/api/panels/market-status";
constexpr char kWallNoSymbols[] = "NO WATCHLIST SYMBOLS";
constexpr char kWallAwaitingStatus[] = "AWAITING STATUS";
constexpr char kWallAlertsHeading[] = "ALERT FIRES";
constexpr char kWallAlertsClosed[] = "ALERTS PANEL CLOSED —\nOPEN IT TO ARM";
constexpr char kWallNoFires[] = "NO FIRES THIS SESSION";
constexpr char kWallStaleDetail[] = "STALE — last known";
constexpr char kWallClockOnly[] = "EST — clock only";

QString wallPriceText(double price, const QString& symbol)
{
    if (!(price > 0.0) || !std::isfinite(price))
        return QString::fromUtf8("—");
    return formatPriceForSymbol(price, symbol);
}

QFont wallFont(const QFont& base, double pointSize, bool bold, qreal spacingPercent = 100.0)
{
    QFont font(base);
    font.setPointSizeF(std::max(1.0, pointSize));
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setLetterSpacing(QFont::PercentageSpacing, spacingPercent);
    return font;
}

// A fire's label: trimmed, and cut before a parenthesised tail such as "  (from 6000)".
QString wallFireLabel(const QString& detail)
{
    QString label = detail.trimmed();
    const qsizetype tail = label.indexOf(QLatin1String("  ("));
    if (tail > 0)
        label.truncate(tail);
    return label;
}

constexpr double kWallTitleSpacing = 118.0;

} // namespace

bool WallBoardWindow::tileMatches(const QString& tileSymbol, const QString& delivered)
{
    return symbolsMatch(tileSymbol, delivered);
}

QString formatCountdown(int64_t ms)
{
    if (ms <= 0)
        return QString::fromUtf8("—");
    const int64_t seconds = ms / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(QString::number(seconds / 3600), QString::number((seconds / 60) % 60).rightJustified(2, QLatin1Char('0')),
             QString::number(seconds % 60).rightJustified(2, QLatin1Char('0')));
}

QString WallBoardWindow::fireText(const AlertEntry& entry, double price)
{
    if (entry.book_metric == 0)
        return QStringLiteral("%1 %2 %3  @ %4")
            .arg(entry.symbol, alertOpSymbol(entry.op), wallPriceText(entry.threshold, entry.symbol),
                 wallPriceText(price, entry.symbol));
    QString label = wallFireLabel(entry.firedDetail);
    if (label.isEmpty())
        label = describeAlert(entry);
    return QStringLiteral("%1  %2").arg(entry.symbol, label);
}

WallBoardWindow::WallBoardWindow(QWidget* parent) : QWidget(parent)
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Wall board"));
    setAccessibleDescription(QStringLiteral("Big-type glanceable duza board"));

    quotesFetcher = new PanelDataFetcher(this);
    connect(quotesFetcher, &PanelDataFetcher::fetched, this, &WallBoardWindow::applyQuotes);
    statusFetcher = new PanelDataFetcher(this);
    connect(statusFetcher, &PanelDataFetcher::fetched, this, &WallBoardWindow::applyMarketStatus);
    connect(statusFetcher, &PanelDataFetcher::failed, this, [this] {
        statusFailed = true;
        update();
    });

    const auto every = [this](int ms, auto work) {
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, work] {
            if (isVisible())
                work();
        });
        timer->start(ms);
    };
    every(kWallQuotesEveryMs, [this] { fetchQuotes(); });
    every(kWallStatusEveryMs, [this] { fetchMarketStatus(); });
    every(kWallRepaintEveryMs, [this] { update(); });
}

int64_t WallBoardWindow::nowMs() const
{
    return clock ? clock() : QDateTime::currentMSecsSinceEpoch();
}

void WallBoardWindow::setSymbols(const QStringList& symbols)
{
    tiles.clear();
    for (const QString& symbol : symbols) {
        const QString trimmed = symbol.trimmed();
        if (trimmed.isEmpty())
            continue;
        tiles.append(WallTile{trimmed});
        if (tiles.size() >= kMaxTiles)
            break;
    }
    update();
}

void WallBoardWindow::fetchQuotes()
{
    if (tiles.isEmpty())
        return;
    QStringList encoded;
    for (const WallTile& tile : tiles)
        encoded.append(QString::fromUtf8(QUrl::toPercentEncoding(tile.symbol)));
    quotesFetcher->fetch(QLatin1String(kWallQuotePath) + QStringLiteral("?symbols=") + encoded.join(QLatin1Char(',')),
                         kFetchTimeoutMs);
}

void WallBoardWindow::fetchMarketStatus()
{
    statusFetcher->fetch(QLatin1String(kWallStatusPath), kFetchTimeoutMs);
}

void WallBoardWindow::setStreamConnected(bool connected)
{
    streamConnected = connected;
    update();
}

void WallBoardWindow::setDataFlowing(bool flowing)
{
    dataFlowing = flowing;
    update();
}

void WallBoardWindow::setAlertsAvailable(bool available)
{
    alertsAvailable = available;
    update();
}

void WallBoardWindow::applyQuotes(const QByteArray& body)
{
    const QJsonArray quotes = QJsonDocument::fromJson(body).object().value(QStringLiteral("quotes")).toArray();
    for (const QJsonValue& value : quotes) {
        const QJsonObject quote = value.toObject();
        const QString symbol = quote.value(QStringLiteral("symbol")).toString();
        const double last = quote.value(QStringLiteral("last")).toDouble(0.0);
        const double prevClose = quote.value(QStringLiteral("prev_close")).toDouble(0.0);
        for (WallTile& tile : tiles) {
            if (!tileMatches(tile.symbol, symbol))
                continue;
            tile.last = std::isfinite(last) ? last : 0.0;
            tile.prevClose = std::isfinite(prevClose) ? prevClose : 0.0;
        }
    }
    update();
}

void WallBoardWindow::applyMarketStatus(const QByteArray& body)
{
    const QJsonObject status = QJsonDocument::fromJson(body).object();
    marketState = status.value(QStringLiteral("state")).toString();
    nextChangeLabel = status.value(QStringLiteral("next_change_label")).toString();
    const double next = status.value(QStringLiteral("next_change_ms")).toDouble(0.0);
    nextChangeMs = std::isfinite(next) && std::abs(next) < 9e15 ? int64_t(next) : 0;
    statusFailed = false;
    statusLive = status.value(QStringLiteral("data_state")).toString() == QLatin1String("live");
    update();
}

void WallBoardWindow::repaintIfVisible()
{
    if (isVisible())
        update();
}

void WallBoardWindow::onTrades(const QList<TradeTick>& batch)
{
    const int64_t arrived = nowMs();
    bool changed = false;
    // A batch holds few instruments: each tile meets each of them once, not every print.
    const TradeBatchSymbols grouped(batch);
    for (WallTile& tile : tiles) {
        const std::vector<qsizetype> prints =
            grouped.printsWhere([&tile](const QString& symbol) { return tileMatches(tile.symbol, symbol); });
        // The tile shows the batch's last readable print of its instrument.
        const auto last = std::find_if(prints.rbegin(), prints.rend(), [&batch](qsizetype i) {
            return batch.at(i).readable() && batch.at(i).price > 0.0;
        });
        if (last == prints.rend())
            continue;
        tile.tradePrice = batch.at(*last).price;
        tile.tradeAtMs = arrived;
        changed = true;
    }
    if (changed)
        repaintIfVisible();
}

void WallBoardWindow::onAlertFired(const AlertEntry& entry, double price)
{
    flashes.prepend(WallAlertFlash{entry, price, QDateTime::currentDateTimeUtc()});
    while (flashes.size() > kMaxFlashes)
        flashes.removeLast();
    repaintIfVisible();
}

void WallBoardWindow::onScreenChanged(QScreen* screen)
{
    if (targetScreen && screen != targetScreen)
        emit exitRequested(QStringLiteral("screen lost"));
}

void WallBoardWindow::mousePressEvent(QMouseEvent*)
{
    emit exitRequested(QStringLiteral("click"));
}

void WallBoardWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        emit exitRequested(QStringLiteral("esc"));
        return;
    }
    QWidget::keyPressEvent(event);
}

void WallBoardWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!screenWatched && windowHandle()) {
        connect(windowHandle(), &QWindow::screenChanged, this, &WallBoardWindow::onScreenChanged,
                Qt::UniqueConnection);
        screenWatched = true;
    }
}

void WallBoardWindow::paintEvent(QPaintEvent*)
{
    // Read at every paint, so the board follows the theme.
    const UiPalette& colors = uiPalette();
    const QColor title = colors.accentPressed;
    const QColor bright = colors.textPrimary;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillRect(rect(), colors.appBackground);
    const double u = height() / 54.0;
    const int w = width();
    const int header = int(1.4 * u);
    const int64_t now = nowMs();

    // Header: title, clock, stream state.
    painter.setPen(title);
    painter.setFont(wallFont(font(), 0.55 * u, true, kWallTitleSpacing));
    drawText(painter, QRect(int(u), 0, w / 3, header), Qt::AlignLeft | Qt::AlignVCenter, translate(QLatin1String(kWallTitle)));
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(now);
    painter.setPen(bright);
    painter.setFont(wallFont(font(), 0.55 * u, true));
    drawText(painter, QRect(w / 3, 0, w / 3, header), Qt::AlignCenter,
                     QString::fromUtf8("%1   ·   %2 UTC")
                         .arg(local.toString(QStringLiteral("HH:mm:ss")),
                              local.toUTC().toString(QStringLiteral("HH:mm"))));
    QColor streamColor = colors.statusError;
    QString streamWord = translate(QStringLiteral("OFFLINE"));
    if (streamConnected && dataFlowing) {
        streamColor = colors.statusOk;
        streamWord = translate(QStringLiteral("LIVE"));
    } else if (streamConnected) {
        streamColor = colors.statusWarn;
        streamWord = translate(QStringLiteral("QUIET"));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(streamColor);
    const int radius = int(0.35 * u) / 2;
    painter.drawEllipse(QPoint(w - int(4.4 * u), header / 2), radius, radius);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(streamColor);
    drawText(painter, QRect(w - int(4 * u), 0, int(3.4 * u), header), Qt::AlignLeft | Qt::AlignVCenter, streamWord);

    // Body: symbols on the left, status and alert fires on the right.
    const int margin = int(0.5 * u);
    const QRect body(margin, header + margin, w - 2 * margin, height() - 2 * margin - header);
    const int split = int(0.62 * body.width());
    const QRect left(body.left(), body.top(), split - margin / 2, body.height());
    const int rightX = body.left() + split + margin / 2;
    const QRect right(rightX, body.top(), body.left() + body.width() - rightX, body.height());
    const QRect statusArea(right.left(), right.top(), right.width(), int(0.42 * right.height()));
    const int alertsTop = statusArea.top() + statusArea.height() + margin;
    const QRect alertsArea(right.left(), alertsTop, right.width(), right.top() + right.height() - alertsTop);
    for (const QRect& area : {left, statusArea, alertsArea})
        painter.fillRect(area, colors.panelBackground);

    paintTiles(painter, left, u, now);
    paintStatus(painter, statusArea, u, now);
    paintFires(painter, alertsArea, u);
}

void WallBoardWindow::paintTiles(QPainter& painter, const QRect& column, double u, int64_t now) const
{
    const UiPalette& colors = uiPalette();
    const int margin = int(0.5 * u);
    if (tiles.isEmpty()) {
        painter.setPen(colors.textDim);
        painter.setFont(wallFont(font(), 0.7 * u, false));
        drawText(painter, column, Qt::AlignCenter, translate(QLatin1String(kWallNoSymbols)));
        return;
    }
    const int row = column.height() / std::max<int>(1, int(tiles.size()));
    painter.setFont(wallFont(font(), std::min(0.42 * row, 1.1 * u), true));
    for (int i = 0; i < tiles.size(); ++i) {
        const WallTile& tile = tiles[i];
        const QRect line(column.left() + margin, column.top() + i * row, column.width() - 2 * margin, row);
        const bool fresh = tile.tradeAtMs > 0 && now - tile.tradeAtMs < kFreshPrintMs;
        const double shown = fresh ? tile.tradePrice : (tile.last > 0.0 ? tile.last : tile.tradePrice);
        painter.setPen(colors.textPrimary);
        drawText(painter, line, Qt::AlignLeft | Qt::AlignVCenter, tile.symbol);
        painter.setPen(fresh ? colors.textPrimary : colors.textDim);
        drawText(painter, line, Qt::AlignCenter, wallPriceText(shown, tile.symbol));
        if (shown > 0.0 && tile.prevClose > 0.0) {
            const double change = (shown - tile.prevClose) / tile.prevClose * 100.0;
            painter.setPen(change >= 0.0 ? colors.positive : colors.negative);
            drawText(painter, line, Qt::AlignRight | Qt::AlignVCenter,
                             QStringLiteral("%1%2%")
                                 .arg(change >= 0.0 ? QStringLiteral("+") : QString(),
                                      QString::number(change, 'f', 2)));
        } else {
            painter.setPen(colors.textDim);
            drawText(painter, line, Qt::AlignRight | Qt::AlignVCenter, QString::fromUtf8("—"));
        }
    }
}

void WallBoardWindow::paintStatus(QPainter& painter, const QRect& area, double u, int64_t now) const
{
    const UiPalette& colors = uiPalette();
    const int margin = int(0.5 * u);
    if (marketState.isEmpty()) {
        painter.setPen(colors.textDim);
        painter.setFont(wallFont(font(), 0.7 * u, false));
        drawText(painter, area, Qt::AlignCenter, translate(QLatin1String(kWallAwaitingStatus)));
        return;
    }
    const QColor stateColor = marketState == QLatin1String("open")     ? colors.positive
                              : marketState == QLatin1String("closed") ? colors.negative
                                                                       : colors.accent;
    const bool fresh = statusLive && !statusFailed;
    const int bottomEdge = area.top() + area.height();
    painter.setPen(fresh ? colors.accentDeep : colors.textDim);
    painter.setFont(wallFont(font(), 2.4 * u, true));
    drawText(painter, area.adjusted(margin, margin, -margin, -int(3.4 * u)), Qt::AlignCenter, marketState.toUpper());
    painter.setPen(stateColor);
    painter.setFont(wallFont(font(), 2.6 * u, true));
    drawText(painter, QRect(area.left(), bottomEdge - int(3.6 * u), area.width(), int(2.6 * u)), Qt::AlignCenter,
                     formatCountdown(nextChangeMs - now));
    const QString detail = statusFailed ? translate(QString::fromUtf8(kWallStaleDetail))
                           : statusLive ? nextChangeLabel
                                        : translate(QString::fromUtf8(kWallClockOnly));
    painter.setPen(fresh ? colors.textDim : colors.accent);
    painter.setFont(wallFont(font(), 0.55 * u, false));
    drawText(painter, QRect(area.left(), bottomEdge - int(u), area.width(), int(0.9 * u)), Qt::AlignCenter, detail);
}

void WallBoardWindow::paintFires(QPainter& painter, const QRect& area, double u) const
{
    const UiPalette& colors = uiPalette();
    const int margin = int(0.5 * u);
    painter.setPen(colors.accentPressed);
    painter.setFont(wallFont(font(), 0.5 * u, true, kWallTitleSpacing));
    drawText(painter, area.adjusted(margin, margin / 2, -margin, 0), Qt::AlignLeft | Qt::AlignTop,
                     translate(QLatin1String(kWallAlertsHeading)));
    painter.setPen(colors.textDim);
    painter.setFont(wallFont(font(), 0.6 * u, false));
    if (!alertsAvailable) {
        drawText(painter, area, Qt::AlignCenter, translate(QString::fromUtf8(kWallAlertsClosed)));
        return;
    }
    if (flashes.isEmpty()) {
        drawText(painter, area, Qt::AlignCenter, translate(QLatin1String(kWallNoFires)));
        return;
    }
    painter.setFont(wallFont(font(), 0.62 * u, false));
    const int rowHeight = int(1.1 * u);
    const int bottomEdge = area.top() + area.height();
    int y = area.top() + int(1.4 * u);
    for (const WallAlertFlash& flash : flashes) {
        if (y + rowHeight > bottomEdge)
            break;
        const QRect line(area.left() + margin, y, area.width() - 2 * margin, rowHeight);
        painter.setPen(colors.accent);
        drawText(painter, line, Qt::AlignLeft | Qt::AlignVCenter,
                         flash.firedAt.toLocalTime().toString(QStringLiteral("HH:mm")));
        const QRect textRect = line.adjusted(int(2.2 * u), 0, 0, 0);
        painter.setPen(colors.textPrimary);
        drawText(painter, textRect, Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(fireText(flash.entry, flash.price), Qt::ElideRight,
                                                          textRect.width()));
        y += rowHeight;
    }
}

} // namespace veltrane
