/*
 * Runs several credit cards from one class, with everything that differs between them held in
 * kLooks. The constructor picks an entry, whose route sets up the polling, and readAnswer and
 * paintContent then work through look_. Painting turns the stored answer into a view of texts and
 * colours, and keeps the chart rect it gets back for the mouse handlers, so hovering depends on an
 * earlier paint.
 */
#include "panels/rates/CreditTablePanel.h"

#include "marketdata/PanelDataFetcher.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace veltrane {

namespace {

QString rateText(double percent)
{
    return QString::asprintf("%.2f%%", percent);
}

// Gives the same text as rateText, 2.714 becoming 2.71%, but serves the chart's values where
// rateText serves the level cells.
QString rateFormatter(double percent)
{
    return QString::number(percent, 'f', 2) + QLatin1Char('%');
}

} // namespace

// The interval is in milliseconds: 1800000 is half an hour and 3600000 a full one.
struct CreditTableRoute {
    const char* path;
    int refreshIntervalMs;
};

struct CreditHeading {
    const char* text;
    // When false, the text is shown as it stands, without a lookup.
    bool translated = true;
};

// What one card of the family is: where its answer comes from, the keys of its three figures,
// its texts (translated where the heading or caption says so), its formats, and whether a rise
// in its figures is good news (green) or stress (red).
struct CreditTableLook {
    CreditTableRoute route;
    std::array<const char*, 3> rowKeys;  // level, change, yearly change
    const char* title;
    const char* offlineNotice;
    const char* waitingNotice;
    const char* headlineCaption;
    const char* band;
    std::array<CreditHeading, 4> headings;
    QString (*levelText)(double);
    QString (*trendText)(double);
    // This and the next two formats go to QString::asprintf with one double, so each must hold
    // exactly one floating-point conversion, and a literal percent sign must be doubled.
    const char* changeFormat;
    const char* yoyFormat;
    const char* headlineYoyFormat;
    bool riseIsGood;
    const char* trendBand;  // %1: the number of points
    std::array<const char*, 2> legend;  // rising, falling
    const char* footer;                 // %1: the as-of date
};

namespace {

// In the order of CreditCard.
const CreditTableLook kLooks[] = {
    {{"/api/panels/bank-credit", 1800000},
     {"value_b", "chg3m_pct", "yoy_pct"},
     "BANK CREDIT — LENDING",
     "Couldn't reach the bank-credit feed",
     "Awaiting commercial-bank credit data…",
     "total commercial-bank credit · weekly",
     "LOAN COMPOSITION · weekly / annual growth",
     {{{"Category"}, {"Level"}, {"3M", false}, {"YoY"}}},
     formatBillionsMoney,
     formatBillionsMoney,
     "%+.1f%%",
     "%+.1f%%",
     "%+.1f%%",
     true,
     "TOTAL BANK CREDIT · LAST %1 WEEKS",
     {"expanding", "contracting"},
     "weekly%1 · YoY heat: contracting → expanding"},
    {{"/api/panels/loan-delinquency", 3600000},
     {"rate_pct", "qoq_bps", "yoy_bps"},
     "LOAN DELINQUENCY",
     "Couldn't reach the delinquency feed",
     "Awaiting commercial-bank delinquency rates…",
     "all commercial-bank loans · quarterly",
     "BY LOAN TYPE · quarterly / annual Δ (bps)",
     {{{"Loan Type"}, {"Rate"}, {"QoQ"}, {"YoY"}}},
     rateText,
     rateFormatter,
     "%+.0f",
     "%+.0f",
     "%+.0f bps",
     false,
     "ALL-LOANS DELINQUENCY · LAST %1 QTRS",
     {"rising/stress", "falling/healing"},
     "quarterly%1 · Δ heat: improving → deteriorating"},
};

// The enum value is the array index, so a new CreditCard needs its entry at the same position in
// kLooks. The entries are static, which lets a panel keep the returned reference for its whole
// life.
const CreditTableLook& lookOf(CreditCard card)
{
    return kLooks[static_cast<int>(card)];
}

QString levelCell(const CreditTableLook& look, bool has, double value)
{
    return has ? look.levelText(value) : QStringLiteral("—");
}

QString signedCell(const char* format, bool has, double value)
{
    return has ? QString::asprintf(format, value) : QStringLiteral("—");
}

// A change's colour: a rise green where rising is good news, else the stress colours (flat muted).
QColor changeColor(const CreditTableLook& look, double value)
{
    const UiPalette& palette = uiPalette();
    // Only the stress colours know a flat state. Where a rise is good, zero counts as a rise and
    // is green.
    if (!look.riseIsGood)
        return riseIsBadColor(value);
    return value >= 0 ? palette.positive : palette.negative;
}

CreditTableRowView rowView(const CreditTableLook& look, const CreditTableRow& row, double heatScale)
{
    CreditTableRowView cells;
    cells.label = row.label;
    cells.level = levelCell(look, row.hasLevel, row.level);
    cells.change = signedCell(look.changeFormat, row.hasChange, row.change);
    cells.changeColor = row.hasChange ? changeColor(look, row.change) : uiPalette().textDim;
    cells.yoy = signedCell(look.yoyFormat, row.hasYoy, row.yoy);
    const double sense = look.riseIsGood ? 1.0 : -1.0;
    // Maps the yearly change to 0..1 with no change at 0.5, the good direction always towards 1.
    // With a scale of 60, a delinquency change of +30 gives -0.5 and then 0.25, while -60 gives
    // 1.0. Without a yearly change, heat stays NaN and the cell is not filled.
    if (row.hasYoy)
        cells.heat = std::clamp(sense * row.yoy / heatScale, -1.0, 1.0) * 0.5 + 0.5;
    return cells;
}

// The headline is read through here too, so its object must use the same three keys as the rows.
CreditTableRow readCreditTableRow(const QJsonObject& object, const std::array<const char*, 3>& keys)
{
    CreditTableRow row;
    row.label = object.value(QStringLiteral("label")).toString();
    row.level = readNumber(object.value(QLatin1String(keys[0])), &row.hasLevel);
    row.change = readNumber(object.value(QLatin1String(keys[1])), &row.hasChange);
    row.yoy = readNumber(object.value(QLatin1String(keys[2])), &row.hasYoy);
    return row;
}

} // namespace

// The base class is constructed before look_ is bound, so its arguments call lookOf directly
// instead of using the member.
CreditTablePanel::CreditTablePanel(CreditCard card, EngineHandle* engine, QWidget* parent)
    : PolledPanel(engine, {lookOf(card).route.path, lookOf(card).route.refreshIntervalMs}, parent), look_(lookOf(card))
{
    setMinimumSize(380, 300);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, Qt sends move events only while a button is held, and hovering over the
    // chart would do nothing.
    setMouseTracking(true);
}

bool CreditTablePanel::readAnswer(const QJsonObject& answer)
{
    const auto readRow = [this](const QJsonObject& object) { return readCreditTableRow(object, look_.rowKeys); };
    const bool answerLive = readCreditAnswer(answer, readRow, headline_, rows_, spark_, asOf_);
    // The stored fields are overwritten even when the answer is not live. A live answer without a
    // headline level does not count either, since the card would have no main figure.
    live_ = answerLive && headline_.hasLevel;
    return live_;
}

void CreditTablePanel::paintContent(QPainter& painter, const QRect& rect)
{
    const CreditTableLook& look = look_;
    CreditTableCardView view;
    view.title = QString::fromUtf8(look.title);
    view.live = live_;
    view.status = cardHeaderStatus(live_, frame_.lastOkMs, frame_.errorText, frame_.status);
    view.notice = QString::fromUtf8(frame_.status == QLatin1String(kFrameOffline) ? look.offlineNotice
                                                                                   : look.waitingNotice);
    view.headline = {levelCell(look, headline_.hasLevel, headline_.level),
                     headline_.hasYoy ? translate(QStringLiteral("%1 YoY")).arg(QString::asprintf(look.headlineYoyFormat, headline_.yoy))
                                      : QString(),
                     changeColor(look, headline_.yoy), 12, 2, translateUtf8(look.headlineCaption)};
    view.band = QString::fromUtf8(look.band);
    for (size_t i = 0; i < look.headings.size(); ++i) {
        const CreditHeading& heading = look.headings[i];
        view.headings[i] = heading.translated ? translateUtf8(heading.text) : QString::fromUtf8(heading.text);
    }
    std::vector<double> yoys;
    for (const CreditTableRow& row : rows_) {
        if (row.hasYoy)
            yoys.push_back(row.yoy);
    }
    // The scale has to be known before any row is built, hence the two passes. It comes from the
    // rows alone, not the headline: yearly changes of 3, -12 and 6 give 12, and the -12 row
    // reaches one end of the heat scale.
    const double scale = creditHeatScale(yoys);
    for (const CreditTableRow& row : rows_)
        view.rows.push_back(rowView(look, row, scale));
    // The line's colour compares the last point with the first, whatever lies between, and equal
    // ends count as rising. An empty history gives false, but no chart is drawn then.
    const bool rising = !spark_.empty() && spark_.back() >= spark_.front();
    // The view only borrows spark_, which is fine because it is used up before this method
    // returns.
    view.trend = {translateUtf8(look.trendBand).arg(spark_.size()), &spark_, changeColor(look, rising ? 1 : -1),
                  look.trendText, std::numeric_limits<double>::quiet_NaN(), hover_.hoverIndex};
    view.legend = {{translateUtf8(look.legend[0]), changeColor(look, 1)},
                   {translateUtf8(look.legend[1]), changeColor(look, -1)}};
    view.footer = asOfCaption(QString::fromUtf8(look.footer), asOf_);
    // The rect is null when the card is not live or had no room for a chart, so a stale chart area
    // does not linger for the mouse handlers.
    hover_.chartRect = paintCreditTableCard(painter, rect, view);
}

void CreditTablePanel::mouseMoveEvent(QMouseEvent* event)
{
    // A repaint is asked for only when move reports true. The hover index then reaches the chart
    // through view.trend at the next paint.
    if (hover_.move(event->position().toPoint(), static_cast<int>(spark_.size())))
        markContentDirty();
}

void CreditTablePanel::leaveEvent(QEvent* /*event*/)
{
    if (hover_.leave())
        markContentDirty();
}

} // namespace veltrane
