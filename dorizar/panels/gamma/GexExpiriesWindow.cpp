/*
 * Turns the backend's per-expiry gamma answer into rows sorted by expiry, then shows them as a
 * headline, a table and plain text lines. A polled answer reaches readAnswer, which replaces rows_
 * and reports whether anything usable was in it; paintContent reads rows_ only while
 * frame_.hasData is set. A change of symbol drops the rows and that flag together before asking
 * again, so one market's figures are not painted under another's name. Dates are judged on the New
 * York calendar throughout.
 */
#include "panels/gamma/GexExpiriesWindow.h"

#include "marketdata/PriceFormat.h"
#include "services/BackendAddress.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QPainter>
#include <QTimeZone>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>

namespace veltrane {
namespace {

constexpr const char* kGexExpiriesPathPrefix = "/api/gex/public";
constexpr const char* kGexExpiriesTitle = "GAMMA BY EXPIRY";
constexpr const char* kGexExpiriesSection = "EACH EXPIRY'S OWN BOOK";
constexpr const char* kGexExpiriesHeadlineTail = "of the chain's gamma sits in %1";
constexpr const char* kGexExpiriesOfflineNotice = "Couldn't reach the gamma feed";
constexpr const char* kGexExpiriesNoDataNotice = "No per-expiry read for this symbol yet";
// Holds a character beyond ASCII, as do several of these texts, so they are read as UTF-8;
// QLatin1String would garble them.
constexpr const char* kGexExpiriesAwaitingNotice = "Awaiting the per-expiry gamma read…";
constexpr const char* kGexExpiriesFootnote =
    "Each expiry read on its own with the chart's wall rules. Option data is delayed 15 minutes; "
    "net gamma is a model sign, not dollars.";
constexpr const char* kGexExpiriesZeroDte = " · 0DTE";
constexpr const char* kGexExpiriesRowPattern = "%1 | %2% | %3 | CW %4 | PW %5 | FLIP %6";
constexpr const char* kGexExpiriesPositive = "+γ";
constexpr const char* kGexExpiriesNegative = "−γ";
constexpr const char* kGexExpiriesNoPrice = "—";
// The row loop's limit of H - 47 is this height plus the 30 pixels of the footnote, so a change
// here must be carried over there.
constexpr int kGexExpiryRowHeight = 17;

// A missing key, a null and a number sent as a string all read as 0.0, so callers can't tell an
// absent value from a real zero.
double gexExpiryNumber(const QJsonObject& row, const char* key)
{
    const QJsonValue value = row.value(QLatin1String(key));
    return value.isDouble() ? value.toDouble() : 0.0;
}

QList<GexExpiryRow> gexExpiryRowsOf(const QJsonObject& answer)
{
    const QJsonArray array = answer.value(QStringLiteral("expiries")).toArray();
    QList<GexExpiryRow> rows;
    rows.reserve(array.size());
    for (const QJsonValue& element : array) {
        // An element that is not an object becomes an empty one here; its expiry then reads as 0
        // and the filter below drops it.
        const QJsonObject row = element.toObject();
        // JSON numbers arrive as doubles, and converting one beyond the 64-bit range is undefined
        // in C++, hence the bound before the cast. An exp_ms of 1e19 becomes 0 and loses its row.
        const double expiry = gexExpiryNumber(row, "exp_ms");
        GexExpiryRow read;
        // Out of the 64-bit range the instant is no instant at all.
        read.expMs = std::isfinite(expiry) && std::fabs(expiry) < 9.0e18 ? std::int64_t(std::trunc(expiry)) : 0;
        read.netGex = gexExpiryNumber(row, "net_gex");
        read.sharePct = gexExpiryNumber(row, "share_pct");
        read.callWall = gexExpiryNumber(row, "call_wall");
        read.putWall = gexExpiryNumber(row, "put_wall");
        read.flip = gexExpiryNumber(row, "flip");
        // Only the expiry and the share decide whether a row stays. One without walls, flip or
        // even share_pct is kept with zeros, and two rows with the same expiry both stay.
        if (read.expMs > 0 && std::isfinite(read.sharePct))
            rows.append(read);
    }
    // Nearest expiry first; the headline's tie rule in paintContent leans on this order. Rows with
    // equal expiries may land either way round.
    std::sort(rows.begin(), rows.end(),
              [](const GexExpiryRow& a, const GexExpiryRow& b) { return a.expMs < b.expMs; });
    return rows;
}

// The em dash in the table and the hyphen in the row text stand for an absent price.
QString gexExpiryPrice(double price, const QString& symbol, const QString& none)
{
    // Zero, negative and NaN prices all fail this test and show as absent.
    return price > 0.0 ? formatPriceForSymbol(price, symbol) : none;
}

} // namespace

// A body that does not parse, or is not an object, gives an empty list, the same as an answer
// without expiries.
QList<GexExpiryRow> parseGexExpiries(const QByteArray& body)
{
    return gexExpiryRowsOf(QJsonDocument::fromJson(body).object());
}

// Compares calendar days, not instants, so the 0DTE mark stays until midnight in New York. With an
// expiry at 21:00 UTC on January 19 and a clock at 02:00 UTC on January 20, both fall on January
// 19 there, giving "Jan 19 · 0DTE". The C locale keeps month names English on every system.
QString formatExpiryLabel(std::int64_t expiryMs, std::int64_t nowMs)
{
    const QTimeZone newYork(QByteArrayLiteral("America/New_York"));
    const QDate expiry = QDateTime::fromMSecsSinceEpoch(expiryMs, newYork).date();
    const QDate today = QDateTime::fromMSecsSinceEpoch(nowMs, newYork).date();
    QString label = QLocale::c().toString(expiry, QStringLiteral("MMM d"));
    if (expiry == today)
        label += QString::fromUtf8(kGexExpiriesZeroDte);
    return label;
}

// "ES" gives "/api/gex/public?symbol=ES"; an empty symbol or one with a control character gives an
// empty string.
QString gexExpiriesPath(const QString& symbol)
{
    if (symbol.isEmpty() || hasControlChar(symbol))
        return {};
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("symbol"), symbol);
    return QLatin1String(kGexExpiriesPathPrefix) + QLatin1Char('?') + query.toString(QUrl::FullyEncoded);
}

QStringList gexExpiryRowsText(const GexExpiriesWindow& panel)
{
    // Read once, so all lines agree on which expiry is today's.
    const std::int64_t now = dense::nowMs();
    const QString none = QStringLiteral("-");
    QStringList lines;
    for (const GexExpiryRow& row : panel.rows()) {
        lines.append(QString::fromUtf8(kGexExpiriesRowPattern)
                         .arg(formatExpiryLabel(row.expMs, now), QString::number(row.sharePct, 'f', 1),
                              row.netGex >= 0.0 ? QStringLiteral("+") : QStringLiteral("-"),
                              gexExpiryPrice(row.callWall, panel.symbol(), none),
                              gexExpiryPrice(row.putWall, panel.symbol(), none),
                              gexExpiryPrice(row.flip, panel.symbol(), none)));
    }
    return lines;
}

GexExpiriesWindow::GexExpiriesWindow(QWidget* parent)
    : PolledPanel(nullptr, {{}, kGexExpiriesRefreshMs, PanelGeneration::Second, FailureWording::Bare, Hidden::Polls,
                            kGexExpiriesTimeoutMs},
                  parent)
{
    setMinimumSize(kGexExpiriesMinWidth, kGexExpiriesMinHeight);
    // Qt no longer clears the background before painting, so paintContent has to fill its whole
    // rectangle first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    refresh();
}

void GexExpiriesWindow::setSymbol(const QString& symbol)
{
    // Normalised before the comparison, so " es " while "ES" is shown neither clears the rows nor
    // asks again.
    const QString clean = symbol.trimmed().toUpper();
    // A control byte would split the request; such a name is no market.
    if (clean.isEmpty() || clean == symbol_ || hasControlChar(clean))
        return;
    symbol_ = clean;
    // Rows and hasData go together: paintContent takes the first row without checking for an empty
    // list whenever hasData is set.
    rows_.clear();
    frame_.hasData = false;
    frame_.status = QString::fromUtf8(kFrameLoading);
    markContentDirty();
    refresh();
}

bool GexExpiriesWindow::readAnswer(const QJsonObject& answer)
{
    // The earlier rows are replaced even when the new answer holds none; the false returned then
    // reports that.
    rows_ = gexExpiryRowsOf(answer);
    return !rows_.isEmpty();
}

void GexExpiriesWindow::paintContent(QPainter& painter, const QRect& r)
{
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const UiPalette& palette = uiPalette();
    painter.fillRect(r, palette.appBackground);
    const int W = r.width();
    const int H = r.height();
    const std::int64_t now = dense::nowMs();

    QString status = frame_.status;
    QColor statusColor = palette.textMuted;
    if (frame_.hasData) {
        const dense::ColoredText pill = dense::panelStatusPill(frame_.lastOkMs, true, frame_.errorText, now);
        status = pill.text;
        statusColor = pill.color;
    }
    const QString title = translate(QLatin1String(kGexExpiriesTitle)) + QStringLiteral(" · ") + symbol_;
    const int h = dense::drawPanelHeader(painter, W, title, status, statusColor, {}, true);

    if (!frame_.hasData) {
        // Any status other than offline or no data, loading included, keeps the awaiting text.
        const char* notice = kGexExpiriesAwaitingNotice;
        if (frame_.status == QLatin1String(kFrameOffline))
            notice = kGexExpiriesOfflineNotice;
        else if (frame_.status == QLatin1String(kFrameNoData))
            notice = kGexExpiriesNoDataNotice;
        dense::drawEmptyState(painter, r.adjusted(16, h, -16, 0), translateUtf8(notice));
        return;
    }

    const int R = W - 20;
    // The strict comparison gives a tie to the earlier expiry: shares of 30, 45 and 45 pick the
    // second row.
    const GexExpiryRow* headline = &rows_.front();
    for (const GexExpiryRow& row : rows_) {
        if (row.sharePct > headline->sharePct)
            headline = &row;
    }
    const QFont headlineFont = panelFrameFont(painter, 12, 700);
    const QString headlineText = QString::number(headline->sharePct, 'f', 0) + QLatin1Char('%');
    painter.setFont(headlineFont);
    painter.setPen(palette.accent);
    drawText(painter, QRect(10, h + 6, R, 26), Qt::AlignLeft | Qt::AlignVCenter, headlineText);
    // The tail starts 8 pixels after the measured percentage, and its width shrinks to match, so
    // its right edge stays at R + 10 for "7%" and "100%" alike.
    const int A = QFontMetrics(headlineFont).horizontalAdvance(headlineText);
    painter.setFont(panelFrameFont(painter, 8.5, 400));
    painter.setPen(palette.textMuted);
    drawText(painter, QRect(A + 18, h + 6, R - A - 8, 26), Qt::AlignLeft | Qt::AlignVCenter,
                     translateUtf8(kGexExpiriesHeadlineTail).arg(formatExpiryLabel(headline->expMs, now)));

    const int V = dense::drawSectionHeader(painter, 10, h + 36, R, translateUtf8(kGexExpiriesSection), 15);
    // Three equal price columns share what is left beyond x = 234. A width of 520 gives R = 500
    // and C = 92, so FLIP spans 418 to 506, inside the table's edge at 510. Below R = 402 the
    // floor of 60 takes over.
    const int C = std::max(60, (R - 222) / 3);
    painter.setFont(panelFrameFont(painter, 8, 700));
    painter.setPen(palette.textDim);
    const int left = Qt::AlignLeft | Qt::AlignVCenter;
    const int right = Qt::AlignRight | Qt::AlignVCenter;
    drawText(painter, QRect(12, V + 1, 92, 13), left, translate(QStringLiteral("EXPIRY")));
    drawText(painter, QRect(108, V + 1, 88, 13), left, translate(QStringLiteral("SHARE")));
    drawText(painter, QRect(200, V + 1, 30, 13), left, translate(QStringLiteral("NET")));
    drawText(painter, QRect(234, V + 1, C - 4, 13), right, translate(QStringLiteral("CALL WALL")));
    drawText(painter, QRect(234 + C, V + 1, C - 4, 13), right, translate(QStringLiteral("PUT WALL")));
    drawText(painter, QRect(234 + 2 * C, V + 1, C - 4, 13), right, translate(QStringLiteral("FLIP")));

    const QFont rowFont = panelFrameFont(painter, 8, 400);
    const QFont signFont = panelFrameFont(painter, 8, 700);
    const QString none = QString::fromUtf8(kGexExpiriesNoPrice);
    int y = V + 15;
    // Stops while a whole row still fits above the footnote: at H = 300 the last start allowed is
    // 253, ending at 270. Later expiries are left out, yet the headline is chosen from all rows
    // and may name one of them.
    for (int k = 0; k < rows_.size() && y <= H - 47; ++k, y += kGexExpiryRowHeight) {
        const GexExpiryRow& row = rows_[k];
        dense::paintRowBackground(painter, QRect(10, y, R, kGexExpiryRowHeight), k, 0.0, 0);
        painter.setFont(rowFont);
        painter.setPen(palette.textPrimary);
        drawText(painter, QRect(12, y, 92, kGexExpiryRowHeight), left, formatExpiryLabel(row.expMs, now));
        painter.setPen(palette.textSecondary);
        drawText(painter, QRect(108, y, 40, kGexExpiryRowHeight), left,
                         QString::number(row.sharePct, 'f', 1) + QLatin1Char('%'));
        painter.fillRect(QRect(150, y + 6, 44, 5), palette.border);
        // The share is clamped to 0–100 and scaled to the 44-pixel track: 50 fills 22 pixels, 150
        // fills 44, and zero or less still shows one pixel.
        const int fill = std::max(1, int(std::min(std::max(row.sharePct, 0.0), 100.0) * 44.0 / 100.0));
        painter.fillRect(QRect(150, y + 6, fill, 5), palette.accent);
        painter.setFont(signFont);
        // Zero counts as positive, so a row without net_gex also shows +γ, matching the sign in
        // gexExpiryRowsText.
        const bool positive = row.netGex >= 0.0;
        painter.setPen(positive ? palette.positive : palette.negative);
        drawText(painter, QRect(200, y, 30, kGexExpiryRowHeight), left,
                         QString::fromUtf8(positive ? kGexExpiriesPositive : kGexExpiriesNegative));
        painter.setFont(rowFont);
        painter.setPen(palette.positive);
        drawText(painter, QRect(234, y, C - 4, kGexExpiryRowHeight), right, gexExpiryPrice(row.callWall, symbol_, none));
        painter.setPen(palette.negative);
        drawText(painter, QRect(234 + C, y, C - 4, kGexExpiryRowHeight), right,
                         gexExpiryPrice(row.putWall, symbol_, none));
        painter.setPen(palette.textPrimary);
        drawText(painter, QRect(234 + 2 * C, y, C - 4, kGexExpiryRowHeight), right,
                         gexExpiryPrice(row.flip, symbol_, none));
    }

    painter.setFont(rowFont);
    painter.setPen(palette.textDim);
    drawText(painter, QRect(10, H - 30, R, 30), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                     translateUtf8(kGexExpiriesFootnote));
}

} // namespace veltrane
