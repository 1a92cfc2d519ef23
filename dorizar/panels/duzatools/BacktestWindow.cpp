/*
 * Posts an editable strategy script to an HTTP backtest runner and shows what comes back as a
 * table of figures and an equity curve. Three flows share one path: buildRequestBody makes the
 * JSON, postBacktest sends it, readAnswer parses the reply on a pool, and a handler for that flow
 * stores the outcome. A run is a single request, while a sweep and a walk-forward are chains in
 * which each answer triggers the next request, so one request is out at a time. A busy flag per
 * flow and setControlsEnabled keep the flows from overlapping, and each flow must release both on
 * every way out. All of them write their result to curve, which renderChart paints into surface_,
 * and end in a status line.
 */
#include "panels/duzatools/BacktestWindow.h"
#include "ui/InterfaceTexts.h"
#include "ui/dense/DenseFormats.h"

#include "panels/duzatools/BacktestResultBus.h"
#include "services/BackendAddress.h"
#include "services/CappedNetworkAccessManager.h"
#include "services/PoolTask.h"
#include "services/ReplyBodyCap.h"
#include "ui/SkiaText.h"
#include "ui/Translate.h"
#include "ui/Typefaces.h"
#include "ui/UiPalette.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

// Set on each request separately, so a sweep of ten values may take far longer than 90 seconds in
// total without being cut off.
constexpr int kTransferTimeoutMs = 90000;
constexpr char kRunPath[] = "/api/backtest/run";
constexpr char kWriteFirst[] = "Write a strategy first.";
constexpr char kSignIn[] = "Sign in to run backtests.";
// Used twice: scriptReady refuses before any state changes, and postBacktest checks again for
// every request of a chain.
constexpr char kInsecureBackend[] =
    "Backtests carry your sign-in token: the backend address must use https or point at this computer.";
constexpr char kEmptyPrompt[] = "Click Run to backtest the selected strategy.";
constexpr char kBadRange[] = "Set a valid slow-period range (from below to, 2+ steps) to sweep.";

// The markers are filled by reloadTemplate: %1 is the strategy label, %2 the symbol and %3 the
// timeframe. %2 and %3 occur both in the heading comment and in the feed::bars call, and one arg
// call replaces every occurrence. The lines hold non-ASCII dashes, so they have to be read as
// UTF-8.
const char* const kTemplateLines[] = {
    "// %1 on %2 (%3 bars).",
    "// Long when the fast SMA is above the slow SMA, flat otherwise.",
    "// Periods come from the fast_len / slow_len parameters \u2014 the sweep",
    "// varies slow_len. Edit freely \u2014 the editor is what the runner runs.",
    "let bars = feed::bars(\"%2\", \"%3\", 3000);",
    "let closes = bars.close;",
    "let fast = ts::rolling_mean(closes, fast_len);",
    "let slow = ts::rolling_mean(closes, slow_len);",
    "let sig = fast > slow;",
    "bt::backtest_with_bars(bars, sig, 100000.0, 5.0, \"limit_at_close\")",
};

QString strategyTemplate()
{
    QString text;
    for (const char* line : kTemplateLines)
        text += QString::fromUtf8(line) + QLatin1Char('\n');
    return text;
}

QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// The runner can report script errors inside an otherwise successful answer, so callers check this
// after the transport. Only the first entry is used. *failed is written on every path and is the
// real verdict, since the returned text could be empty even for a failure; an absent or non-array
// "errors" counts as no failure.
QString firstScriptError(const QJsonObject& answer, const QString& missingMessage, bool* failed)
{
    const QJsonArray errors = answer.value(QLatin1String("errors")).toArray();
    *failed = !errors.isEmpty();
    if (errors.isEmpty())
        return {};
    const QJsonValue message = errors.first().toObject().value(QLatin1String("message"));
    return message.isString() ? message.toString() : missingMessage;
}

// Prefers the runner's own "error" text; a body that was not JSON parses to an empty object and so
// gives the fallback.
QString errorStringOr(const QJsonObject& object, const QString& fallback)
{
    const QJsonValue error = object.value(QLatin1String("error"));
    return error.isString() ? error.toString() : fallback;
}

// A missing "summary", a missing key, a null and a number sent as a string all give the fallback
// instead of an error, so a figure of 0 in the table can also mean that the runner did not supply
// it.
double summaryNumber(const QJsonObject& answer, const char* key, double fallback = 0.0)
{
    const QJsonValue value = answer.value(QLatin1String("summary")).toObject().value(QLatin1String(key));
    return value.isDouble() ? value.toDouble() : fallback;
}

QTableWidgetItem* valueItem(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// The colour follows value and not the text, so a loss too small to show after rounding is still
// drawn as negative. Zero counts as positive.
QTableWidgetItem* signedItem(const QString& text, double value)
{
    QTableWidgetItem* item = valueItem(text);
    item->setForeground(value >= 0.0 ? uiPalette().positive : uiPalette().negative);
    return item;
}

// Text for a row that has no figures; an empty error still gives a visible word, so a failed row
// cannot be mistaken for one not filled in.
QTableWidgetItem* failureItem(const QString& error)
{
    auto* item = new QTableWidgetItem(error.isEmpty() ? translate(QStringLiteral("failed")) : error);
    item->setForeground(uiPalette().negative);
    return item;
}

void resetTable(QTableWidget* table, const QStringList& headers, int firstWidth, int rows)
{
    // Old cells must go first: failed rows fill only some of their columns, and without this the
    // remaining cells would still show figures from the previous table.
    table->clearContents();
    table->setColumnCount(int(headers.size()));
    // The labels are applied to existing columns, so the column count has to be set before them.
    table->setHorizontalHeaderLabels(headers);
    table->setColumnWidth(0, firstWidth);
    table->setRowCount(rows);
}

} // namespace

// What the runner said: the reply's outcome, and its body parsed.
struct BacktestWindow::RunnerAnswer {
    // True only for a reply without network error and with status exactly 200; it says nothing
    // about script errors, which are looked up in object.
    bool transportOk = false;
    bool tooLarge = false;
    // Stays 0 when no HTTP response arrived at all, which onRunAnswer reads as the runner being
    // unavailable.
    int status = 0;
    QString failure; // "HTTP 500", or the refusal of an answer too large
    QJsonObject object;
    BacktestResult record; // the object read as a result; symbol, timeframe and time left out
};

// Spreads steps values evenly from the smaller to the larger end, both included, so reversed ends
// are accepted. 20 to 200 in 10 steps gives 20, 40, 60 and so on up to 200. The result is
// ascending and free of duplicates, and may be shorter than steps; callers refuse fewer than two
// values.
std::vector<int> sweepValuesFor(int start, int end, int steps)
{
    const int lo = std::min(start, end);
    const int hi = std::max(start, end);
    std::vector<int> values;
    // Also keeps steps - 1 in the division below from being zero.
    if (steps < 2)
        return values;
    for (int i = 0; i < steps; ++i) {
        int v = int(std::round(lo + (double(i) / double(steps - 1)) * double(hi - lo)));
        v = std::max(v, 2);
        // Rounding can repeat a value in a narrow range, and as the values never fall, comparing
        // with the last one is enough. 2 to 4 in 5 steps gives 2, 2.5, 3, 3.5, 4, which round to
        // 2, 3, 3, 4, 4 and are kept as 2, 3, 4.
        if (values.empty() || values.back() != v)
            values.push_back(v);
    }
    return values;
}

// Cuts the range into folds windows and returns their folds + 1 edges, or nothing when the range
// cannot give each window two days. Reversed dates give a negative day count and are refused by
// the same test.
std::vector<QDate> walkForwardBoundaries(const QDate& from, const QDate& to, int folds)
{
    const qint64 days = from.daysTo(to);
    if (folds < 1 || days < 2LL * folds)
        return {};
    std::vector<QDate> bounds;
    // Multiplying before dividing spreads the remainder over the windows. 90 days in 4 folds puts
    // the edges at days 0, 22, 45, 67 and 90, where a fixed width of 22 would leave the last
    // window longer.
    for (int i = 0; i < folds; ++i)
        bounds.push_back(from.addDays(days * i / folds));
    // The last edge is the end date itself, so no day is lost to integer division.
    bounds.push_back(to);
    return bounds;
}

BacktestWindow::BacktestWindow(EngineHandle* engine, QWidget* parent)
    : QWidget(parent), engine_(engine), network_(new CappedNetworkAccessManager(this))
{
    // Must come first: reloadTemplate reads the combo boxes and writes the editor, and showMetrics
    // fills the table, all of which are created here.
    buildUi();
    reloadTemplate();
    showMetrics(0, 0, 0, 0, 0, 0, 0, 0);
}

void BacktestWindow::buildUi()
{
    setWindowTitle(QStringLiteral("Backtest"));
    setMinimumSize(560, 360);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);

    strategy_ = new QComboBox(this);
    strategy_->addItems({QStringLiteral("SMA 20/50 Crossover"), QStringLiteral("SMA 10/30 Crossover")});
    symbol_ = new QComboBox(this);
    symbol_->addItems({"ES", "NQ", "RTY", "YM", "BTC", "CL", "GC", "AAPL", "NVDA", "TSLA"});
    timeframe_ = new QComboBox(this);
    timeframe_->addItems({"5m", "15m", "1h", "1d"});
    timeframe_->setCurrentText(QStringLiteral("15m"));
    from_ = new QDateEdit(QDate::currentDate().addMonths(-3), this);
    from_->setCalendarPopup(true);
    to_ = new QDateEdit(QDate::currentDate(), this);
    to_->setCalendarPopup(true);
    run_ = new QPushButton(QStringLiteral("Run"), this);
    run_->setDefault(true);
    clear_ = new QPushButton(QStringLiteral("Clear"), this);

    auto* row1 = new QHBoxLayout();
    row1->setContentsMargins(0, 0, 0, 0);
    row1->addWidget(new QLabel(QStringLiteral("Strategy:"), this));
    row1->addWidget(strategy_, 1);
    row1->addWidget(new QLabel(QStringLiteral("  Symbol:"), this));
    row1->addWidget(symbol_);
    row1->addWidget(new QLabel(QStringLiteral("  TF:"), this));
    row1->addWidget(timeframe_);
    row1->addWidget(new QLabel(QStringLiteral("  From:"), this));
    row1->addWidget(from_);
    row1->addWidget(new QLabel(QStringLiteral("  To:"), this));
    row1->addWidget(to_);
    row1->addSpacing(8);
    row1->addWidget(run_);
    row1->addWidget(clear_);
    layout->addLayout(row1);

    // The limits of these boxes are part of the input checking: periods start at 2, steps at 2,
    // and folds at 2 because a walk-forward needs one window to tune on and another to test on.
    const auto spin = [this](int lo, int hi, int value) {
        auto* box = new QSpinBox(this);
        box->setRange(lo, hi);
        box->setValue(value);
        return box;
    };
    sweepStart_ = spin(2, 5000, 20);
    sweepEnd_ = spin(2, 5000, 200);
    sweepSteps_ = spin(2, 20, 10);
    folds_ = spin(2, 8, 4);
    sweep_ = new QPushButton(QStringLiteral("Sweep slow period"), this);
    sweep_->setToolTip(translate(QStringLiteral(
        "Run the strategy once per slow-SMA value across the range and rank them by return, so you can see which "
        "periods are robustly profitable rather than trusting a single lucky value. Same real data, no fabrication.")));
    walkForward_ = new QPushButton(QStringLiteral("Walk-forward"), this);
    walkForward_->setToolTip(translate(QStringLiteral(
        "Split the date range into folds; per fold pair, pick the best slow period on the in-sample window (the sweep "
        "range above), then run that winner ONCE on the next window it never saw. The stitched out-of-sample curve is "
        "the honest read on whether the edge is real. Runs (folds-1) x (steps+1) real backtests \u2014 give it a "
        "minute.")));

    auto* row2 = new QHBoxLayout();
    row2->setContentsMargins(0, 0, 0, 0);
    row2->addWidget(new QLabel(QStringLiteral("Sweep slow SMA from"), this));
    row2->addWidget(sweepStart_);
    row2->addWidget(new QLabel(QStringLiteral("to"), this));
    row2->addWidget(sweepEnd_);
    row2->addWidget(new QLabel(QStringLiteral("in"), this));
    row2->addWidget(sweepSteps_);
    row2->addWidget(new QLabel(QStringLiteral("steps"), this));
    row2->addWidget(sweep_);
    row2->addSpacing(16);
    row2->addWidget(folds_);
    row2->addWidget(new QLabel(QStringLiteral("folds"), this));
    row2->addWidget(walkForward_);
    row2->addStretch();
    layout->addLayout(row2);

    auto* note = new QLabel(
        QStringLiteral("Strategy (VeltScript) \u2014 the editor is what runs. Changing template/symbol reloads it."), this);
    note->setStyleSheet(QStringLiteral("color:#70777f;"));
    layout->addWidget(note);

    editor_ = new QPlainTextEdit(this);
    editor_->setMinimumHeight(120);
    markShownAsData(*editor_); // the trader's own code
    editor_->setLineWrapMode(QPlainTextEdit::NoWrap);
    editor_->setStyleSheet(QStringLiteral(
        "QPlainTextEdit{background:#0a0a0c;color:#c8ccd2;border:1px solid #1a1a1e;font-family:'Tahoma','Verdana',"
        "'Segoe UI','Arial',sans-serif;font-size:12px;}"));
    layout->addWidget(editor_, 2);

    chart_ = new QLabel(this);
    chart_->setMinimumHeight(160);
    chart_->setStyleSheet(QStringLiteral("background:#0a0a0c; border:1px solid #1a1a1e;"));
    // The label's size is known only once the layout has run, so eventFilter allocates the drawing
    // surface when the resize arrives.
    chart_->installEventFilter(this);
    layout->addWidget(chart_, 2);

    metrics_ = new QTableWidget(this);
    metrics_->verticalHeader()->setVisible(false);
    metrics_->horizontalHeader()->setStretchLastSection(true);
    metrics_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    metrics_->setSelectionMode(QAbstractItemView::NoSelection);
    metrics_->setFocusPolicy(Qt::NoFocus);
    metrics_->setShowGrid(false);
    layout->addWidget(metrics_, 1);

    status_ = new QLabel(translate(QStringLiteral("Ready")), this);
    status_->setStyleSheet(QStringLiteral("color:#70777f;"));
    // Status lines can carry error text sent by the runner; plain format shows it literally, where
    // automatic detection could render it as markup.
    status_->setTextFormat(Qt::PlainText);
    layout->addWidget(status_, 0);

    connect(run_, &QPushButton::clicked, this, &BacktestWindow::onRun);
    connect(clear_, &QPushButton::clicked, this, &BacktestWindow::onClear);
    connect(sweep_, &QPushButton::clicked, this, &BacktestWindow::onSweep);
    connect(walkForward_, &QPushButton::clicked, this, &BacktestWindow::onWalkForward);
    // Connected after everything is built, because filling an empty combo box already emits
    // currentIndexChanged and the slot needs editor_, which is created later than the boxes.
    for (QComboBox* choice : {strategy_, symbol_, timeframe_})
        connect(choice, &QComboBox::currentIndexChanged, this, &BacktestWindow::reloadTemplate);
}

// Replaces the whole editor text, so edits made by hand are lost when strategy, symbol or
// timeframe changes.
void BacktestWindow::reloadTemplate()
{
    // The three-argument arg substitutes in a single pass, so a percent marker inside an inserted
    // label would not be expanded again.
    editor_->setPlainText(strategyTemplate().arg(strategy_->currentText(), symbol_->currentText(),
                                                 timeframe_->currentText()));
}

// Matches on the text of the combo box entry, so renaming the 10/30 entry would silently turn it
// into 20/50. A new strategy needs its own case here. The sweep and walk-forward take only the
// fast period from this and supply their own slow one.
BacktestWindow::Periods BacktestWindow::strategyPeriods() const
{
    if (strategy_->currentText().contains(QLatin1String("10/30")))
        return {10, 30};
    return {20, 50};
}

// Without dates the range comes from the two pickers; walk-forward passes the window of each fold
// instead. Symbol and timeframe are read from the boxes at each call, so the requests of a chain
// agree only because setControlsEnabled keeps those boxes disabled until the chain ends.
QString BacktestWindow::buildRequestBody(const QString& script, int fast, int slow, std::optional<QDate> start,
                                         std::optional<QDate> end) const
{
    const QJsonObject body{
        {QStringLiteral("source"), script},
        {QStringLiteral("params"), QJsonObject{{QStringLiteral("fast_len"), fast}, {QStringLiteral("slow_len"), slow}}},
        {QStringLiteral("symbol"), symbol_->currentText()},
        {QStringLiteral("start"), start.value_or(from_->date()).toString(Qt::ISODate)},
        {QStringLiteral("end"), end.value_or(to_->date()).toString(Qt::ISODate)},
        {QStringLiteral("timeframe"), timeframe_->currentText()},
        {QStringLiteral("initial_equity"), 100000},
        {QStringLiteral("fees_per_share"), 0},
        {QStringLiteral("slippage_bps"), 1},
        {QStringLiteral("fill_model"), QStringLiteral("next_open")},
    };
    return QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact));
}

std::vector<int> BacktestWindow::sweepValues() const
{
    return sweepValuesFor(sweepStart_->value(), sweepEnd_->value(), sweepSteps_->value());
}

QString BacktestWindow::statusText() const
{
    return status_->text();
}

void BacktestWindow::setStatus(const QString& text)
{
    status_->setText(text);
}

// Returns null when the address may not receive the token, having already shown the failure.
// Callers then only have to undo their own busy state and must not report again.
QNetworkReply* BacktestWindow::postBacktest(const QString& body)
{
    const QUrl url = backendUrl(backendBaseUrl(), QLatin1String(kRunPath));
    // Tested before the token is attached, and on each request, since the backend address is
    // looked up anew every time.
    if (!url.isValid() || !mayCarryToken(url)) {
        showFailure(QString::fromUtf8(kInsecureBackend));
        return nullptr;
    }
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("Accept", "application/json");
    attachBearerToken(request, currentSessionToken());
    request.setTransferTimeout(kTransferTimeoutMs);
    QNetworkReply* reply = network_->post(request, body.toUtf8());
    // Applied as soon as the request is posted, so the limit is in place before the answer is
    // read.
    capReplyBody(reply, kDocumentReplyCap);
    return reply;
}

// Shared gate of the three flows. It shows the reason itself when it returns false, so callers
// just return. It runs before any busy flag is set, which means a refusal leaves nothing to undo.
bool BacktestWindow::scriptReady(const QString& script, const char* missingSlowLen)
{
    if (script.trimmed().isEmpty()) {
        showFailure(QString::fromUtf8(kWriteFirst));
        return false;
    }
    // A plain run passes null and skips this test. For the other two flows a script that ignores
    // slow_len would give the same result for every candidate, making the ranking meaningless. It
    // is a text search, not a parse.
    if (missingSlowLen && !script.contains(QLatin1String("slow_len"))) {
        showFailure(QString::fromUtf8(missingSlowLen));
        return false;
    }
    if (currentSessionToken().isEmpty()) {
        showFailure(QString::fromUtf8(kSignIn));
        return false;
    }
    if (!mayCarryToken(backendUrl(backendBaseUrl(), QLatin1String(kRunPath)))) {
        showFailure(QString::fromUtf8(kInsecureBackend));
        return false;
    }
    return true;
}

void BacktestWindow::onRun()
{
    if (anyBusy())
        return;
    const QString script = editor_->toPlainText();
    if (!scriptReady(script, nullptr))
        return;
    const Periods periods = strategyPeriods();
    QNetworkReply* reply = postBacktest(buildRequestBody(script, periods.fast, periods.slow));
    if (!reply)
        return;
    // Set only after a reply exists, so the early return above has nothing to release.
    runBusy = true;
    setControlsEnabled(false);
    setStatus(translate(QStringLiteral("Running backtest on real data\u2026")));
    // Only a single run announces its start and its result on the bus; sweep and walk-forward keep
    // their results in this window.
    BacktestResultBus::instance().publishRunStarted(symbol_->currentText());
    connect(reply, &QNetworkReply::finished, this,
            [this, reply] { readAnswer(reply, [this](const RunnerAnswer& answer) { onRunAnswer(answer); }); });
}

// Common end of every request. Status and body are taken from the reply here, the JSON is parsed
// on the pool so a large equity curve does not hold up the window, and then receives the finished
// answer. Failed replies are parsed as well, because their body may hold the runner's error text.
void BacktestWindow::readAnswer(QNetworkReply* reply, std::function<void(const RunnerAnswer&)> then)
{
    // Deletion waits for the event loop, so the reply can still be read in the rest of this
    // method.
    reply->deleteLater();
    RunnerAnswer answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.transportOk = replyError(*reply) == QNetworkReply::NoError && answer.status == 200;
    answer.tooLarge = replyTooLarge(*reply);
    answer.failure =
        answer.tooLarge ? translateWithNumber(replyTooLargeText(*reply)) : QStringLiteral("HTTP %1").arg(answer.status);
    runOnPool(
        this,
        [answer, body = readCappedReply(*reply), observe = answerParseObserver_]() mutable {
            if (observe)
                observe();
            answer.object = QJsonDocument::fromJson(body).object();
            // Symbol, timeframe and time are passed empty because they come from the window's
            // controls and the clock; applyRunResult fills them in.
            answer.record = backtestResultFromAnswer(answer.object, {}, {}, 0);
            return answer;
        },
        [then = std::move(then)](const RunnerAnswer& parsed) { then(parsed); });
}

void BacktestWindow::onRunAnswer(const RunnerAnswer& answer)
{
    // Released before the outcome is looked at, so each of the returns below leaves the window
    // usable.
    runBusy = false;
    setControlsEnabled(true);
    // Comes before the transport check so that an oversized answer is reported by its size and not
    // by its status.
    if (answer.tooLarge) {
        showFailure(translate(QStringLiteral("Backtest failed (%1).")).arg(answer.failure));
        return;
    }
    if (!answer.transportOk) {
        const int status = answer.status;
        // No response, 502 and 503 suggest trying again later; other codes, such as 500, are named
        // in the message. Either text yields to an error given in the body.
        const bool unavailable = status == 0 || status == 502 || status == 503;
        const QString fallback = unavailable ? translate(QStringLiteral("Backtest runner unavailable \u2014 try again shortly."))
                                             : translate(QStringLiteral("Backtest failed (HTTP %1).")).arg(status);
        showFailure(errorStringOr(answer.object, fallback));
        return;
    }
    applyRunResult(answer);
}

void BacktestWindow::applyRunResult(const RunnerAnswer& runnerAnswer)
{
    const QJsonObject& answer = runnerAnswer.object;
    bool scriptFailed = false;
    const QString scriptError = firstScriptError(answer, translate(QStringLiteral("see script")), &scriptFailed);
    if (scriptFailed) {
        showFailure(translate(QStringLiteral("Strategy error: %1")).arg(scriptError));
        return;
    }
    BacktestResult record = runnerAnswer.record;
    // Read from the boxes rather than from the answer. They were disabled while the request was
    // out and were enabled again earlier in this same call, so they still hold what was sent.
    record.symbol = symbol_->currentText();
    record.timeframe = timeframe_->currentText();
    record.ranAtMs = QDateTime::currentMSecsSinceEpoch();
    curve = record.equity;
    renderChart();

    const double initial = record.initialEquity;
    const int trades = record.tradeCount;
    const double totalReturn = summaryNumber(answer, "total_return_pct");
    showMetrics(record.finalEquity - initial, trades, summaryNumber(answer, "win_rate"),
                summaryNumber(answer, "max_drawdown_pct"), summaryNumber(answer, "sharpe"),
                summaryNumber(answer, "profit_factor"), totalReturn, summaryNumber(answer, "expectancy"));
    setStatus(backtestDoneText(trades, fixed(totalReturn, 1)));
    BacktestResultBus::instance().publishResult(record);
}

// Resets chart and figures before giving the reason, so results of an earlier run never stand next
// to a new error. It also publishes on the bus for sweep and walk-forward refusals, not only for
// single runs. It does not touch the busy flags.
void BacktestWindow::showFailure(const QString& text)
{
    curve.clear();
    showMetrics(0, 0, 0, 0, 0, 0, 0, 0);
    renderChart();
    setStatus(text);
    BacktestResultBus::instance().publishFailure(text);
}

// Same reset as a failure, but nothing is published, so listeners on the bus keep what they last
// received.
void BacktestWindow::onClear()
{
    curve.clear();
    showMetrics(0, 0, 0, 0, 0, 0, 0, 0);
    renderChart();
    setStatus(translate(QStringLiteral("Ready")));
}

// The editor is left out on purpose of this list's effect: it stays editable during a chain, which
// is why sweepScript and wfScript hold copies. Clear is included, so the chart cannot be reset
// halfway through.
void BacktestWindow::setControlsEnabled(bool on)
{
    const QList<QWidget*> controls{run_,      sweep_,    clear_,     sweepStart_, sweepEnd_, sweepSteps_, walkForward_,
                                   folds_,    strategy_, symbol_,    timeframe_,  from_,     to_};
    for (QWidget* control : controls)
        control->setEnabled(on);
}

// Calling it with zeros is how the window shows that there is no result. The win rate arrives as a
// fraction and is multiplied by 100, so 0.55 reads 55.0%, while drawdown and total return are
// already percentages.
void BacktestWindow::showMetrics(double pnl, int trades, double winRate, double maxDrawdown, double sharpe,
                                 double profitFactor, double totalReturn, double expectancy)
{
    // The row count here, the entries in rows and the loop limit below must agree when a metric is
    // added.
    resetTable(metrics_, {QStringLiteral("Metric"), QStringLiteral("Value")}, 160, 8);
    struct Row {
        const char* name;
        QTableWidgetItem* value;
    };
    // The items are created here without an owner; setItem hands each one to the table, so every
    // entry has to be placed exactly once.
    const Row rows[] = {
        {"Total P&L", signedItem(QStringLiteral("$%1").arg(fixed(dense::wholeCents(pnl), 2)), pnl)},
        {"# Trades", valueItem(QString::number(trades))},
        {"Win Rate", valueItem(QStringLiteral("%1%").arg(fixed(winRate * 100.0, 1)))},
        {"Max Drawdown %", valueItem(QStringLiteral("%1%").arg(fixed(maxDrawdown, 2)))},
        {"Sharpe (annualized)", valueItem(fixed(sharpe, 2))},
        {"Profit Factor", valueItem(fixed(profitFactor, 2))},
        {"Total Return %", signedItem(QStringLiteral("%1%").arg(fixed(totalReturn, 2)), totalReturn)},
        {"Expectancy", signedItem(fixed(expectancy, 3), expectancy)},
    };
    for (int i = 0; i < 8; ++i) {
        metrics_->setItem(i, 0, new QTableWidgetItem(QString::fromUtf8(rows[i].name)));
        metrics_->setItem(i, 1, rows[i].value);
    }
}

// Watches the chart label so that the surface always has the label's size. The event is passed on
// and not consumed.
bool BacktestWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == chart_ && event->type() == QEvent::Resize) {
        const QSize size = static_cast<QResizeEvent*>(event)->size();
        if (size.width() > 0 && size.height() > 0) {
            // A new QImage holds undefined pixels, so it has to be painted at once; renderChart
            // begins by filling all of it.
            surface_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
            renderChart();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Repaints everything from curve, so it must be called after each change to curve. Before the
// first resize there is no surface and it does nothing; the resize then paints whatever curve
// holds.
void BacktestWindow::renderChart()
{
    if (surface_.isNull())
        return;
    const int w = surface_.width();
    const int h = surface_.height();
    // Leaves a margin of 8 pixels on every side, which is the 8.0 offset in the coordinates below.
    const double plotH = h - 16.0;
    const double plotW = w - 16.0;
    const bool light = isLightTheme();
    QPainter painter(&surface_);
    painter.fillRect(surface_.rect(), light ? uiPalette().panelBackground : QColor(0x0a, 0x0a, 0x0c));
    const double middle = 8.0 + plotH * 0.5;
    painter.setPen(QPen(light ? uiPalette().border : QColor(0x1a, 0x1a, 0x1e), 1.0));
    painter.drawLine(QPointF(8.0, middle), QPointF(8.0 + plotW, middle));

    if (curve.empty()) {
        SkFont font;
        font.typeface = uiTypeface();
        font.size = 11.0f;
        // The UTF-8 buffer is a temporary that lives until the end of this statement, long enough
        // for the drawing call.
        drawSkText(&painter, translate(QLatin1String(kEmptyPrompt)).toUtf8().constData(), 16.0f, float(middle - 4.0),
                   font, QColor(0x70, 0x77, 0x7f));
    } else {
        const auto [lo, hi] = std::minmax_element(curve.begin(), curve.end());
        // Zero is always part of the scale, so the zero line stays inside the plot even if the
        // whole curve lies on one side. With values from -250 to 500 and a plot height of 160, the
        // span is 750, 500 lands at y = 8, zero at about 114.7 and -250 at 168.
        const double top = std::max(*hi, 0.0);
        const double bottom = std::min(*lo, 0.0);
        // The minimum of 1 avoids dividing by zero when every value is zero; it also keeps tiny
        // movements from being stretched over the full height.
        const double span = std::max(top - bottom, 1.0);
        painter.setPen(QPen(QColor(0x2a, 0x2a, 0x32), 1.0));
        const double zeroY = 8.0 + (top / span) * plotH;
        painter.drawLine(QPointF(8.0, zeroY), QPointF(8.0 + plotW, zeroY));

        painter.setRenderHint(QPainter::Antialiasing, true);
        const size_t n = curve.size();
        QPainterPath path;
        for (size_t i = 0; i < n; ++i) {
            // A single value is centred, since n - 1 would be zero.
            const double x = n == 1 ? 8.0 + 0.5 * plotW : 8.0 + (double(i) / double(n - 1)) * plotW;
            const double y = 8.0 + ((top - curve[i]) / span) * plotH;
            if (i == 0)
                path.moveTo(x, y);
            else
                path.lineTo(x, y);
        }
        // The colour tells how the curve ends relative to zero, not whether it ever dipped below
        // it.
        const QColor stroke = curve.back() >= 0.0 ? QColor(0x3b, 0x82, 0xf6) : QColor(0xef, 0x44, 0x44);
        QPen pen(stroke, 1.5);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // A path with just a starting point has no line to stroke, so the point is drawn directly.
        if (n == 1)
            painter.drawPoint(path.elementAt(0));
        else
            painter.drawPath(path);
    }
    // The painter has to let go of the surface before the image is converted.
    painter.end();
    chart_->setPixmap(QPixmap::fromImage(surface_));
}

// -- sweep --

void BacktestWindow::onSweep()
{
    if (anyBusy())
        return;
    const QString script = editor_->toPlainText();
    if (!scriptReady(script, "The strategy must reference 'slow_len' for the sweep to vary it \u2014 reload a template "
                             "if you removed it."))
        return;
    // Equal ends, or a range that rounds to a single period, leave one value, and there is nothing
    // to rank.
    const std::vector<int> values = sweepValues();
    if (values.size() < 2) {
        showFailure(QString::fromUtf8(kBadRange));
        return;
    }
    sweepFast = strategyPeriods().fast;
    // Kept so that every request of the sweep runs the same script, whatever is typed in the
    // editor meanwhile.
    sweepScript = script;
    sweepRows.clear();
    // All rows exist before the first request, so an answer is matched to its row by index and the
    // size marks the end of the sweep.
    for (int slow : values) {
        SweepRow row;
        row.slow = slow;
        sweepRows.push_back(row);
    }
    // Unlike in onRun, this is set before anything is sent, so runSweepStep has to release it if
    // the request is refused.
    sweepBusy = true;
    setControlsEnabled(false);
    curve.clear();
    renderChart();
    runSweepStep(0);
}

// Sends the request for one row and returns; onSweepAnswer moves on to the next index. An index
// past the end finishes the sweep.
void BacktestWindow::runSweepStep(int index)
{
    if (index >= int(sweepRows.size())) {
        finishSweep();
        return;
    }
    const int slow = sweepRows[size_t(index)].slow;
    QNetworkReply* reply = postBacktest(buildRequestBody(sweepScript, sweepFast, slow));
    // The refusal is already on screen. Rows collected so far are not shown, as finishSweep is not
    // reached.
    if (!reply) {
        sweepBusy = false;
        setControlsEnabled(true);
        return;
    }
    setStatus(translate(QStringLiteral("Sweep: slow=%1 (%2/%3)\u2026"))
                  .arg(QString::number(slow), QString::number(index + 1), QString::number(sweepRows.size())));
    connect(reply, &QNetworkReply::finished, this, [this, reply, index] {
        readAnswer(reply, [this, index](const RunnerAnswer& answer) { onSweepAnswer(answer, index); });
    });
}

void BacktestWindow::onSweepAnswer(const RunnerAnswer& answer, int index)
{
    // Ignores an answer that does not belong to a running sweep or to an existing row.
    if (!sweepBusy || index < 0 || index >= int(sweepRows.size()))
        return;
    SweepRow& row = sweepRows[size_t(index)];
    bool scriptFailed = false;
    if (!answer.transportOk) {
        row.ok = false;
        // A failed value is noted in its row and the sweep carries on, so one period with too few
        // bars does not cost the others.
        row.error = errorStringOr(answer.object, answer.failure);
    } else if (const QString error = firstScriptError(answer.object, translate(QStringLiteral("script error")), &scriptFailed);
               scriptFailed) {
        row.ok = false;
        row.error = error;
    } else {
        row.ok = true;
        row.totalReturnPct = summaryNumber(answer.object, "total_return_pct");
        row.sharpe = summaryNumber(answer.object, "sharpe");
        row.winRate = summaryNumber(answer.object, "win_rate");
        row.tradeCount = int(summaryNumber(answer.object, "n_trades"));
        row.maxDrawdownPct = summaryNumber(answer.object, "max_drawdown_pct");
        row.equity = answer.record.equity;
    }
    if (index + 1 < int(sweepRows.size()))
        runSweepStep(index + 1);
    else
        finishSweep();
}

void BacktestWindow::finishSweep()
{
    sweepBusy = false;
    setControlsEnabled(true);
    resetTable(metrics_,
               {QStringLiteral("Slow period"), QStringLiteral("Return %"), QStringLiteral("Sharpe"),
                QStringLiteral("Trades"), QStringLiteral("Win %"), QStringLiteral("Max DD %")},
               110, int(sweepRows.size()));
    // Index of the winning row, or -1 as long as no value has run; the table, the curve and the
    // status all branch on it.
    int best = -1;
    int okCount = 0;
    for (int i = 0; i < int(sweepRows.size()); ++i) {
        const SweepRow& row = sweepRows[size_t(i)];
        metrics_->setItem(i, 0, new QTableWidgetItem(QString::number(row.slow)));
        if (!row.ok) {
            metrics_->setItem(i, 1, failureItem(row.error));
            continue;
        }
        ++okCount;
        metrics_->setItem(i, 1, signedItem(QStringLiteral("%1%").arg(fixed(row.totalReturnPct, 2)), row.totalReturnPct));
        metrics_->setItem(i, 2, valueItem(fixed(row.sharpe, 2)));
        metrics_->setItem(i, 3, valueItem(QString::number(row.tradeCount)));
        metrics_->setItem(i, 4, valueItem(QStringLiteral("%1%").arg(fixed(row.winRate * 100.0, 1))));
        metrics_->setItem(i, 5, valueItem(QStringLiteral("%1%").arg(fixed(row.maxDrawdownPct, 2))));
        // Strictly greater, so a tie stays with the earlier row, which has the smaller period.
        // Returns of 4.0, 7.5 and 7.5 pick the second row. The first successful row is taken even
        // if it lost money.
        if (best < 0 || row.totalReturnPct > sweepRows[size_t(best)].totalReturnPct)
            best = i;
    }
    if (best >= 0) {
        for (int column = 0; column < 6; ++column) {
            // item returns null for a cell never filled, but the winner is a successful row and
            // those fill all six columns.
            QTableWidgetItem* item = metrics_->item(best, column);
            QFont font = item->font();
            font.setWeight(QFont::Bold);
            item->setFont(font);
        }
        curve = sweepRows[size_t(best)].equity;
    } else {
        curve.clear();
    }
    renderChart();
    if (best >= 0) {
        const SweepRow& winner = sweepRows[size_t(best)];
        setStatus(sweepDoneText(QString::number(winner.slow), fixed(winner.totalReturnPct, 2), okCount, sweepRows.size()));
    } else {
        setStatus(sweepFailedText(sweepRows.size()));
    }
}

// -- walk-forward --

void BacktestWindow::onWalkForward()
{
    if (anyBusy())
        return;
    const QString script = editor_->toPlainText();
    if (!scriptReady(script, "The strategy must reference 'slow_len' so walk-forward can optimize it \u2014 reload a "
                             "template if you removed it."))
        return;
    const std::vector<int> values = sweepValues();
    if (values.size() < 2) {
        showFailure(QStringLiteral("Set a valid slow-period range (from below to, 2+ steps) \u2014 walk-forward "
                                   "optimizes over the sweep range."));
        return;
    }
    const int folds = folds_->value();
    const std::vector<QDate> bounds = walkForwardBoundaries(from_->date(), to_->date(), folds);
    if (bounds.empty()) {
        showFailure(QStringLiteral("Date range too short for %1 folds \u2014 each fold needs at least 2 days. Widen "
                                   "From/To or lower the fold count.")
                        .arg(folds));
        return;
    }
    // Each entry pairs one window with the one after it, so 4 folds give 3 entries: tune on window
    // 1 and test on 2, then 2 and 3, then 3 and 4. The first window is never a test window.
    wfFolds.clear();
    for (int k = 1; k < folds; ++k) {
        WalkForwardFold fold;
        fold.isStart = bounds[size_t(k - 1)];
        fold.isEnd = bounds[size_t(k)];
        fold.oosStart = bounds[size_t(k)];
        fold.oosEnd = bounds[size_t(k + 1)];
        wfFolds.push_back(fold);
    }
    wfCandidates = values;
    wfFast = strategyPeriods().fast;
    wfScript = script;
    walkForwardBusy = true;
    setControlsEnabled(false);
    curve.clear();
    renderChart();
    runWalkForwardStep(0, 0);
}

// Position in the chain is the pair of fold and candidate. A candidate below the number of periods
// means tuning on the in-sample window; a candidate equal to it means testing the winner on the
// next window. With 4 folds and 10 periods that is up to 3 x 11 = 33 requests.
void BacktestWindow::runWalkForwardStep(int fold, int candidate)
{
    // A fold without an in-sample winner sends nothing out of sample; loop, not recurse.
    while (fold < int(wfFolds.size())) {
        WalkForwardFold& f = wfFolds[size_t(fold)];
        const int n = int(wfCandidates.size());
        const bool inSample = candidate < n;
        // bestSlow stays at -1 if every candidate failed, so there is no period to test. The fold
        // is marked failed and the next one starts again at candidate 0.
        if (!inSample && f.bestSlow == -1) {
            f.oosOk = false;
            if (f.error.isEmpty())
                f.error = translate(QStringLiteral("in-sample: no candidate ran"));
            ++fold;
            candidate = 0;
            continue;
        }
        const int slow = inSample ? wfCandidates[size_t(candidate)] : f.bestSlow;
        const QString body = inSample ? buildRequestBody(wfScript, wfFast, slow, f.isStart, f.isEnd)
                                      : buildRequestBody(wfScript, wfFast, slow, f.oosStart, f.oosEnd);
        QNetworkReply* reply = postBacktest(body);
        if (!reply) {
            walkForwardBusy = false;
            setControlsEnabled(true);
            return;
        }
        const int total = int(wfFolds.size());
        setStatus(inSample ? translate(QStringLiteral("Walk-forward fold %1/%2: in-sample slow=%3 (%4/%5)\u2026"))
                                 .arg(QString::number(fold + 1), QString::number(total), QString::number(slow),
                                      QString::number(candidate + 1), QString::number(n))
                           : translate(QStringLiteral("Walk-forward fold %1/%2: OUT-OF-SAMPLE with slow=%3\u2026"))
                                 .arg(QString::number(fold + 1), QString::number(total), QString::number(slow)));
        connect(reply, &QNetworkReply::finished, this, [this, reply, fold, candidate] {
            readAnswer(reply, [this, fold, candidate](const RunnerAnswer& answer) {
                onWalkForwardAnswer(answer, fold, candidate);
            });
        });
        // Leaves the loop after one request; onWalkForwardAnswer resumes with the next position.
        return;
    }
    finishWalkForward();
}

void BacktestWindow::onWalkForwardAnswer(const RunnerAnswer& answer, int fold, int candidate)
{
    if (!walkForwardBusy || fold < 0 || fold >= int(wfFolds.size()))
        return;
    WalkForwardFold& f = wfFolds[size_t(fold)];
    bool scriptFailed = false;
    QString failure;
    if (answer.transportOk)
        failure = firstScriptError(answer.object, translate(QStringLiteral("script error")), &scriptFailed);
    else
        failure = errorStringOr(answer.object, answer.failure);
    // Needed before the figures are used: summaryNumber yields 0 for a failed answer, which could
    // otherwise beat candidates with a negative return.
    const bool good = answer.transportOk && !scriptFailed;
    const int n = int(wfCandidates.size());
    if (candidate < n) {
        const double ret = summaryNumber(answer.object, "total_return_pct");
        // The -1 test lets the first usable candidate in even with a loss, so -3% followed by -1%
        // selects the second. Ties keep the smaller period. A failing candidate is simply passed
        // over, and its message is not kept.
        if (good && (f.bestSlow == -1 || ret > f.bestIsReturnPct)) {
            f.bestSlow = wfCandidates[size_t(candidate)];
            f.bestIsReturnPct = ret;
        }
        runWalkForwardStep(fold, candidate + 1);
        return;
    }
    if (good) {
        f.oosOk = true;
        f.oosReturnPct = summaryNumber(answer.object, "total_return_pct");
        f.oosTrades = int(summaryNumber(answer.object, "n_trades"));
        f.oosEquity = answer.record.equity;
    } else {
        f.oosOk = false;
        f.error = failure;
    }
    // The out-of-sample answer closes the fold whether it succeeded or not, so later folds still
    // run.
    runWalkForwardStep(fold + 1, 0);
}

// Shows one row per fold and joins the out-of-sample curves into one. Only folds whose test
// succeeded count towards the totals, the average and the curve.
void BacktestWindow::finishWalkForward()
{
    walkForwardBusy = false;
    setControlsEnabled(true);
    resetTable(metrics_,
               {QStringLiteral("Fold"), QStringLiteral("IS window"), QStringLiteral("Best slow"),
                QStringLiteral("IS ret %"), QStringLiteral("OOS window"), QStringLiteral("OOS ret %"),
                QStringLiteral("OOS trades")},
               44, int(wfFolds.size()));
    curve.clear();
    double growth = 1.0;
    double isSum = 0.0;
    double offset = 0.0;
    int done = 0;
    const auto window = [](const QDate& a, const QDate& b) {
        return QStringLiteral("%1 \u2192 %2").arg(a.toString(QStringLiteral("MM-dd")), b.toString(QStringLiteral("MM-dd")));
    };
    for (int k = 0; k < int(wfFolds.size()); ++k) {
        const WalkForwardFold& f = wfFolds[size_t(k)];
        metrics_->setItem(k, 0, valueItem(QString::number(k + 1)));
        metrics_->setItem(k, 1, valueItem(window(f.isStart, f.isEnd)));
        // No winner means no in-sample return either, so its cell is left empty instead of showing
        // a misleading 0%.
        if (f.bestSlow == -1) {
            metrics_->setItem(k, 2, valueItem(QStringLiteral("\u2014")));
        } else {
            metrics_->setItem(k, 2, valueItem(QString::number(f.bestSlow)));
            metrics_->setItem(k, 3, signedItem(QStringLiteral("%1%").arg(fixed(f.bestIsReturnPct, 2)), f.bestIsReturnPct));
        }
        metrics_->setItem(k, 4, valueItem(window(f.oosStart, f.oosEnd)));
        if (!f.oosOk) {
            metrics_->setItem(k, 5, failureItem(f.error));
            continue;
        }
        ++done;
        metrics_->setItem(k, 5, signedItem(QStringLiteral("%1%").arg(fixed(f.oosReturnPct, 2)), f.oosReturnPct));
        metrics_->setItem(k, 6, valueItem(QString::number(f.oosTrades)));
        // Each fold's curve is lifted by where the previous one ended. {0, 100, 300} followed by
        // {0, -50} becomes 0, 100, 300, 300, 250. A failed fold leaves no gap; the next curve
        // joins directly.
        for (double value : f.oosEquity)
            curve.push_back(value + offset);
        // Returns compound: 5% and then -2% give 1.05 x 0.98 = 1.029, reported as 2.90%. The curve
        // adds the folds instead, so its end need not match this percentage.
        growth *= 1.0 + f.oosReturnPct / 100.0;
        isSum += f.bestIsReturnPct;
        // back on an empty vector is undefined, and a fold without a curve should leave the offset
        // as it was.
        if (!f.oosEquity.empty())
            offset += f.oosEquity.back();
    }
    renderChart();
    // Also guards the average below against division by zero.
    if (done > 0) {
        setStatus(walkForwardDoneText(fixed((growth - 1.0) * 100.0, 2), done, fixed(isSum / done, 2)));
    } else {
        setStatus(translate(QStringLiteral("Walk-forward: no out-of-sample fold completed \u2014 widen the date range, "
                                           "lower the folds, or use a smaller timeframe.")));
    }
}

// arg fills the lowest-numbered marker still present, so translateCount must have used up %1 with
// the trade count for the return to land in %2.
QString backtestDoneText(int trades, const QString& totalReturn)
{
    return translateCount(QStringLiteral("Done \u2014 %1 trade, %2% return. Real run on recorded data."),
                          QStringLiteral("Done \u2014 %1 trades, %2% return. Real run on recorded data."), trades)
        .arg(totalReturn);
}

// The fold count picks singular or plural but is the second marker, so all three values are passed
// as a list in marker order. Both percentages arrive already formatted.
QString walkForwardDoneText(const QString& outOfSample, int folds, const QString& inSample)
{
    return translateCountFilled(QStringLiteral("Walk-forward done: %1% total OUT-OF-SAMPLE across %2 fold (in-sample winners "
                                      "averaged %3%). The curve only shows windows the optimizer never saw. Real data, "
                                      "no fabrication."),
                       QStringLiteral("Walk-forward done: %1% total OUT-OF-SAMPLE across %2 folds (in-sample winners "
                                      "averaged %3%). The curve only shows windows the optimizer never saw. Real data, "
                                      "no fabrication."),
                       folds, {outOfSample, QString::number(folds), inSample});
}

// The plural follows the number of values tried and not the number that ran, because the noun
// belongs to the former: 1 of 10 values ran.
QString sweepDoneText(const QString& slow, const QString& totalReturn, int ran, qsizetype values)
{
    return translateCountFilled(QStringLiteral("Sweep done: best slow=%1 \u2192 %2% return (%3 of %4 value ran). Curve "
                                               "shows the winner. Real data, no fabrication."),
                                QStringLiteral("Sweep done: best slow=%1 \u2192 %2% return (%3 of %4 values ran). Curve "
                                               "shows the winner. Real data, no fabrication."),
                                values, {slow, totalReturn, QString::number(ran), QString::number(values)});
}

// Used when no row of the sweep succeeded, so the count is the full number of values tried. The
// reason for each one stands in its table row.
QString sweepFailedText(qsizetype values)
{
    return translateCount(QStringLiteral("Sweep: the %1 value failed \u2014 try a lower timeframe or smaller periods (not "
                                         "enough bars), or check the strategy."),
                          QStringLiteral("Sweep: all %1 values failed \u2014 try a lower timeframe or smaller periods (not "
                                         "enough bars), or check the strategy."),
                          values);
}

} // namespace veltrane
