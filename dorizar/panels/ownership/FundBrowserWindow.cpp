/*
 * Browses fund holdings through one endpoint asked in two ways: plain for the roster, with a cik
 * for one fund. A roster answer leads straight to a request for the selected fund, and once a
 * roster is held, refreshes ask for that fund only. mode_ records what was asked last and decides
 * how an answer is read. Painting also writes state: it settles both scroll positions and rebuilds
 * the row rectangles that mouse presses are matched against.
 */
#include "panels/ownership/FundBrowserWindow.h"

#include "marketdata/PanelDataFetcher.h"
#include "panels/framework/PanelJson.h"
#include "panels/ownership/InstitutionalOwnershipWindow.h"
#include "ui/InterfaceTexts.h"
#include "ui/PaintedText.h"
#include "ui/PanelFont.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"
#include "ui/dense/DenseKit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QUrlQuery>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr char kRosterPath[] = "/api/panels/fund-holdings";
constexpr int kFundTimeoutMs = 9000;
constexpr int kFundRefreshMs = 1'800'000;
constexpr char kFundLoading[] = "LOADING";
constexpr char kFundNoRoster[] = "NO ROSTER";
constexpr char kFundNotReporting[] = "NOT REPORTING";
constexpr int kFundRowHeight = 17;
// The roster starts at 8 and so ends at 224. The filing side starts at 232, written as a plain
// number in the paint methods, so a new width here means changing those too.
constexpr int kRosterWidth = 216;
// Height kept free for the legend; both the roster's area and the count of visible holdings
// subtract it.
constexpr int kFooterReserve = 17;

} // namespace

FundBrowserWindow::FundBrowserWindow(EngineHandle* engine, QWidget* parent)
    : PerfPanel(parent), engine_(engine), status_(QString::fromLatin1(kFundLoading))
{
    setMinimumSize(700, 240);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A plain widget takes no keyboard focus, and without it the arrow keys would not reach
    // keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    fetcher_ = new PanelDataFetcher(this);
    connect(fetcher_, &PanelDataFetcher::fetched, this, &FundBrowserWindow::onFetched);
    connect(fetcher_, &PanelDataFetcher::failed, this, &FundBrowserWindow::onFetchFailed);
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &FundBrowserWindow::refresh);
    timer_->start(kFundRefreshMs);
    refresh();
}

// Renames quarter-end dates only: "2026-06-30" has month 6, (6 + 2) / 3 is 2, and the label is
// "2026-Q2". Text that is too short, has no number at the month's place or names another month
// comes back unchanged.
QString FundBrowserWindow::quarterLabel(const QString& text)
{
    if (text.size() < 7)
        return text;
    bool ok = false;
    const int month = text.mid(5, 2).toInt(&ok, 10);
    if (!ok || (month != 3 && month != 6 && month != 9 && month != 12))
        return text;
    return QStringLiteral("%1-Q%2").arg(text.left(4), QString::number((month + 2) / 3));
}

bool FundBrowserWindow::isValidCik(const QString& cik)
{
    // One to ten ASCII digits. The range is compared by hand because QChar::isDigit also accepts
    // the digits of other scripts.
    return !cik.isEmpty() && cik.size() <= 10 &&
           std::all_of(cik.begin(), cik.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

void FundBrowserWindow::showEvent(QShowEvent* event)
{
    PerfPanel::showEvent(event);
    // refresh does nothing while the window is hidden, so showing it asks at once instead of
    // waiting up to half an hour for the timer.
    refresh();
}

void FundBrowserWindow::refresh()
{
    if (!isVisible())
        return;
    // True once a roster with at least one usable fund has arrived. An empty roster leaves it
    // false, so the next refresh asks for the roster again.
    if (rosterLoaded_) {
        fetchSelectedFund();
        return;
    }
    // onFetched receives only the body, so the kind of request has to be noted before it goes out.
    mode_ = Mode::Roster;
    fetcher_->fetch(QString::fromLatin1(kRosterPath), kFundTimeoutMs);
}

void FundBrowserWindow::fetchSelectedFund()
{
    // Covers the empty roster, where selected_ is 0 but there is no fund to ask for.
    if (selected_ < 0 || selected_ >= roster_.size())
        return;
    mode_ = Mode::Fund;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("cik"), roster_.at(selected_).cik);
    fetcher_->fetch(QString::fromLatin1(kRosterPath) + QLatin1Char('?') + query.toString(QUrl::FullyEncoded),
                    kFundTimeoutMs);
}

void FundBrowserWindow::onFetched(const QByteArray& body)
{
    // An answer that is no object, or that carries an error, changes the status and nothing else;
    // the roster and filing already held stay.
    const QJsonDocument parsed = QJsonDocument::fromJson(body);
    if (!parsed.isObject()) {
        status_ = QStringLiteral("bad json");
        markContentDirty();
        return;
    }
    const QJsonObject root = parsed.object();
    if (root.contains(QLatin1String("error"))) {
        status_ = root.value(QLatin1String("error")).toString();
        markContentDirty();
        return;
    }
    if (mode_ == Mode::Fund)
        readFund(root);
    else
        readRoster(root);
}

void FundBrowserWindow::readFund(const QJsonObject& root)
{
    holdings_.clear();
    // Each fund answer shows its holdings from the top, since a position in the earlier list means
    // nothing in the new one.
    firstHoldingRow_ = 0;
    Filing filing;
    filing.notReporting = panelJsonText(root, "state") == QLatin1String("not_reporting");
    filing.reason = panelJsonText(root, "reason");
    filing.newestHoldings = panelJsonText(root, "newest_holdings");
    filing.name = panelJsonText(root, "name");
    filing.kind = panelJsonText(root, "kind");
    filing.quarter = panelJsonText(root, "quarter");
    filing.quarterPrior = panelJsonText(root, "quarter_prior");
    const QJsonValue hasPrior = root.value(QLatin1String("has_prior"));
    // Only an explicit false brings the line about the missing comparison quarter; an absent or
    // non-boolean value counts as true.
    filing.hasPrior = hasPrior.isBool() ? hasPrior.toBool() : true;
    filing.bookValueUsd = panelJsonNumber(root, "book_value_usd");
    filing.positions = panelJsonCount(root, "positions");
    // -1 marks an absent share and is painted as a dash, while 0 is a real value and reads "0.0%".
    filing.top10Pct = panelJsonNumber(root, "top10_pct", -1.0);
    filing.newCount = panelJsonCount(root, "new_count");
    filing.addedCount = panelJsonCount(root, "added_count");
    filing.reducedCount = panelJsonCount(root, "reduced_count");
    filing.exitedCount = panelJsonCount(root, "exited_count");
    filing_ = std::move(filing);

    for (const QJsonValue& element : root.value(QLatin1String("holdings")).toArray()) {
        const QJsonObject object = element.toObject();
        Holding holding;
        holding.issuer = panelJsonText(object, "issuer");
        if (holding.issuer.isEmpty())
            continue;
        holding.state = panelJsonText(object, "state");
        holding.shares = panelJsonNumber(object, "shares");
        holding.value_usd = panelJsonNumber(object, "value_usd");
        holding.book_pct = panelJsonNumber(object, "book_pct", -1.0);
        // A change may be negative, so no number is free to mark its absence and a flag of its own
        // is needed.
        holding.hasChange = panelJsonHasNumber(object, "change_pct");
        holding.change_pct = panelJsonNumber(object, "change_pct");
        holdings_.append(std::move(holding));
    }
    status_ = QString::fromLatin1(filing_.notReporting ? kFundNotReporting : dense::kStatusLive);
    markContentDirty();
}

void FundBrowserWindow::readRoster(const QJsonObject& root)
{
    roster_.clear();
    excluded_.clear();
    for (const QJsonValue& element : root.value(QLatin1String("funds")).toArray()) {
        const QJsonObject object = element.toObject();
        Fund fund{panelJsonText(object, "cik"), panelJsonText(object, "name"),
                  panelJsonNumber(object, "book_value_usd")};
        // The CIK goes into the fund request: only SEC's digit keys are taken.
        if (!isValidCik(fund.cik) || fund.name.isEmpty())
            continue;
        roster_.append(std::move(fund));
    }
    for (const QJsonValue& element : root.value(QLatin1String("excluded")).toArray()) {
        const QString name = panelJsonText(element.toObject(), "name");
        if (!name.isEmpty())
            excluded_.append({name});
    }
    rosterLoaded_ = rosterLoaded_ || !roster_.isEmpty();
    status_ = QString::fromLatin1(roster_.isEmpty() ? kFundNoRoster : dense::kStatusLive);
    // Fits the old selection to the new roster: 7 with three funds becomes 2. For an empty roster
    // the upper bound is -1 and the outer max lifts the result to 0; std::clamp must not be given
    // bounds in that order.
    selected_ = std::max(0, std::min(selected_, int(roster_.size()) - 1));
    markContentDirty();
    if (!roster_.isEmpty())
        fetchSelectedFund();
}

void FundBrowserWindow::onFetchFailed(const QString& reason)
{
    // The reason itself becomes the status, which the header paints in the accent colour because
    // it is not the live word.
    status_ = reason;
    markContentDirty();
}

// Both callers pass an index inside the roster that differs from the current one. The holdings go
// before the request, so the earlier fund's rows don't stand beside the new selection while its
// answer is awaited.
void FundBrowserWindow::select(int index)
{
    selected_ = index;
    holdings_.clear();
    markContentDirty();
    fetchSelectedFund();
}

void FundBrowserWindow::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    for (std::size_t i = 0; i < rosterRowRects_.size(); ++i) {
        if (!rosterRowRects_[i].contains(at))
            continue;
        // The rectangles and firstRosterRow_ come from the same paint, so they belong together:
        // with a first row of 4, a press on the third rectangle picks fund 6.
        const int index = firstRosterRow_ + int(i);
        // The roster may have become shorter since that paint, hence the bound. A press on the
        // fund already selected is taken without asking again.
        if (index != selected_ && index < roster_.size())
            select(index);
        return;
    }
    PerfPanel::mousePressEvent(event);
}

void FundBrowserWindow::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (roster_.isEmpty() || (key != Qt::Key_Down && key != Qt::Key_Up)) {
        PerfPanel::keyPressEvent(event);
        return;
    }
    // At either end the clamp returns the current index, so holding the key down sends no further
    // requests; the key still counts as handled.
    const int index = std::clamp(selected_ + (key == Qt::Key_Down ? 1 : -1), 0, int(roster_.size()) - 1);
    if (index != selected_)
        select(index);
    event->accept();
}

void FundBrowserWindow::wheelEvent(QWheelEvent* event)
{
    // One notch reports 120 and moves three rows: 240 upward is two steps, taking row 10 to row 4.
    // A smaller turn gives 0 and goes to the base class.
    const int steps = event->angleDelta().y() / 120;
    if (steps == 0 || holdings_.isEmpty()) {
        PerfPanel::wheelEvent(event);
        return;
    }
    // Only the top is bounded here. The lower end depends on how many rows fit, which
    // paintHoldings works out, so the clamp is finished there.
    firstHoldingRow_ = std::max(0, firstHoldingRow_ - 3 * steps);
    markContentDirty();
    event->accept();
}

void FundBrowserWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    painter.fillRect(rect, palette.appBackground);
    const QColor statusColour = status_ == QLatin1String(dense::kStatusLive) ? palette.statusOk : palette.accent;
    const int y0 = dense::drawPanelHeader(painter, rect.width(), QStringLiteral("Fund Browser"),
                                          translateWithNumber(status_), statusColour,
                                          QStringLiteral("fundBrowser")) +
                   6;
    const int area = rect.height() - y0 - kFooterReserve;
    // The roster needs 23 for its heading and spacing and 17 for one row, so 40 is the least that
    // is painted.
    if (area <= 39)
        return;
    paintRoster(painter, y0, area);
    // The filing side needs 260 pixels: a width of 500 paints it, 499 does not.
    if (rect.width() - 240 > 259)
        paintFiling(painter, y0, rect);
}

void FundBrowserWindow::paintRoster(QPainter& painter, int y0, int area)
{
    const UiPalette& palette = uiPalette();
    painter.save();
    painter.fillRect(QRect(8, y0, kRosterWidth, area), palette.panelBackground);
    painter.setPen(palette.hairline);
    painter.drawLine(8 + kRosterWidth, y0, 8 + kRosterWidth, y0 + area - 1);
    painter.setFont(panelFont(8, 700));
    painter.setPen(palette.accent);
    drawText(painter, QRect(12, y0, 208, 14), Qt::AlignLeft | Qt::AlignVCenter, translate(QStringLiteral("MANAGER")));
    drawText(painter, QRect(12, y0, 206, 14), Qt::AlignRight | Qt::AlignVCenter, translate(QStringLiteral("BOOK")));

    painter.setFont(panelFont(9, 400));
    const int size = int(roster_.size());
    // An area of 200 leaves 177 after the heading, which holds ten rows of 17. At least one is
    // assumed, so the scroll arithmetic below keeps working.
    const int visible = std::max(1, (area - 23) / kFundRowHeight);
    // Starts from the last paint's position and moves just far enough to show the selection: with
    // ten rows visible and fund 14 selected, a top of 0 becomes 5.
    int top = std::clamp(firstRosterRow_, 0, std::max(size - visible, 0));
    if (selected_ < top)
        top = selected_;
    if (selected_ >= top + visible)
        top = selected_ - visible + 1;
    firstRosterRow_ = top;

    rosterRowRects_.clear();
    for (int i = top; i < size && i < top + visible; ++i) {
        const QRect row(8, y0 + 15 + (i - top) * kFundRowHeight, kRosterWidth, kFundRowHeight);
        // Added in row order from the top, which is what lets mousePressEvent turn a position in
        // this list into a fund.
        rosterRowRects_.push_back(row);
        const bool chosen = i == selected_;
        if (chosen) {
            painter.fillRect(row, palette.accentPressed);
            painter.setPen(palette.accent);
            painter.drawLine(row.topLeft(), row.bottomLeft());
        } else {
            dense::paintRowBackground(painter, row, i, 0.0, 0);
        }
        const Fund& fund = roster_.at(i);
        painter.setPen(chosen ? palette.textPrimary : palette.textMuted);
        // Fund and issuer names as the filings give them.
        drawDataText(painter, QRect(row.left() + 6, row.top(), 140, kFundRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(fund.name, Qt::ElideRight, 136));
        painter.setPen(chosen ? palette.textPrimary : palette.textDim);
        drawText(painter, QRect(row.left() + 144, row.top(), 66, kFundRowHeight), Qt::AlignRight | Qt::AlignVCenter,
                         dense::formatMoney(fund.book_value_usd));
    }
    painter.restore();
    if (roster_.isEmpty())
        dense::drawEmptyState(painter, QRect(8, y0 + 20, kRosterWidth, 30), QStringLiteral("Roster not loaded"));
}

void FundBrowserWindow::paintFiling(QPainter& painter, int y0, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    const int width = rect.width();
    // The side starts at 232 and keeps 8 free on the right: 460 at a width of 700.
    const int m = width - 240;
    int y1 = y0;
    painter.save();
    // Until a name has arrived there is no head line, and what follows moves up by 18.
    if (!filing_.name.isEmpty()) {
        painter.setFont(panelFont(10, 700));
        painter.setPen(palette.textPrimary);
        drawDataText(painter, QRect(232, y0, width - 360, 16), Qt::AlignLeft | Qt::AlignVCenter, filing_.name);
        painter.setFont(panelFont(8, 400));
        painter.setPen(palette.textMuted);
        drawText(painter, QRect(232, y0, m, 16), Qt::AlignRight | Qt::AlignVCenter,
                         QStringLiteral("%1 · %2").arg(InstitutionalOwnershipWindow::managerKindLabel(filing_.kind),
                                                       quarterLabel(filing_.quarter)));
        y1 = y0 + 18;
    }
    painter.restore();
    // The notice takes the place of tiles and rows. The legend is drawn here because
    // paintHoldings, which draws it otherwise, is not reached.
    if (filing_.notReporting) {
        const QString newest =
            filing_.newestHoldings.isEmpty() ? translate(QStringLiteral("unknown")) : quarterLabel(filing_.newestHoldings);
        dense::drawTranslatedEmptyState(painter, QRect(232, y1 + 10, m, 40),
                                        translate(QStringLiteral("%1 — last holdings table %2")).arg(filing_.reason, newest));
        dense::drawLegendFooter(painter, rect, QStringLiteral("13F holdings · SEC filings, as reported"), {});
        return;
    }
    // Three tiles and two gaps of 8 fill the side. A width of 700 gives tiles of 148 at 232, 388
    // and 544, the last ending at 692.
    const int tile = (width - 256) / 3;
    dense::drawKpiTile(painter, QRect(232, y1, tile, 40), QStringLiteral("BOOK VALUE"),
                       dense::formatMoney(filing_.bookValueUsd), palette.textPrimary);
    dense::drawKpiTile(painter, QRect(240 + tile, y1, tile, 40), QStringLiteral("POSITIONS"),
                       QString::number(filing_.positions), palette.textPrimary);
    const bool hasTop10 = filing_.top10Pct >= 0;
    dense::drawKpiTile(painter, QRect(248 + 2 * tile, y1, tile, 40), QStringLiteral("TOP 10"),
                       hasTop10 ? QStringLiteral("%1%").arg(filing_.top10Pct, 0, 'f', 1) : QStringLiteral("—"),
                       hasTop10 && filing_.top10Pct >= 50 ? palette.accent : palette.textPrimary);

    painter.save();
    painter.setFont(panelFont(8, 400));
    if (filing_.hasPrior) {
        painter.setPen(palette.textMuted);
        drawText(painter, QRect(232, y1 + 46, m, 12), Qt::AlignLeft | Qt::AlignVCenter,
                         translate(QStringLiteral("vs %1  ·  +%2 new  ·  +%3 added  ·  -%4 cut  ·  -%5 exited"))
                             .arg(quarterLabel(filing_.quarterPrior), QString::number(filing_.newCount),
                                  QString::number(filing_.addedCount), QString::number(filing_.reducedCount),
                                  QString::number(filing_.exitedCount)));
    } else {
        painter.setPen(palette.textDim);
        drawText(painter, QRect(232, y1 + 46, m, 12), Qt::AlignLeft | Qt::AlignVCenter,
                         translate(QStringLiteral("no comparison quarter — the prior filing was not usable")));
    }
    painter.restore();

    // The five other columns take 44 + 84 + 62 + 92 + 74 = 356 and the issuer gets the rest, 104
    // at a width of 700. Below 90 the table is left out.
    const int issuerWidth = m - 356;
    if (issuerWidth < 90)
        return;
    paintHoldings(painter, y1 + 60, issuerWidth, rect);
}

void FundBrowserWindow::paintHoldings(QPainter& painter, int top, int issuerWidth, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    const int m = rect.width() - 240;
    const int i = issuerWidth;
    const std::vector<Qt::Alignment> alignments{Qt::AlignLeft, Qt::AlignRight, Qt::AlignRight,
                                                Qt::AlignRight, Qt::AlignRight, Qt::AlignRight};
    // The cells further down repeat these widths as plain offsets: value at 276 + i is 232 + i +
    // 44, then 360, 422 and 514 follow by adding 84, 62 and 92. A changed width has to be carried
    // into them.
    const int r0 = dense::drawColumnHeaders(painter, 232, top, m,
                                            {QStringLiteral("Issuer"), QStringLiteral("State"), QStringLiteral("Value"),
                                             QStringLiteral("% Book"), QStringLiteral("Shares"), QStringLiteral("Chg")},
                                            {i, 44, 84, 62, 92, 74}, 2, alignments, 2, 4);
    const int count = int(holdings_.size());
    const int visible = std::max(1, (rect.height() - kFooterReserve - r0) / kFundRowHeight);
    // Sets the lower end that wheelEvent leaves open: 40 holdings with 15 visible stop at 25, and
    // a list that fits stays at 0.
    firstHoldingRow_ = std::clamp(firstHoldingRow_, 0, std::max(count - visible, 0));
    if (holdings_.isEmpty()) {
        dense::drawEmptyState(painter, QRect(232, r0 + 6, m, 30),
                              rosterLoaded_ ? QStringLiteral("No positions in this filing") : QStringLiteral("Loading"));
    }
    double scale = 0.0;
    // Taken over the whole list, not just the visible rows, so the bars keep their length while
    // scrolling.
    for (const Holding& holding : holdings_)
        scale = std::max(scale, holding.value_usd);
    // Without a positive value the bars would divide by zero.
    if (!(scale > 0))
        scale = 1.0;

    painter.save();
    const int right = Qt::AlignRight | Qt::AlignVCenter;
    for (int k = firstHoldingRow_; k < count && k < firstHoldingRow_ + visible; ++k) {
        const Holding& holding = holdings_.at(k);
        const int y = r0 + (k - firstHoldingRow_) * kFundRowHeight;
        dense::paintRowBackground(painter, QRect(232, y, m, kFundRowHeight), k, 0.0, 0);
        painter.setFont(panelFont(9, 400));
        painter.setPen(palette.textPrimary);
        drawDataText(painter, QRect(234, y, i - 6, kFundRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(holding.issuer, Qt::ElideRight, i - 8));

        const QString& state = holding.state;
        const bool up = state == QLatin1String("NEW") || state == QLatin1String("ADD");
        const bool down = state == QLatin1String("EXIT") || state == QLatin1String("CUT");
        painter.setFont(panelFont(8, state == QLatin1String("HOLD") ? 400 : 700));
        // HOLD, EXIT's and NEW's counterpart without a direction, shares the dim colour with any
        // code not named above.
        painter.setPen(up ? palette.positive : down ? palette.negative : palette.textDim);
        // The second argument marks the code as a 13F change, so a short word such as "NEW" can be
        // worded apart from its other uses.
        drawText(painter, QRect(232 + i, y, 40, kFundRowHeight), right,
                 translateKeyed(state, state + QStringLiteral(" (13F change)")));

        const QRect valueCell(276 + i, y, 84, kFundRowHeight);
        // Filled before the amount is drawn, so the figure lies on top of its bar.
        dense::fillBarFraction(painter, valueCell.adjusted(2, 3, -2, -3), holding.value_usd / scale, palette.positive);
        painter.setFont(panelFont(9, 700));
        painter.setPen(palette.textPrimary);
        drawText(painter, valueCell.adjusted(0, 0, -4, 0), right, dense::formatMoney(holding.value_usd));

        painter.setFont(panelFont(9, 400));
        painter.setPen(holding.book_pct >= 5 ? palette.accent : palette.textMuted);
        drawText(painter, QRect(360 + i, y, 58, kFundRowHeight), right,
                         holding.book_pct >= 0 ? QStringLiteral("%1%").arg(holding.book_pct, 0, 'f', 2)
                                               : QStringLiteral("—"));
        painter.setPen(palette.textMuted);
        drawText(painter, QRect(422 + i, y, 88, kFundRowHeight), right, dense::formatCount(holding.shares));
        if (holding.hasChange) {
            const bool rising = holding.change_pct >= 0;
            painter.setPen(rising ? palette.positive : palette.negative);
            // The sign is put in front by hand and the number made absolute, so -12.5 gets one
            // U+2212 and no hyphen. A change of 0 counts as rising and reads "+0.0%".
            drawText(painter, QRect(514 + i, y, 70, kFundRowHeight), right,
                             QStringLiteral("%1%2%").arg(rising ? QStringLiteral("+") : QStringLiteral("\u2212"),
                                                         QString::number(std::abs(holding.change_pct), 'f', 1)));
        } else {
            painter.setPen(palette.textDim);
            drawText(painter, QRect(514 + i, y, 70, kFundRowHeight), right, QStringLiteral("—"));
        }
    }
    painter.restore();

    // Each piece is translated before the pieces are joined; the joined line is no phrase of its own.
    QString caption = translate(QStringLiteral("13F holdings · SEC filings, as reported · issuer names as filed, not tickers"));
    // These names come with the roster, not with the fund, so the same list appears under
    // whichever filing is shown.
    if (!excluded_.isEmpty()) {
        QStringList names;
        for (const ExcludedFiler& filer : excluded_)
            names.append(filer.name);
        caption += QStringLiteral("  ·  ") + translate(QStringLiteral("not reporting: %1")).arg(names.join(QStringLiteral(", ")));
    }
    dense::drawLegendFooter(painter, rect, caption,
                            {{translate(QStringLiteral("added")), palette.positive},
                             {translate(QStringLiteral("cut")), palette.negative}},
                            true);
}

} // namespace veltrane
