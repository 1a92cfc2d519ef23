/*
 * Paints one option leg per strike with its mark, IV and greeks for a single symbol. A fetched
 * body goes into the shared snapshot store, and the store's signal leads to rebuildRows, which
 * submits buildGreeks with copies of its inputs; onBuilt then swaps the result into rows_, spot_
 * and daysToExpiry_ for painting. Because rows come from the store, a chain ingested for the same
 * symbol by another panel shows here too. frame_ carries the error text, the last good time and
 * whether rows are present, and the header status is derived from it.
 */
#include "panels/gamma/OptionsGreeksWindow.h"

#include "engine/EngineError.h"
#include "engine/OptionsChainV2Workspace.h"
#include "marketdata/DepthBook.h"
#include "marketdata/PanelDataFetcher.h"
#include "marketdata/SnapshotStore.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/WorkspaceBuildService.h"
#include "panels/framework/FeedStatus.h"
#include "panels/gamma/OptionsChainSnapshot.h"
#include "services/BackendAddress.h"
#include "services/Logger.h"
#include "ui/PaintedText.h"
#include "ui/PanelDataState.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <optional>

namespace veltrane {

namespace {

// The column heads, the rule and the first row sit at fixed offsets (40, 62 and 68) below this
// band, so a taller header means moving those as well.
constexpr int kHeaderHeight = 36;
// Sizes both the headers and the cells arrays in paintContent. Raising it without adding entries
// leaves blank columns, since missing initialisers become empty strings.
constexpr int kColumns = 8;

// Asked for at each use instead of being stored, so a repaint after a theme change picks up the
// new colours.
QColor themed(const QColor& dark, const QColor& light)
{
    return isLightTheme() ? light : dark;
}

QFont sizedFont(const QFont& base, double points, bool bold)
{
    QFont font = base;
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// One side of a chain row.
struct ChainLeg {
    // Pointers to members let one loop body in buildGreeks read either side of a row. The eight
    // share one type, so an initialiser in the wrong order still compiles and silently puts one
    // value in another's column.
    double ChainRow::*bid;
    double ChainRow::*ask;
    double ChainRow::*last;
    double ChainRow::*iv;
    double ChainRow::*delta;
    double ChainRow::*gamma;
    double ChainRow::*theta;
    double ChainRow::*vega;
};
constexpr ChainLeg kCallLeg{&ChainRow::call_bid,   &ChainRow::call_ask,   &ChainRow::call_last,  &ChainRow::call_iv,
                            &ChainRow::call_delta, &ChainRow::call_gamma, &ChainRow::call_theta, &ChainRow::call_vega};
constexpr ChainLeg kPutLeg{&ChainRow::put_bid,   &ChainRow::put_ask,   &ChainRow::put_last,  &ChainRow::put_iv,
                           &ChainRow::put_delta, &ChainRow::put_gamma, &ChainRow::put_theta, &ChainRow::put_vega};

// The mid when either side quotes, else the last trade.
double legMark(double bid, double ask, double last)
{
    return bid > 0 || ask > 0 ? (bid + ask) / 2.0 : last;
}

} // namespace

// Order matters at the end: rebuildRows submits through buildService_, so the service has to be
// set first. The rebuild shows a chain the store may already hold, and refresh then asks for a new
// one. Without a bus, or with an empty bus symbol, the panel starts on ES.
OptionsGreeksWindow::OptionsGreeksWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent)
    : PolledPanel(engine,
                  Poll{.refreshIntervalMs = kRefreshIntervalMs,
                       .wording = FailureWording::ErrorOnly,
                       .hidden = Hidden::AsksOnceThenWaits,
                       .timeoutMs = kOptionsChainTimeoutMs},
                  parent),
      symbolBus_(symbolBus)
{
    setMinimumSize(620, 320);
    symbol_ = symbolBus_ != nullptr ? symbolBus_->symbol() : QString();
    if (symbol_.isEmpty())
        symbol_ = QStringLiteral("ES");
    if (symbolBus_ != nullptr)
        connect(symbolBus_, &SymbolBus::symbolChanged, this, &OptionsGreeksWindow::onSymbolChanged);
    connect(&SnapshotStore::instance(), &SnapshotStore::optionsChainIngested, this,
            &OptionsGreeksWindow::onChainIngested);
    setBuildService(nullptr);
    rebuildRows();
    refresh();
}

OptionsGreeksWindow::~OptionsGreeksWindow() = default;

// Null selects the process-wide service, so buildService_ is usable after this call either way.
// The old connection is dropped first, since its service's results are no longer wanted, and the
// slot forgets the build it was waiting for. On the first call there is no connection yet and the
// disconnect does nothing.
void OptionsGreeksWindow::setBuildService(WorkspaceBuildService* service)
{
    disconnect(builtConnection_);
    buildService_ = service != nullptr ? service : &WorkspaceBuildService::instance();
    computeSlot_.forget();
    builtConnection_ = connect(buildService_, &WorkspaceBuildService::built, this,
                               [this](qulonglong token, std::shared_ptr<void> result) { onBuilt(token, result); });
}

QString OptionsGreeksWindow::requestPath() const
{
    return symbol_.isEmpty() ? QString() : optionsChainPath(symbol_.toUpper());
}

// An empty path for a non-empty symbol means no request could be formed from it. Reporting that as
// a failed fetch puts the reason in the header status.
void OptionsGreeksWindow::afterAsking(const QString& path)
{
    if (path.isEmpty() && !symbol_.isEmpty())
        onFetchFailed(QString::fromLatin1(kControlCharInSymbol));
}

bool OptionsGreeksWindow::readRawAnswer(const QByteArray& body)
{
    // The store's signal brings the rebuild; an answer it refuses changes nothing shown.
    SnapshotStore::instance().ingestOptionsChain(optionsChainAnswerSymbol(body, symbol_.toUpper()), body);
    // Tells whether rows are held at this moment, which is not a verdict on the body just
    // ingested: hasData turns true only when onBuilt applies a build with rows.
    return frame_.hasData;
}

PanelDataState OptionsGreeksWindow::dataState() const
{
    // Rows another panel's fetch brought count as an answer.
    return panelDataStateOf(frame_.lastOkMs > 0 || frame_.hasData, frame_.hasData, !frame_.errorText.isEmpty());
}

void OptionsGreeksWindow::afterFailure(const QString& reason)
{
    logFormat(LogLevel::Warn, "OptionsGreeksWindow: chain fetch failed for {}: {}", symbol_.toStdString(),
              reason.toStdString());
}

void OptionsGreeksWindow::onSymbolChanged(const QString& symbol)
{
    if (symbol.isEmpty() || symbol == symbol_)
        return;
    // The symbol changes first because rebuildRows and requestPath read it. Resetting the frame
    // keeps the former symbol's error and age out of the new header, and clearing the rows is
    // needed because rebuildRows leaves the old ones up while a build is running.
    symbol_ = symbol;
    frame_ = PanelFrameStatus();
    clearRows();
    rebuildRows();
    markContentDirty();
    refresh();
}

// The store announces chains for other symbols too, so those are ignored. The match disregards
// case, as requests are made with the upper-case symbol while symbol_ keeps the case it was given.
void OptionsGreeksWindow::onChainIngested(const QString& symbol)
{
    if (symbol.toUpper() != symbol_.toUpper())
        return;
    rebuildRows();
}

void OptionsGreeksWindow::clearRows()
{
    rows_.clear();
    spot_ = 0.0;
    daysToExpiry_ = 0.0;
    frame_.hasData = false;
}

void OptionsGreeksWindow::rebuildRows()
{
    const QByteArray body = SnapshotStore::instance().optionsChainJson(symbol_);
    if (body.isEmpty()) {
        // Without this, a build still under way could bring rows back after they are cleared here.
        computeSlot_.forget();
        clearRows();
        markContentDirty();
        return;
    }
    // The rows on screen stay until the worker's build replaces them.
    const QString symbol = symbol_;
    // The clock is in milliseconds and the expiry in seconds. It is read here and handed over, so
    // buildGreeks depends only on its arguments.
    const int64_t nowSecs = depthClockMs() / 1000;
    // The lambda captures values and not the window, so the build does not touch members that may
    // change, or a window that may be gone, while it runs.
    computeSlot_.submit(*buildService_, [symbol, body, nowSecs] { return buildGreeks(symbol, body, nowSecs); });
}

// Returns a build in every handled case, never null: a body the engine rejects with EngineError,
// or one without rows, gives a build with the symbol set and no rows, which onBuilt treats as a
// reason to clear the table.
std::shared_ptr<GreeksBuild> OptionsGreeksWindow::buildGreeks(const QString& symbol, const QByteArray& body,
                                                              int64_t nowSecs)
{
    auto build = std::make_shared<GreeksBuild>();
    build->symbol = symbol;
    std::optional<OptionsChainV2Workspace> workspace;
    try {
        // The optional lets the workspace be created inside the try and outlive it, as the row
        // pointer taken below is read until the end of the function.
        workspace.emplace(OptionsChainV2Workspace::computeFromJson(symbol, body));
    } catch (const EngineError&) {
        return build;
    }
    const ChainRow* rows = workspace->rows();
    const quint64 count = workspace->rowCount();
    if (rows == nullptr || count == 0)
        return build;
    build->spot = workspace->spot();
    // Kept as a fraction: 129600 seconds ahead gives 1.5 days. A past expiry is held at 0, and
    // headerText then leaves the DTE part out.
    if (workspace->expirySecs() > 0)
        build->daysToExpiry = std::max(0.0, double(workspace->expirySecs() - nowSecs) / 86400.0);
    qint64 atmIndex = -1;
    double dividing = build->spot;
    if (build->spot > 0) {
        // Finds the strike nearest to spot. The atmIndex < 0 test comes first so that rows[-1] is
        // not read, and it makes row 0 the first candidate. The strict comparison keeps the
        // earlier row on a tie: with spot 5002.5 and strikes 5000 then 5005, 5000 wins.
        for (quint64 i = 0; i < count; ++i)
            if (atmIndex < 0 || std::abs(rows[i].strike - build->spot) < std::abs(rows[atmIndex].strike - build->spot))
                atmIndex = qint64(i);
        dividing = rows[atmIndex].strike;
    }
    build->rows.reserve(count);
    for (quint64 i = 0; i < count; ++i) {
        const ChainRow& row = rows[i];
        GreeksRow leg;
        leg.strike = row.strike;
        // Strikes from the dividing one upward show the call, lower ones the put. With spot 5003
        // and strikes 5000, 5005 and 5010, the divider is 5005, so 5000 is a put and the other two
        // are calls. Without a positive spot the divider is the spot value itself, so at 0 each
        // positive strike shows its call and no row is marked ATM.
        leg.isCall = row.strike >= dividing;
        leg.atm = qint64(i) == atmIndex;
        const ChainLeg& side = leg.isCall ? kCallLeg : kPutLeg;
        leg.mark = legMark(row.*side.bid, row.*side.ask, row.*side.last);
        // Stored as a fraction and multiplied back when painted: 18.5 becomes 0.185 here and reads
        // "18.5%" in the cell.
        leg.iv = row.*side.iv / 100.0;
        leg.delta = row.*side.delta;
        leg.gamma = row.*side.gamma;
        leg.theta = row.*side.theta;
        leg.vega = row.*side.vega;
        build->rows.push_back(leg);
    }
    return build;
}

void OptionsGreeksWindow::onBuilt(qulonglong token, const std::shared_ptr<void>& result)
{
    computeSlot_.deliver(token, result, [this](const std::shared_ptr<GreeksBuild>& build) {
        // A build for the symbol shown before a switch is dropped before anything is cleared, so
        // it cannot wipe or replace the current rows.
        if (build && build->symbol.toUpper() != symbol_.toUpper())
            return;
        // Clearing comes before the check for rows, so a missing or empty build also removes the
        // old table and leaves hasData false. The rows are moved out of the build, which is
        // therefore good for one use.
        clearRows();
        if (build && !build->rows.empty()) {
            rows_ = std::move(build->rows);
            spot_ = build->spot;
            daysToExpiry_ = build->daysToExpiry;
            frame_.hasData = true;
        }
        markContentDirty();
    });
}

QString OptionsGreeksWindow::statusText() const
{
    if (frame_.errorText.isEmpty())
        return {};
    // An age needs a last good answer to count from. Rows brought by another panel's fetch while
    // lastOkMs is still 0 therefore read as OFFLINE with the error, not as STALE.
    if (!frame_.hasData || frame_.lastOkMs <= 0)
        return translate(QStringLiteral("OFFLINE — %1")).arg(frame_.errorText);
    return translate(QStringLiteral("STALE — %1")).arg(ageText(depthClockMs() - frame_.lastOkMs));
}

QString OptionsGreeksWindow::headerText() const
{
    QString text = translate(QStringLiteral("GREEKS  %1")).arg(symbol_);
    if (frame_.hasData && spot_ > 0) {
        text += QStringLiteral("   ·   S=%1").arg(spot_, 0, 'f', 2);
        // Whole days, rounded down: 1.5 shows "1 DTE", and half a day left shows "0 DTE".
        if (daysToExpiry_ > 0)
            text += QStringLiteral("   ·   %1 DTE").arg(qint64(std::floor(daysToExpiry_)));
    }
    const QString status = statusText();
    if (!status.isEmpty())
        text += QStringLiteral("   ·   ") + status;
    return text;
}

// Positions are counted from (0, 0) and use only the size of rect. With no rows, the notice is
// drawn and the function returns before the table and the footer.
void OptionsGreeksWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    painter.setRenderHint(QPainter::TextAntialiasing);
    const int w = rect.width(), h = rect.height();
    painter.fillRect(rect, themed(QColor(2, 2, 2), QColor(250, 248, 245)));
    painter.fillRect(QRect(0, 0, w, kHeaderHeight), themed(QColor(20, 20, 26), QColor(243, 239, 234)));

    const QFont base = font();
    painter.setFont(sizedFont(base, 11, true));
    painter.setPen(themed(QColor(232, 236, 242), QColor(28, 25, 23)));
    drawText(painter, QRect(10, 0, w - 20, kHeaderHeight), Qt::AlignLeft | Qt::AlignVCenter, headerText());

    const QColor secondary = themed(QColor(216, 220, 226), QColor(59, 53, 49));
    const QColor muted = themed(QColor(160, 165, 170), QColor(107, 98, 90));
    if (rows_.empty()) {
        const QRect area(0, kHeaderHeight, w, h - kHeaderHeight);
        const int middle = area.center().y();
        painter.setFont(sizedFont(base, 12, true));
        painter.setPen(themed(QColor(200, 204, 210), QColor(59, 53, 49)));
        drawText(painter, QRect(0, middle - 26, w, 24), Qt::AlignCenter, translate(QStringLiteral("NO OPTIONS FEED")));
        painter.setFont(sizedFont(base, 9.5, false));
        painter.setPen(themed(QColor(128, 134, 144), QColor(107, 98, 90)));
        drawText(painter, QRect(20, middle + 2, w - 40, 40), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                         translate(QStringLiteral("Connect an options broker (IBKR / Tastytrade) to stream live greeks for %1."))
                             .arg(symbol_));
        return;
    }

    // Integer division gives equal columns between 10-pixel margins: a width of 620 gives 75 each,
    // and at 625 the spare 5 pixels stay at the right.
    const int column = (w - 20) / kColumns;
    const auto cell = [column](int c, int y) { return QRect(10 + c * column, y, column, 22); };
    // The mark is the option's price, not the verb the plain key reads as.
    const QString headers[kColumns] = {translate(QStringLiteral("Strike")), translate(QStringLiteral("Type")),
                                       translateKeyed(QStringLiteral("Mark"), QStringLiteral("Mark (mark price)")),
                                       QStringLiteral("IV"),     QStringLiteral("Δ"),    QStringLiteral("Γ"),
                                       QStringLiteral("Θ"),      QStringLiteral("V")};
    painter.setFont(sizedFont(base, 9.5, true));
    painter.setPen(themed(QColor(144, 152, 162), QColor(107, 98, 90)));
    for (int c = 0; c < kColumns; ++c)
        drawText(painter, cell(c, 40), Qt::AlignCenter, headers[c]);
    painter.fillRect(QRect(10, 62, kColumns * column, 1), themed(QColor(42, 42, 50), QColor(214, 206, 195)));

    const QColor accent = themed(QColor(255, 107, 53), QColor(194, 65, 12));
    // The names are only labels: the actual colours are the palette's positive and negative ones,
    // used for the leg type and the sign of delta.
    const QColor blue = palette.positive, red = palette.negative;
    const QColor bright = themed(QColor(224, 228, 234), QColor(59, 53, 49));
    const QColor gammaColour = themed(QColor(200, 204, 210), QColor(59, 53, 49));
    const QColor thetaColour = themed(QColor(224, 154, 111), QColor(168, 90, 40));
    const QColor vegaColour = themed(QColor(154, 200, 224), QColor(44, 110, 142));
    painter.setFont(sizedFont(base, 10, false));
    const QString callText = translate(QStringLiteral("Call"));
    const QString putText = translate(QStringLiteral("Put"));
    for (size_t i = 0; i < rows_.size(); ++i) {
        const int y = 68 + 22 * int(i);
        // Rows are 22 pixels apart and there is no scrolling, so strikes past the bottom edge are
        // not drawn. At a height of 320 the last start allowed is 298, which lets row 10 (y = 288)
        // through and stops at row 11 (y = 310).
        if (y > h - 22)
            break;
        const GreeksRow& row = rows_[i];
        // Filled before the cell texts so that the band lies behind them.
        if (row.atm)
            painter.fillRect(QRect(10, y - 2, kColumns * column, 22), themed(QColor(30, 42, 52), QColor(232, 226, 218)));
        const std::pair<QString, QColor> cells[kColumns] = {
            {(row.atm ? QStringLiteral("★ ") : QStringLiteral("  ")) + QString::number(row.strike, 'f', 0),
             row.atm ? accent : secondary},
            {row.isCall ? callText : putText, row.isCall ? blue : red},
            {QString::number(row.mark, 'f', 2), bright},
            {QString::number(row.iv * 100.0, 'f', 1) + QLatin1Char('%'), muted},
            {QString::number(row.delta, 'f', 3), row.delta >= 0 ? blue : red},
            {QString::number(row.gamma, 'f', 4), gammaColour},
            {QString::number(row.theta, 'f', 3), thetaColour},
            {QString::number(row.vega, 'f', 3), vegaColour},
        };
        for (int c = 0; c < kColumns; ++c) {
            painter.setPen(cells[c].second);
            drawText(painter, cell(c, y), Qt::AlignCenter, cells[c].first);
        }
    }

    painter.setFont(sizedFont(base, 8.5, false));
    painter.setPen(themed(QColor(112, 120, 128), QColor(147, 138, 128)));
    drawText(painter, QRect(10, h - 18, w - 20, 16), Qt::AlignLeft | Qt::AlignVCenter,
                     translate(QStringLiteral("Live chain · θ per-day · vega per 1% IV · near-money leg per strike · ★=ATM")));
}

} // namespace veltrane
