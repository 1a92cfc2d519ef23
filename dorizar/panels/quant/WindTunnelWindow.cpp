/*
 * Tests how price moved after a study's line met a chosen condition, compared with the same
 * measure over all scored bars. RUN enters validateSetup, which goes to startCompute when bars
 * were supplied and otherwise to startFetch. Recorded bars are read range by range, assembled on a
 * worker, and handed to startCompute, whose job ends in takeResult. The member state steers all of
 * it: 0 idle, 1 reading, 2 computing, 3 outcome shown, 4 stopped with a message. Window members
 * are touched on the window's own thread; workers get copies or shared pointers, and generation
 * counters drop answers that belong to an abandoned read or run.
 */
#include "panels/quant/WindTunnelWindow.h"

#include "marketdata/CryptoBackendSymbol.h"
#include "marketdata/PanelDataFetcher.h"
#include "marketdata/TimeframeIds.h"
#include "settings/DisplayZone.h"
#include "services/PoolTask.h"
#include "ui/Translate.h"
#include "ui/dense/DenseKit.h"

#include <QComboBox>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QThreadPool>
#include <QTimer>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace veltrane {

namespace {

// One chunk of recorded bars as a worker read it.
struct ParsedWindTunnelChunk {
    std::vector<WindTunnelWindow::RecordedBar> rows;
    // The body's own claim about all its rows. It is separate from each row's flag: this one feeds
    // allFirstHand, while the row flags decide which bars assembleRecordedBars keeps.
    bool firstHand = true;
};

struct AssembledWindTunnelBars {
    std::vector<studies::Bar> bars;
    // Bars dropped during assembly, both second-hand gaps and price outliers.
    qint64 leftOut = 0;
};

// The position of a text is its condition code. onConditionChanged tests the codes by number and
// startCompute casts the index to studies::FiringKind, so adding or reordering texts means
// changing both along with the enum.
constexpr const char* kWindTunnelConditionTexts[] = {
    "crosses above",         "crosses below",         "crosses above the line", "crosses below the line",
    "price closes above it", "price closes below it", "turns on",
};

constexpr char kWindTunnelChartGone[] = "The chart this tunnel was opened on is gone. Open it again from a chart.";
constexpr char kWindTunnelStudyGone[] = "That study is no longer on the chart, or has drawn nothing yet.";
constexpr char kWindTunnelBadTimeframe[] =
    "The wind tunnel runs on 1m, 5m, 15m, 30m, 1h and 4h bars. This chart is on %1.";
// Filled in this order: bar count, symbol, timeframe.
constexpr char kWindTunnelTooFewBars[] = "Only %1 recorded bars came back for %2 %3. That is too few to test on.";
constexpr char kWindTunnelReadFailed[] = "Couldn't read the recorded bars (%1). Try RUN again.";
constexpr char kWindTunnelRunFailed[] = "The study failed while computing.";

// The widest time range asked for in one request at each timeframe. A timeframe missing from the
// table cannot be run.
struct WindTunnelTimeframe {
    const char* id;
    qint64 spanSeconds;
};
constexpr WindTunnelTimeframe kWindTunnelTimeframes[] = {
    {"1m", 604'800}, {"5m", 5'184'000}, {"15m", 5'184'000}, {"30m", 5'184'000}, {"1h", 63'072'000}, {"4h", 63'072'000},
};

// Returns 0 for an unsupported timeframe, and validateSetup relies on that to refuse it.
// startFetch steps backwards by this span, so a 0 there would loop forever.
qint64 windTunnelSpan(const QString& timeframe)
{
    for (const WindTunnelTimeframe& t : kWindTunnelTimeframes)
        if (timeframe == QLatin1String(t.id))
            return t.spanSeconds;
    return 0;
}

// Numbers cast to integers saturate; a non-finite one reads 0.
qint64 windTunnelSaturated(double v)
{
    if (!std::isfinite(v))
        return 0;
    // The limit sits a little under 2^63 (about 9.223e18), because converting a double outside the
    // integer's range is undefined behaviour.
    if (v >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (v <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return qint64(v);
}

// The index found here also addresses labels, seriesNames, onPricePane and levelValues. Those
// lists may be shorter than specs, so callers check each size before using it. Returns -1 if the
// study is gone.
int windTunnelStudyIndex(const WindTunnelWindow::StudyContext& context, quint64 key)
{
    for (size_t i = 0; i < context.specs.size(); ++i)
        if (quint64(context.specs[i].id) == key)
            return int(i);
    return -1;
}

QString windTunnelEnglishCount(qint64 n)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(n);
}

} // namespace

QString displayTimeText(qint64 seconds, const QString& format)
{
    return localizedDateTime(toDisplayTime(QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC)), format);
}

// The cancel flag and progress counters are shared pointers because a job on the pool can outlive
// the window and still reads and writes them.
WindTunnelWindow::WindTunnelWindow(QWidget* parent)
    : PerfPanel(parent),
      cancelFlag(std::make_shared<std::atomic<bool>>(false)),
      chunksDone(std::make_shared<std::atomic<int32_t>>(0)),
      chunksTotal(std::make_shared<std::atomic<int32_t>>(0))
{
    setMinimumSize(640, 560);
    setAttribute(Qt::WA_OpaquePaintEvent);
    fetcher = new PanelDataFetcher(this);
    connect(fetcher, &PanelDataFetcher::fetched, this, &WindTunnelWindow::onChunkFetched);
    connect(fetcher, &PanelDataFetcher::failed, this, [this](const QString&) { onChunkFailed(); });
    progressTimer = new QTimer(this);
    progressTimer->setInterval(150);
    // The worker raises no signal as it advances, it just stores into atomics, so the timer
    // repaints every 150 ms while a read or run is active.
    connect(progressTimer, &QTimer::timeout, this, &WindTunnelWindow::repaint);
    buildUi();
}

WindTunnelWindow::~WindTunnelWindow()
{
    // Asks a running job to stop. The job keeps its own reference to the flag, and its late result
    // is discarded by the QPointer check in startCompute.
    cancelFlag->store(true);
}

void WindTunnelWindow::buildUi()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* strip = new QWidget(this);
    strip->setFixedHeight(52);
    dense::applyFormStyle(strip);
    auto* rows = new QVBoxLayout(strip);
    rows->setContentsMargins(8, 1, 8, 1);
    rows->setSpacing(6);
    auto* first = new QHBoxLayout;
    auto* second = new QHBoxLayout;
    rows->addLayout(first);
    rows->addLayout(second);
    const auto label = [strip](const char* text) { return new QLabel(translate(QString::fromLatin1(text)), strip); };

    lineBox = new QComboBox(strip);
    lineBox->setMinimumWidth(120);
    conditionBox = new QComboBox(strip);
    for (const char* text : kWindTunnelConditionTexts)
        conditionBox->addItem(translate(QString::fromLatin1(text)));
    thresholdSpin = new QDoubleSpinBox(strip);
    thresholdSpin->setRange(-1e9, 1e9);
    thresholdSpin->setDecimals(4);
    thresholdSpin->setFixedWidth(96);
    secondLineBox = new QComboBox(strip);
    secondLineBox->setMinimumWidth(110);
    first->addWidget(label("LINE"));
    first->addWidget(lineBox);
    first->addWidget(label("FIRES WHEN IT"));
    first->addWidget(conditionBox);
    first->addWidget(thresholdSpin);
    first->addWidget(secondLineBox);
    first->addStretch();

    directionBox = new QComboBox(strip);
    directionBox->addItem(translate(QStringLiteral("long")));
    directionBox->addItem(translate(QStringLiteral("short")));
    lookbackBox = new QComboBox(strip);
    for (int weeks : {4, 13, 26})
        lookbackBox->addItem(lookbackWeeksText(weeks), weeks);
    // Preselects 13 weeks.
    lookbackBox->setCurrentIndex(1);
    runButton = new QPushButton(translate(QStringLiteral("RUN")), strip);
    runButton->setFixedWidth(64);
    second->addWidget(label("READ IT AS"));
    second->addWidget(directionBox);
    second->addWidget(label("OVER THE LAST"));
    second->addWidget(lookbackBox);
    second->addWidget(runButton);
    second->addStretch();

    outer->addWidget(strip);
    auto* body = new QWidget(this);
    // Lets clicks and wheel turns over the report area fall through to this window, whose
    // mousePressEvent and wheelEvent handle them.
    body->setAttribute(Qt::WA_TransparentForMouseEvents);
    outer->addWidget(body, 1);

    connect(conditionBox, &QComboBox::currentIndexChanged, this, &WindTunnelWindow::onConditionChanged);
    connect(runButton, &QPushButton::clicked, this, &WindTunnelWindow::validateSetup);
    // Adding the first condition already moved the box to index 0, before the signal was
    // connected, so the matching fields are shown or hidden by hand once. Both value fields and
    // directionBox must exist by now.
    onConditionChanged(conditionBox->currentIndex());
}

// Codes 0 and 1 compare with a number, 2 and 3 with a second line, the rest need neither. Upward
// conditions (0, 2, 4) preselect long and downward ones (1, 3, 5) short; code 6 has no side and
// leaves the direction as it was. Because a condition change overwrites the direction, code that
// sets both must set the direction last.
void WindTunnelWindow::onConditionChanged(int code)
{
    thresholdSpin->setVisible(code == 0 || code == 1);
    secondLineBox->setVisible(code == 2 || code == 3);
    if (code == 1 || code == 3 || code == 5)
        directionBox->setCurrentIndex(1);
    else if (code == 0 || code == 2 || code == 4)
        directionBox->setCurrentIndex(0);
}

// Hides QWidget::repaint for calls made through this class. It marks the content dirty instead of
// painting at once.
void WindTunnelWindow::repaint()
{
    markContentDirty();
}

qint64 WindTunnelWindow::nowMs() const
{
    // A clock set on the window replaces system time, which makes cache expiry, range ends and
    // replay limits repeatable.
    return clock ? clock() : QDateTime::currentMSecsSinceEpoch();
}

int WindTunnelWindow::condition() const
{
    return conditionBox->currentIndex();
}

bool WindTunnelWindow::runEnabled() const
{
    return runButton->isEnabled();
}

// A pinned context wins over the chart. With neither, the empty context contains no study, so
// lookups give -1 and a run ends with a message.
WindTunnelWindow::StudyContext WindTunnelWindow::currentStudyContext() const
{
    if (pinnedContext)
        return *pinnedContext;
    if (chart)
        return chart->studyContext();
    return StudyContext{};
}

// Rebuilds both line lists and restores the old choices by position, not by name. If the study is
// missing both lists stay empty, which validateSetup takes as the sign that it is gone.
void WindTunnelWindow::fillLineChoices(const StudyContext& context)
{
    const int oldLine = lineBox->currentIndex();
    const int oldSecond = secondLineBox->currentIndex();
    lineBox->clear();
    secondLineBox->clear();
    studyName.clear();
    const int at = windTunnelStudyIndex(context, studyKey);
    if (at < 0)
        return;
    studyName = at < context.labels.size() ? context.labels[at] : QString();
    const QStringList names = at < context.seriesNames.size() ? context.seriesNames[at] : QStringList();
    for (const QString& name : names) {
        const QString shown = name.isEmpty() ? translate(QStringLiteral("line")) : name;
        lineBox->addItem(shown);
        secondLineBox->addItem(shown);
    }
    if (oldLine >= 0 && oldLine < lineBox->count())
        lineBox->setCurrentIndex(oldLine);
    if (oldSecond >= 0 && oldSecond < secondLineBox->count())
        secondLineBox->setCurrentIndex(oldSecond);
    else if (secondLineBox->count() >= 2)
        secondLineBox->setCurrentIndex(1);
}

// A run in flight is given up: its result is dropped by the generation check and a range
// answer that arrives later is ignored outside state 1.
void WindTunnelWindow::stopActiveRun()
{
    cancelFlag->store(true);
    // A new flag is made instead of lowering the old one: the abandoned worker still holds the old
    // one and must keep seeing it raised.
    cancelFlag = std::make_shared<std::atomic<bool>>(false);
    ++generation;
    progressTimer->stop();
    runButton->setEnabled(true);
    chunks.clear();
    pendingBars.clear();
}

// Starts over for another chart or study: gives up work in flight, drops the outcome and any
// pinned setup, then picks a starting condition from where the study is drawn.
void WindTunnelWindow::bindChart(ChartCanvasV3* target, quint64 studyId)
{
    if (state == 1 || state == 2) {
        if (state == 1)
            cacheKey.clear();
        stopActiveRun();
    }
    chart = target;
    pinnedContext.reset();
    studyKey = studyId;
    barsSupplied = false;
    if (chart) {
        symbol = chart->symbol();
        timeframe = chart->parts().identity.timeframe;
    }
    outcome.reset();
    state = 0;
    message.clear();
    scrollRows = 0;
    const StudyContext context = currentStudyContext();
    fillLineChoices(context);
    const int at = windTunnelStudyIndex(context, studyKey);
    if (at >= 0) {
        // A study on the price pane starts with "price closes above it". One in its own pane
        // starts with "crosses above" its highest level, so levels 30 and 70 give 70.
        const bool overPrice = at < context.onPricePane.size() && context.onPricePane[at];
        double highest = 0;
        bool any = false;
        if (at < context.levelValues.size())
            for (qint64 bits : context.levelValues[at]) {
                // Levels are stored as the bit patterns of doubles, so they are reinterpreted, not
                // converted.
                const double level = std::bit_cast<double>(bits);
                // The first level is taken as it is, so a study with only negative levels works:
                // -80 and -20 give -20, where starting from 0 would give 0.
                highest = any ? std::max(highest, level) : level;
                any = true;
            }
        conditionBox->setCurrentIndex(overPrice ? 4 : 0);
        // setCurrentIndex emits nothing when the index does not change, so the call is repeated
        // here to reset the direction and the visible fields in that case too.
        onConditionChanged(conditionBox->currentIndex());
        thresholdSpin->setValue(any ? highest : 0);
    }
    repaint();
}

// Pins a setup that needs no chart; validateSetup then keeps this symbol and timeframe. It clears
// barsSupplied, so setBars has to come after it.
void WindTunnelWindow::setSetup(const StudyContext& context, quint64 studyId, const QString& setupSymbol,
                                const QString& setupTimeframe)
{
    chart = nullptr;
    pinnedContext = context;
    studyKey = studyId;
    symbol = setupSymbol;
    timeframe = setupTimeframe;
    barsSupplied = false;
    fillLineChoices(context);
}

void WindTunnelWindow::setBars(std::vector<studies::Bar> supplied)
{
    bars = std::make_shared<const std::vector<studies::Bar>>(std::move(supplied));
    // Sends the next RUN straight to startCompute, without a fetch.
    barsSupplied = true;
    allFirstHand = true;
}

// The condition is set before the direction because onConditionChanged would overwrite the latter.
// A negative secondLine leaves that box alone.
void WindTunnelWindow::setControls(int line, int condition, double value, int secondLine, bool isLong)
{
    lineBox->setCurrentIndex(line);
    conditionBox->setCurrentIndex(condition);
    thresholdSpin->setValue(value);
    if (secondLine >= 0)
        secondLineBox->setCurrentIndex(secondLine);
    directionBox->setCurrentIndex(isLong ? 0 : 1);
}

QString WindTunnelWindow::setupText() const
{
    const int code = conditionBox->currentIndex();
    QString text = lineBox->currentText() + QLatin1Char(' ') + conditionBox->currentText();
    // Format 'g' with 8 digits drops trailing zeros, so a threshold of 70.0000 reads "70".
    if (code == 0 || code == 1)
        text += QLatin1Char(' ') + QLocale(QLocale::English).toString(thresholdSpin->value(), 'g', 8);
    else if (code == 2 || code == 3)
        text += QLatin1Char(' ') + secondLineBox->currentText();
    text += QStringLiteral(" · ") +
            translate(directionBox->currentIndex() == 1 ? QStringLiteral("read short") : QStringLiteral("read long"));
    return text;
}

QString WindTunnelWindow::statusWord() const
{
    switch (state) {
    case 0: return translate(QStringLiteral("SET IT UP, THEN RUN"));
    case 1:
        return translate(QStringLiteral("READING TAPE %1 OF %2"))
            .arg(QString::number(chunkCount - int(chunks.size()) + 1), QString::number(chunkCount));
    case 2:
        // The total stays 0 until the study reports its first progress, and "0 OF 0" would tell
        // the reader nothing.
        if (chunksTotal->load() < 1)
            return translate(QStringLiteral("RUNNING THE STUDY"));
        return translate(QStringLiteral("RUNNING THE STUDY %1 OF %2")).arg(QString::number(chunksDone->load()),
                                                                           QString::number(chunksTotal->load()));
    case 3:
        return translate(QStringLiteral("%1 FIRINGS")).arg(windTunnelEnglishCount(qint64(outcome ? outcome->firings.size() : 0)));
    case 4: return translate(QStringLiteral("NO ANSWER"));
    default: return {};
    }
}

// -1 means there is no outcome, as opposed to a run that found 0 firings.
int WindTunnelWindow::firingCount() const
{
    return outcome ? int(outcome->firings.size()) : -1;
}

QString WindTunnelWindow::verdictName() const
{
    if (!outcome)
        return {};
    // The order must match the codes from studies::windTunnelVerdict. A code outside 0 to 3 is
    // clamped to the nearest name.
    static const char* const names[] = {"TooFew", "Beats", "Worse", "Noise"};
    const int32_t code = studies::windTunnelVerdict(outcome->firingStats[1], outcome->allBarStats[1]);
    return QString::fromLatin1(names[std::clamp(code, 0, 3)]);
}

int WindTunnelWindow::lookAheadChanged() const
{
    return outcome ? outcome->lookAheadChanged : -1;
}

// Asks for a replay from 30 minutes before the firing to 61 minutes after it, cut off at the
// present. A firing at second 1,000,000 gives 998,200,000 to 1,003,660,000 ms. Symbol and texts
// come from the run's own copies, since the controls may have changed since.
bool WindTunnelWindow::replayFiring(int index)
{
    if (!outcome || index < 0 || size_t(index) >= outcome->firings.size())
        return false;
    const qint64 t = outcome->firings[size_t(index)].firedAt;
    const QString line = translate(QStringLiteral("WIND TUNNEL · %1 · %2 · fired %3"))
                             .arg(runStudyName, runSetupText, displayTimeText(t, QStringLiteral("ddd dd MMM HH:mm")));
    emit replayRequested(runSymbol, t * 1000 - 1'800'000, std::min(t * 1000 + 3'660'000, nowMs()), line);
    return true;
}

// Leaves the busy states: both startFetch and startCompute disable RUN and start the timer, so a
// failure has to undo both or the window could not be run again.
void WindTunnelWindow::failRun(const QString& text)
{
    state = 4;
    message = text;
    runButton->setEnabled(true);
    progressTimer->stop();
    repaint();
}

void WindTunnelWindow::validateSetup()
{
    if (state == 1 || state == 2)
        return;
    if (!pinnedContext) {
        if (!chart) {
            failRun(translate(QString::fromLatin1(kWindTunnelChartGone)));
            return;
        }
        // The chart may have changed symbol or timeframe since it was bound, so both are read
        // again, and the line lists are refilled for the same reason.
        symbol = chart->symbol();
        timeframe = chart->parts().identity.timeframe;
    }
    fillLineChoices(currentStudyContext());
    if (lineBox->count() == 0) {
        failRun(translate(QString::fromLatin1(kWindTunnelStudyGone)));
        return;
    }
    const qint64 seconds = timeframeSeconds(timeframe);
    // Both checks matter later: startFetch steps by the span and takes a remainder by barSeconds,
    // so neither may be 0.
    if (windTunnelSpan(timeframe) == 0 || seconds <= 0) {
        failRun(translate(QString::fromLatin1(kWindTunnelBadTimeframe)).arg(timeframe));
        return;
    }
    barSeconds = int(seconds);
    outcome.reset();
    scrollRows = 0;
    if (barsSupplied)
        startCompute();
    else
        startFetch();
}

// Reads the lookback in ranges, or goes straight to computing when the same symbol, timeframe and
// weeks were read less than kReuseMs ago. Changing just the line, condition or direction therefore
// costs no new read.
void WindTunnelWindow::startFetch()
{
    const int weeks = std::max(1, lookbackBox->currentData().toInt());
    const QString key = QStringLiteral("%1|%2|%3").arg(symbol, timeframe, QString::number(weeks));
    if (key == cacheKey && bars && !bars->empty() && nowMs() - fetchedAtMs < kReuseMs) {
        startCompute();
        return;
    }
    bars.reset();
    pendingBars.clear();
    chunks.clear();
    // Makes answers from workers of an earlier read recognisable as stale.
    ++fetchGeneration;
    allFirstHand = true;
    barsLeftOut = 0;
    cacheKey = key;
    const qint64 span = windTunnelSpan(timeframe);
    qint64 end = nowMs() / 1000;
    // Rounds down to a bar boundary so the bar still forming is left out. With 300-second bars,
    // 1,000,130 becomes 999,900.
    end -= end % barSeconds;
    const qint64 start = end - qint64(weeks) * 604'800;
    // Ranges run from newest to oldest and the last is clipped to start. 13 weeks of 5m bars are
    // 7,862,400 s: one range of 5,184,000 and one of 2,678,400. At least one week is asked for, so
    // the list is not empty.
    for (; end > start; end -= span)
        chunks.append({std::max(start, end - span), end});
    chunkCount = int(chunks.size());
    state = 1;
    message.clear();
    runButton->setEnabled(false);
    progressTimer->start();
    repaint();
    fetchNextChunk();
}

// Asks for the first waiting range but leaves it in the list; onChunkFetched removes it when the
// answer comes. One request is made at a time, and an empty list means the read is complete.
void WindTunnelWindow::fetchNextChunk()
{
    if (chunks.isEmpty()) {
        assembleBars();
        return;
    }
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("symbol"), encodedQueryValue(cryptoBackendSymbol(symbol)));
    query.addQueryItem(QStringLiteral("resolution"), encodedQueryValue(timeframe));
    query.addQueryItem(QStringLiteral("from"), QString::number(chunks.first().first));
    query.addQueryItem(QStringLiteral("to"), QString::number(chunks.first().second));
    fetcher->fetch(QStringLiteral("/api/chart?") + query.toString(QUrl::FullyEncoded), kFetchTimeoutMs);
    repaint();
}

// Appends the usable rows of one answer. Returns false just when the body says first_hand is false
// and has rows; a missing flag, an empty list or unreadable JSON returns true, the last two adding
// no rows.
bool readRecordedBars(const QByteArray& body, qint64 from, qint64 to, std::vector<WindTunnelWindow::RecordedBar>& rows)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonObject root = document.isObject() ? document.object() : QJsonObject();
    const QJsonArray ohlc = root.value(QLatin1String("ohlc")).toArray();
    const QJsonValue firstHand = root.value(QLatin1String("provenance")).toObject().value(QLatin1String("first_hand"));
    for (const QJsonValue& value : ohlc) {
        const QJsonObject row = value.toObject();
        qint64 time = windTunnelSaturated(row.value(QLatin1String("time")).toDouble());
        // A value this large is taken as milliseconds: 1,700,000,000,000 becomes 1,700,000,000.
        // Read as seconds, the limit would lie thousands of years ahead.
        if (time > 100'000'000'000LL)
            time /= 1000;
        // The range is half open, so a bar exactly on the edge between two chunks is taken from
        // the later one and not twice.
        if (time < from || time >= to)
            continue;
        WindTunnelWindow::RecordedBar recorded;
        studies::Bar& bar = recorded.bar;
        bar.time = time;
        // A missing or non-numeric price reads as 0 and is rejected by the check below.
        bar.open = row.value(QLatin1String("open")).toDouble();
        bar.high = row.value(QLatin1String("high")).toDouble();
        bar.low = row.value(QLatin1String("low")).toDouble();
        bar.close = row.value(QLatin1String("close")).toDouble();
        // A NaN or infinite price is unreadable, like one of 0 or less.
        const bool pricesOk = std::isfinite(bar.open) && std::isfinite(bar.high) && std::isfinite(bar.low) &&
                              std::isfinite(bar.close) && bar.open > 0 && bar.high > 0 && bar.low > 0 && bar.close > 0;
        if (!pricesOk)
            continue;
        // Unlike a price, an absent volume does not cost the bar; it counts as 0.
        const auto volume = [&row](const char* key) {
            const double v = row.value(QLatin1String(key)).toDouble();
            return std::isfinite(v) ? v : 0.0;
        };
        bar.altClose = bar.close;
        bar.volume = volume("volume");
        bar.buyVolume = volume("buy_volume");
        bar.sellVolume = volume("sell_volume");
        recorded.firstHand = row.value(QLatin1String("source")).toString() == QLatin1String("trades");
        rows.push_back(recorded);
    }
    return !(firstHand.isBool() && !firstHand.toBool() && !ohlc.isEmpty());
}

// Turns the raw rows into one ascending series. Second-hand bars are kept just before the first
// first-hand bar; later ones are dropped and counted. With second-hand rows at 100 and 300 and
// first-hand rows at 200 and 400, it keeps 100, 200 and 400 and leaves out 1. Empties rows.
std::vector<studies::Bar> assembleRecordedBars(std::vector<WindTunnelWindow::RecordedBar>& rows, qint64& leftOut)
{
    using Row = WindTunnelWindow::RecordedBar;
    // Chunks arrive newest first, so sorting is required, and std::unique compares neighbours
    // alone. The stable sort makes the row read first win among equal times.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.bar.time < b.bar.time; });
    rows.erase(std::unique(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.bar.time == b.bar.time; }),
               rows.end());
    // If no row is first hand this stays at the maximum, and every row passes the test below.
    qint64 firstHandStart = std::numeric_limits<qint64>::max();
    for (const Row& row : rows)
        if (row.firstHand)
            firstHandStart = std::min<qint64>(firstHandStart, row.bar.time);
    std::vector<studies::Bar> kept;
    kept.reserve(rows.size());
    leftOut = 0;
    for (const Row& row : rows) {
        if (row.firstHand || row.bar.time < firstHandStart)
            kept.push_back(row.bar);
        else
            ++leftOut;
    }
    rows.clear();
    // Runs last, on sorted bars without duplicates, and its count joins the bars left out above.
    leftOut += studies::dropPriceOutliers(kept, 0.02);
    return kept;
}

void WindTunnelWindow::onChunkFetched(const QByteArray& body)
{
    if (state != 1 || chunks.isEmpty())
        return;
    const auto [from, to] = chunks.takeFirst();
    // A chunk is parsed on a worker; the next one is asked for once it is in, so the rows
    // keep their order.
    const uint64_t fetch = fetchGeneration;
    runOnPool(
        this,
        [body, from, to] {
            ParsedWindTunnelChunk parsed;
            parsed.firstHand = readRecordedBars(body, from, to, parsed.rows);
            return parsed;
        },
        [this, fetch](const ParsedWindTunnelChunk& parsed) {
            // State alone is not enough: a new read may have begun meanwhile and also be in state
            // 1, so the fetch number must match too.
            if (state != 1 || fetch != fetchGeneration)
                return;
            pendingBars.insert(pendingBars.end(), parsed.rows.cbegin(), parsed.rows.cend());
            // One second-hand chunk marks the whole read.
            if (!parsed.firstHand)
                allFirstHand = false;
            fetchNextChunk();
        });
}

// One failed range ends the whole read. What was gathered and the cache key go with it, so the
// next RUN starts again from the first range.
void WindTunnelWindow::onChunkFailed()
{
    if (state != 1)
        return;
    chunks.clear();
    pendingBars.clear();
    cacheKey.clear();
    failRun(translate(QString::fromLatin1(kWindTunnelReadFailed)).arg(fetcher->lastStatus()));
}

void WindTunnelWindow::assembleBars()
{
    // Sorting and filtering a lookback's bars runs on a worker too.
    auto rows = std::make_shared<std::vector<RecordedBar>>(std::exchange(pendingBars, {}));
    const uint64_t fetch = fetchGeneration;
    runOnPool(
        this,
        [rows] {
            AssembledWindTunnelBars assembled;
            assembled.bars = assembleRecordedBars(*rows, assembled.leftOut);
            return assembled;
        },
        [this, fetch](AssembledWindTunnelBars assembled) {
            if (state == 1 && fetch == fetchGeneration)
                takeAssembledBars(std::move(assembled.bars), assembled.leftOut);
        });
}

void WindTunnelWindow::takeAssembledBars(std::vector<studies::Bar> kept, qint64 leftOut)
{
    barsLeftOut = leftOut;
    // Counted before the move below empties the vector.
    const auto count = qint64(kept.size());
    bars = std::make_shared<const std::vector<studies::Bar>>(std::move(kept));
    fetchedAtMs = nowMs();
    if (count >= kMinimumBars) {
        startCompute();
        return;
    }
    // Too short a series is not offered for reuse, so another RUN reads it again.
    cacheKey.clear();
    failRun(translate(QString::fromLatin1(kWindTunnelTooFewBars)).arg(QString::number(count), symbol, timeframe));
}

// Copies everything the run needs into a job, so the worker does not touch a widget or member of
// the window. Bars are shared as const and stay alive even if a later read resets the member.
void WindTunnelWindow::startCompute()
{
    const StudyContext context = currentStudyContext();
    if (windTunnelStudyIndex(context, studyKey) < 0 || !bars || bars->empty()) {
        failRun(translate(QString::fromLatin1(kWindTunnelStudyGone)));
        return;
    }
    studies::WindTunnelJob job;
    job.specs = context.specs;
    job.studyId = studyKey;
    const int code = std::max(0, conditionBox->currentIndex());
    job.line = std::max(0, lineBox->currentIndex());
    job.secondLine = code == 2 || code == 3 ? std::max(0, secondLineBox->currentIndex()) : -1;
    job.tickSize = context.tickSize;
    job.rollHour = context.sessionRollHourUtc;
    job.barSeconds = barSeconds;
    job.condition = {studies::FiringKind(code), thresholdSpin->value()};
    job.isLong = directionBox->currentIndex() != 1;
    job.bars = bars;
    job.studyOnRealBars = context.useSecondaryPrices;

    // Freezes what the report says about this run; later changes to the controls or chart must not
    // relabel its result.
    runStudyName = studyName;
    runSetupText = setupText();
    runSymbol = symbol;
    runTimeframe = timeframe;
    runBarSeconds = barSeconds;
    runFirstHand = allFirstHand;
    runBarsLeftOut = barsLeftOut;

    state = 2;
    message.clear();
    chunksDone->store(0);
    chunksTotal->store(0);
    cancelFlag->store(true);
    cancelFlag = std::make_shared<std::atomic<bool>>(false);
    job.cancel = cancelFlag;
    job.progressDone = chunksDone;
    job.progressTotal = chunksTotal;
    runButton->setEnabled(false);
    progressTimer->start();
    repaint();
    // takeResult accepts a result with this number and no other.
    const uint64_t runGeneration = ++generation;

    const QString platform = QGuiApplication::platformName();
    // Without a real display the job runs inside this call, so the outcome is ready on return and
    // no event loop is needed.
    if (platform.compare(QLatin1String("offscreen"), Qt::CaseInsensitive) == 0 ||
        platform.compare(QLatin1String("minimal"), Qt::CaseInsensitive) == 0) {
        std::shared_ptr<Outcome> result;
        try {
            result = runWindTunnelJob(job);
        } catch (...) {
            result.reset();
        }
        takeResult(runGeneration, std::move(result));
        return;
    }
    QPointer<WindTunnelWindow> self(this);
    QThreadPool::globalInstance()->start([self, runGeneration, job] {
        std::shared_ptr<Outcome> result;
        try {
            result = runWindTunnelJob(job);
        } catch (...) {
            result.reset();
        }
        // Posted to qApp because the window may be gone by now. The QPointer is tested on the main
        // thread, where the window lives, so it cannot vanish between test and call.
        QMetaObject::invokeMethod(
            qApp,
            [self, runGeneration, result] {
                if (self)
                    self->takeResult(runGeneration, result);
            },
            Qt::QueuedConnection);
    });
}

void WindTunnelWindow::takeResult(uint64_t runGeneration, std::shared_ptr<Outcome> result)
{
    // Comes before anything else: the button and timer now belong to a newer run, or to none.
    if (runGeneration != generation)
        return;
    runButton->setEnabled(true);
    progressTimer->stop();
    if (!result) {
        failRun(translate(QString::fromLatin1(kWindTunnelRunFailed)));
        return;
    }
    if (!result->error.empty()) {
        failRun(translate(QString::fromStdString(result->error)));
        return;
    }
    outcome = std::move(result);
    state = 3;
    repaint();
}

// Shows a ready outcome without a run. The setup and controls must be filled first, since the run
// texts are copied from them here.
void WindTunnelWindow::showOutcomeForTest(std::shared_ptr<const Outcome> result, int seconds)
{
    outcome = std::move(result);
    state = 3;
    runStudyName = studyName;
    runSetupText = setupText();
    runSymbol = symbol;
    runTimeframe = timeframe;
    runBarSeconds = seconds;
    repaint();
}

// Computes the outcome from the job alone, so it can run on any thread. job.bars and the cancel
// and progress pointers must be set.
std::shared_ptr<WindTunnelWindow::Outcome> runWindTunnelJob(const studies::WindTunnelJob& job)
{
    auto out = std::make_shared<WindTunnelWindow::Outcome>();
    const std::vector<studies::Bar>& real = *job.bars;
    std::vector<studies::Bar> converted;
    // The study may run on Heikin-Ashi bars, but moves are measured on real ones, as averaged
    // prices were not traded: 100, 110, 95, 107 gives a close of 103, not 107. Firing indices
    // found in studyBars are applied to real, so both must line up bar for bar.
    if (!job.studyOnRealBars)
        converted = studies::toHeikinAshi(real);
    const std::vector<studies::Bar>& studyBars = job.studyOnRealBars ? real : converted;
    const studies::WindTunnelSeries series =
        studies::windTunnelComputeSeries(job, studyBars, job.cancel.get(), [&job](int32_t done, int32_t total) {
            job.progressDone->store(done);
            job.progressTotal->store(total);
        });
    out->lineNames = series.lineNames;
    if (!series.message.empty()) {
        out->error = series.message;
        return out;
    }
    // The same lead goes to the search and the measurement, so firings and the all-bar comparison
    // start at the same bar.
    const int64_t lead = studies::windTunnelLead(int64_t(studyBars.size()));
    const std::vector<uint64_t> firings = studies::windTunnelFindFirings(series, studyBars, job.condition, lead);
    const studies::WindTunnelOutcomes measured =
        studies::windTunnelMeasureOutcomes(real, firings, job.isLong, job.barSeconds, lead);
    out->firstScored = measured.firstTested;
    out->scoredBars = measured.barsTested;
    out->splitBars = measured.splitBars;
    out->firings.reserve(measured.rows.size());
    for (const studies::FiringRow& row : measured.rows)
        out->firings.push_back({row.barIndex, row.closeTime, row.close, row.move5, row.move15, row.move60});
    out->firingStats = measured.firings;
    out->allBarStats = measured.allBars;
    out->hourCount = measured.hourCount;
    out->hourMean = measured.hourMean15;
    out->curve = measured.curve15;
    const auto [sampled, changed] =
        studies::windTunnelRepaintCheck(job, studyBars, series, firings, 20, job.cancel.get());
    out->lookAheadSampled = sampled;
    out->lookAheadChanged = changed;
    if (!real.empty()) {
        // Held to the last bar in case the lead reaches past the end.
        out->scoredFrom = real[std::min<size_t>(size_t(lead), real.size() - 1)].time;
        // Adds one bar length to reach the last bar's end: 999,600 with 300-second bars gives
        // 999,900.
        out->scoredTo = real.back().time + job.barSeconds;
    }
    return out;
}

// rowRects and rowFirings run in parallel, entry i of one belonging to entry i of the other.
// replayFiring checks the index again, so a rectangle without an outcome starts nothing.
void WindTunnelWindow::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    for (size_t i = 0; i < rowRects.size(); ++i) {
        if (rowRects[i].contains(at)) {
            replayFiring(rowFirings[i]);
            return;
        }
    }
    PerfPanel::mousePressEvent(event);
}

void WindTunnelWindow::wheelEvent(QWheelEvent* event)
{
    if (!outcome) {
        // With no report to scroll, the wheel is passed on to the parent.
        event->ignore();
        return;
    }
    scrollRows = event->angleDelta().y() < 0 ? scrollRows + 3 : std::max(0, scrollRows - 3);
    repaint();
    event->accept();
}

QString lookbackWeeksText(int weeks)
{
    return translateCount(QStringLiteral("%1 week"), QStringLiteral("%1 weeks"), weeks);
}

} // namespace veltrane
