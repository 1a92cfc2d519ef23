#include "panels/duzatools/BacktestResultBus.h"
#include "panels/duzatools/BacktestWindow.h"
#include "ui/Translate.h"

#include "BackendStandin.h"
#include "IsolatedHomeFixture.h"
#include "services/BackendAddress.h"
#include "panels/framework/tests/FrameworkTestSupport.h"
#include "StandinPanelFixture.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QThread>

#include <QScopeGuard>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace veltrane {
namespace {

using testing_support::ScopedEnv;

class BacktestWindowTest : public testing_support::StandinPanelFixture {
protected:
    void SetUp() override
    {
        StandinPanelFixture::SetUp();
        // A fatal failure in the base SetUp returns from that function alone. Without this check
        // the code below would go on with a backend that may not be there.
        if (HasFatalFailure())
            return;
        // Comes before any run, since a run without a session token is refused before a request is
        // sent.
        signInWithStandinToken();
        window = std::make_unique<BacktestWindow>();
        window->resize(900, 700);
        window->show();
        // The bus outlives the window and the case, so what an earlier case left on it is
        // discarded here.
        BacktestResultBus::instance().publishFailure(QString());
    }

    void TearDown() override
    {
        // The window goes before the base class takes down what it talks to.
        window.reset();
        StandinPanelFixture::TearDown();
    }

    // Returns the first child of the type, or null when there is none. The text filter works for
    // types that have text(); for others, such as a table or an editor, the requires check leaves
    // it out and the argument has no effect.
    template <class T>
    T* child(const QString& text = {}) const
    {
        for (T* widget : window->findChildren<T*>()) {
            if constexpr (requires { widget->text(); }) {
                if (!text.isEmpty() && widget->text() != text)
                    continue;
            }
            return widget;
        }
        return nullptr;
    }
    QPushButton* button(const char* text) const { return child<QPushButton>(QString::fromUtf8(text)); }
    // Found by position: 0 is the strategy, 1 the symbol and 2 the timeframe. A new combo box
    // created ahead of these would shift the numbers in every case.
    QComboBox* combo(int index) const { return window->findChildren<QComboBox*>().at(index); }
    // Also by position: 0 and 1 are the ends of the slow-length range, 2 the number of steps and 3
    // the number of folds.
    QSpinBox* spin(int index) const { return window->findChildren<QSpinBox*>().at(index); }
    QTableWidget* table() const { return child<QTableWidget>(); }
    QPlainTextEdit* editor() const { return child<QPlainTextEdit>(); }
    // A cell without an item reads as empty, so a wrong row fails as a text mismatch and not as a
    // crash.
    QString cell(int row, int column) const
    {
        const QTableWidgetItem* item = table()->item(row, column);
        return item ? item->text() : QString();
    }

    // Queues one answer for one request to the run address. A sweep or walk-forward needs one call
    // per request, in the order it sends them.
    void queueJson(const QByteArray& body, int status = 200)
    {
        standin::HttpReply reply;
        reply.status = status;
        reply.headers.emplaceBack("Content-Type", "application/json");
        reply.body = body;
        backend->queueReply(QStringLiteral("/api/backtest/run"), reply);
    }
    // A running total for the case. Tests that start several runs note the count first and compare
    // against it.
    qsizetype runRequests() const { return backend->recorder().requests(QStringLiteral("/api/backtest/run")).size(); }
    QJsonObject sentBody(qsizetype index) const
    {
        return QJsonDocument::fromJson(backend->recorder().requests(QStringLiteral("/api/backtest/run")).at(index).body)
            .object();
    }

    // Starts a run and returns true once the bus has announced its end, false after 30 seconds.
    // The spy exists before onRun() because a refusal is published during that call; wait() sees
    // only later signals, so the count is checked first.
    bool runAndWait()
    {
        QSignalSpy changed(&BacktestResultBus::instance(), &BacktestResultBus::resultChanged);
        window->onRun();
        return changed.count() > 0 || changed.wait(30000);
    }

    std::unique_ptr<BacktestWindow> window;
};

TEST_F(BacktestWindowTest, TemplateChoiceWritesTheScriptAndThePeriodsSent)
{
    struct Case {
        const char* strategy;
        int fast;
        int slow;
    };
    for (const Case& c : {Case{"SMA 10/30 Crossover", 10, 30}, Case{"SMA 20/50 Crossover", 20, 50}}) {
        SCOPED_TRACE(c.strategy);
        combo(0)->setCurrentText(QString::fromUtf8(c.strategy));
        combo(1)->setCurrentText(QStringLiteral("NQ"));
        // The opening line names strategy, symbol and timeframe, so choosing the symbol must also
        // have rewritten the script.
        EXPECT_TRUE(editor()->toPlainText().startsWith(QStringLiteral("// %1 on NQ (15m bars).\n").arg(c.strategy)));
        EXPECT_TRUE(editor()->toPlainText().endsWith(QStringLiteral("\"limit_at_close\")\n")));
        const qsizetype before = runRequests();
        ASSERT_TRUE(runAndWait());
        ASSERT_EQ(runRequests(), before + 1);
        // Index `before` is the request just sent, as the indexes start at 0.
        const QJsonObject body = sentBody(before);
        EXPECT_EQ(body.value("params").toObject().value("fast_len").toInt(), c.fast);
        EXPECT_EQ(body.value("params").toObject().value("slow_len").toInt(), c.slow);
        EXPECT_EQ(body.value("symbol").toString(), QStringLiteral("NQ"));
        EXPECT_EQ(body.value("timeframe").toString(), QStringLiteral("15m"));
        EXPECT_EQ(body.value("fill_model").toString(), QStringLiteral("next_open"));
        // The source sent is the editor's text itself, so what the user reads is what runs.
        EXPECT_EQ(body.value("source").toString(), editor()->toPlainText());
    }
    // Changing the timeframe discards edits.
    editor()->setPlainText(QStringLiteral("edited"));
    // The strategy and symbol are still those of the last loop pass, hence 20/50 on NQ.
    combo(2)->setCurrentText(QStringLiteral("1h"));
    EXPECT_TRUE(editor()->toPlainText().startsWith(QStringLiteral("// SMA 20/50 Crossover on NQ (1h bars).")));
}

TEST_F(BacktestWindowTest, ARunOnTheStandInShowsMetricsCurveAndPublishesTheResult)
{
    QSignalSpy started(&BacktestResultBus::instance(), &BacktestResultBus::runStarted);
    ASSERT_TRUE(runAndWait());
    EXPECT_EQ(started.count(), 1);
    const BacktestResultBus& bus = BacktestResultBus::instance();
    ASSERT_TRUE(bus.hasResult) << bus.error.toStdString();
    EXPECT_FALSE(bus.running);
    EXPECT_EQ(bus.result.symbol, QStringLiteral("ES"));
    EXPECT_EQ(bus.result.timeframe, QStringLiteral("15m"));
    // The window draws the very curve it published, so the two cannot drift apart.
    EXPECT_EQ(bus.result.equity, window->curve);
    ASSERT_FALSE(window->curve.empty());
    EXPECT_TRUE(window->statusText().startsWith(QStringLiteral("Done \u2014 %1 trades").arg(bus.result.tradeCount)));
    EXPECT_EQ(cell(1, 0), QStringLiteral("# Trades"));
    EXPECT_EQ(cell(1, 1), QString::number(bus.result.tradeCount));
    EXPECT_TRUE(button("Run")->isEnabled());

    // The curve is drawn in its sign's colour somewhere in the plot.
    const QImage& chart = window->chartImage();
    ASSERT_FALSE(chart.isNull());
    // A curve that ends at zero or above is blue, one that ends below is red.
    const QColor stroke = window->curve.back() >= 0 ? QColor(0x3b, 0x82, 0xf6) : QColor(0xef, 0x44, 0x44);
    // Counts exact colour matches. Smoothed edges blend with the background and are not counted,
    // so the test asks for more than 20 pixels and not for a full line.
    int strokePixels = 0;
    for (int y = 0; y < chart.height(); ++y)
        for (int x = 0; x < chart.width(); ++x)
            strokePixels += chart.pixelColor(x, y) == stroke ? 1 : 0;
    EXPECT_GT(strokePixels, 20);

    // Clear keeps the bus's result.
    window->onClear();
    // Clearing empties this window's status, curve and table, while other readers of the bus keep
    // the last result.
    EXPECT_EQ(window->statusText(), QStringLiteral("Ready"));
    EXPECT_TRUE(window->curve.empty());
    EXPECT_EQ(cell(0, 1), QStringLiteral("$0.00"));
    EXPECT_TRUE(bus.hasResult);
}

TEST_F(BacktestWindowTest, RefusalsAndFailuresReachTheStatusAndTheBus)
{
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        const char* expected;
    };
    // An error text from the runner wins over the general message, as "runner busy" shows, but
    // "detail" is not used. A 200 answer that carries errors is still a failure; its first message
    // is shown, and an entry without one reads "see script".
    const Case cases[] = {
        {"forbidden without error", 403, R"({"detail":"x"})", "Backtest failed (HTTP 403)."},
        {"unauthorised without error", 401, "", "Backtest failed (HTTP 401)."},
        {"bad gateway", 502, "", "Backtest runner unavailable \u2014 try again shortly."},
        {"unavailable with error", 503, R"({"error":"runner busy"})", "runner busy"},
        {"script error", 200, R"({"errors":[{"message":"line 3: bad"},{"message":"later"}]})",
         "Strategy error: line 3: bad"},
        {"script error without message", 200, R"({"errors":[{}]})", "Strategy error: see script"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        queueJson(c.body, c.status);
        ASSERT_TRUE(runAndWait());
        EXPECT_EQ(window->statusText(), QString::fromUtf8(c.expected));
        EXPECT_EQ(BacktestResultBus::instance().error, QString::fromUtf8(c.expected));
        EXPECT_FALSE(BacktestResultBus::instance().hasResult);
        EXPECT_TRUE(window->curve.empty());
        // The button must be usable again after a failure, or the user could not try once more.
        EXPECT_TRUE(button("Run")->isEnabled());
    }

    // Spaces and line breaks alone count as no strategy.
    editor()->setPlainText(QStringLiteral("  \n \n"));
    const qsizetype before = runRequests();
    QSignalSpy changed(&BacktestResultBus::instance(), &BacktestResultBus::resultChanged);
    window->onRun();
    // Counted right after onRun() with no wait, so the refusal is published within the call and no
    // request goes out.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(window->statusText(), QStringLiteral("Write a strategy first."));
    EXPECT_EQ(runRequests(), before);
}

// A failed run says why in the language shown, on the status line and on the bus.
TEST_F(BacktestWindowTest, FailuresReadInTheLanguageShown)
{
    // The language is shared by the whole process. The guard puts English back even when an ASSERT
    // leaves the test early, as later cases compare English texts.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    struct Case {
        const char* code;
        const char* forbidden;
        const char* unavailable;
        const char* scriptError;
        const char* noMessage;
    };
    const Case cases[] = {
        {"de", "Backtest fehlgeschlagen (HTTP 403).", "Backtest-Dienst nicht verfügbar — gleich erneut versuchen.",
         "Strategiefehler: line 3: bad", "Strategiefehler: siehe Skript"},
        {"ja", "バックテスト失敗（HTTP 403）。", "バックテスト実行環境を利用できません — 少し待ってから再試行してください。",
         "ストラテジーエラー: line 3: bad", "ストラテジーエラー: スクリプトを確認"},
        {"ar", "فشل الاختبار الرجعي (HTTP 403).", "خدمة الاختبار الرجعي غير متاحة — أعد المحاولة بعد قليل.",
         "خطأ في الاستراتيجية: line 3: bad", "خطأ في الاستراتيجية: راجع النص البرمجي"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        const std::pair<QByteArray, int> answers[] = {{R"({"detail":"x"})", 403},
                                                      {"", 502},
                                                      {R"({"errors":[{"message":"line 3: bad"}]})", 200},
                                                      {R"({"errors":[{}]})", 200}};
        const char* expected[] = {c.forbidden, c.unavailable, c.scriptError, c.noMessage};
        for (int i = 0; i < 4; ++i) {
            queueJson(answers[i].first, answers[i].second);
            ASSERT_TRUE(runAndWait());
            EXPECT_EQ(window->statusText(), QString::fromUtf8(expected[i]));
            EXPECT_EQ(BacktestResultBus::instance().error, QString::fromUtf8(expected[i]));
        }
    }
}

TEST_F(BacktestWindowTest, MetricsAreWrittenWithTheirSignsAndColours)
{
    // The net figure is 99750 - 100000 = -250, shown with the sign after the dollar sign and in
    // red.
    queueJson(R"({"summary":{"initial_equity":100000,"final_equity":99750,"win_rate":0.5,"total_return_pct":-0.26,
                  "expectancy":-12.5,"max_drawdown_pct":-3.5,"n_trades":4},"equity_curve":{"values":[100000,99750]}})");
    ASSERT_TRUE(runAndWait());
    EXPECT_EQ(cell(0, 1), QStringLiteral("$-250.00"));
    EXPECT_EQ(table()->item(0, 1)->foreground().color(), QColor(0xef, 0x44, 0x44));
    EXPECT_EQ(cell(2, 1), QStringLiteral("50.0%"));
    // The table shows the drawdown as a loss with its minus, while the bus below holds the same
    // figure as a positive 3.5.
    EXPECT_EQ(cell(3, 1), QStringLiteral("-3.50%"));
    EXPECT_EQ(cell(7, 1), QStringLiteral("-12.500"));
    // The status rounds the return to one decimal, so -0.26 reads -0.3%.
    EXPECT_EQ(window->statusText(), QStringLiteral("Done \u2014 4 trades, -0.3% return. Real run on recorded data."));
    EXPECT_DOUBLE_EQ(BacktestResultBus::instance().result.maxDrawdownPct, 3.5);
}

TEST_F(BacktestWindowTest, TheTokenNeverTravelsToAPlainRemoteAddress)
{
    // A remote address over plain http. The session token would cross the network readable, so the
    // window has to refuse before it starts anything.
    pointTerminalAt(QStringLiteral("http://backtest.example.com"));
    QSignalSpy started(&BacktestResultBus::instance(), &BacktestResultBus::runStarted);
    window->onRun();
    EXPECT_EQ(started.count(), 0);
    // Read straight after the call: a refused run must not leave the window marked busy, which
    // would block the next one.
    EXPECT_FALSE(window->runBusy);
    EXPECT_TRUE(window->statusText().contains(QStringLiteral("https")));
    EXPECT_EQ(BacktestResultBus::instance().error, window->statusText());
    // Sweep and walk-forward send the token too, so the same refusal is checked on both.
    window->onSweep();
    EXPECT_FALSE(window->sweepBusy);
    window->onWalkForward();
    EXPECT_FALSE(window->walkForwardBusy);
}

TEST_F(BacktestWindowTest, SignedOutRunIsRefused)
{
    // An empty token stands for being signed out.
    setSessionTokenSource([] { return QString(); });
    window->onRun();
    EXPECT_EQ(window->statusText(), QStringLiteral("Sign in to run backtests."));
    EXPECT_EQ(runRequests(), 0);
}

TEST(BacktestSweepValues, RangeIsOrderFreeAndDropsRepeats)
{
    struct Case {
        int start;
        int end;
        int steps;
        std::vector<int> values;
    };
    // Ten steps from 20 to 200 lie (200 - 20) / 9 = 20 apart, in either order of the ends. From 2
    // to 5 the ten steps are a third apart and round to repeats, which leaves four values. Equal
    // ends leave one.
    const Case cases[] = {
        {200, 20, 10, {20, 40, 60, 80, 100, 120, 140, 160, 180, 200}},
        {20, 200, 10, {20, 40, 60, 80, 100, 120, 140, 160, 180, 200}},
        {2, 5, 10, {2, 3, 4, 5}},
        {30, 30, 5, {30}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sweepValuesFor(c.start, c.end, c.steps), c.values) << c.start << ".." << c.end;
}

TEST(BacktestWalkForward, BoundariesSplitTheRangeAndShortRangesAreRefused)
{
    // Four folds need five boundaries. The range is 30 days, so they fall at 0, 7.5, 15, 22.5 and
    // 30 days, cut down to whole days: 22.5 gives January 23.
    const std::vector<QDate> bounds = walkForwardBoundaries(QDate(2024, 1, 1), QDate(2024, 1, 31), 4);
    EXPECT_EQ(bounds, (std::vector<QDate>{QDate(2024, 1, 1), QDate(2024, 1, 8), QDate(2024, 1, 16),
                                          QDate(2024, 1, 23), QDate(2024, 1, 31)}));
    // Seven days in four folds would leave less than two days each, and a range that runs
    // backwards has no folds. Both give an empty list.
    EXPECT_TRUE(walkForwardBoundaries(QDate(2024, 1, 1), QDate(2024, 1, 8), 4).empty());
    EXPECT_TRUE(walkForwardBoundaries(QDate(2024, 1, 31), QDate(2024, 1, 1), 2).empty());
}

TEST_F(BacktestWindowTest, SweepRanksSlowLengthsOnTheStandIn)
{
    // Above the template's fast length of 20: the runner refuses a slow length not above it.
    spin(0)->setValue(30);
    spin(1)->setValue(130);
    // Three steps from 30 to 130 make 30, 80 and 130, so three requests are expected.
    spin(2)->setValue(3);
    QSignalSpy changed(&BacktestResultBus::instance(), &BacktestResultBus::resultChanged);
    window->onSweep();
    // The flag is set within onSweep(). If it were not, the wait below would end at once with
    // nothing done.
    ASSERT_TRUE(window->sweepBusy);
    EXPECT_FALSE(button("Run")->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->sweepBusy; }, 60000));
    // A sweep leaves the bus alone, so its many trial runs do not replace the result other panels
    // show.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(runRequests(), 3);
    ASSERT_EQ(window->sweepRows.size(), 3u);
    EXPECT_EQ(table()->columnCount(), 6);
    EXPECT_EQ(table()->horizontalHeaderItem(0)->text(), QStringLiteral("Slow period"));
    int best = 0;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(window->sweepRows[size_t(i)].ok) << window->sweepRows[size_t(i)].error.toStdString();
        // The strict comparison keeps the first of equal returns, which is the window's own rule
        // for ties.
        if (window->sweepRows[size_t(i)].totalReturnPct > window->sweepRows[size_t(best)].totalReturnPct)
            best = i;
    }
    EXPECT_TRUE(table()->item(best, 0)->font().bold()) << best << " " << window->statusText().toStdString();
    EXPECT_EQ(window->curve, window->sweepRows[size_t(best)].equity);
    EXPECT_TRUE(window->statusText().startsWith(
        QStringLiteral("Sweep done: best slow=%1 ").arg(window->sweepRows[size_t(best)].slow)));
    // The third request carries the last value, so the values go out from low to high.
    EXPECT_EQ(sentBody(2).value("params").toObject().value("slow_len").toInt(), 130);
}

TEST_F(BacktestWindowTest, SweepTiesGoToTheFirstAndFailuresAreKept)
{
    spin(0)->setValue(20);
    spin(1)->setValue(40);
    spin(2)->setValue(3);
    // The values are 20, 30 and 40. The first and last tie at 5% and the middle one fails, so the
    // first row must be bold and the failed row must keep its place with its error text.
    queueJson(R"({"summary":{"total_return_pct":5}})");
    queueJson(R"({"error":"not enough bars"})", 500);
    queueJson(R"({"summary":{"total_return_pct":5}})");
    window->onSweep();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->sweepBusy; }, 30000));
    EXPECT_TRUE(table()->item(0, 0)->font().bold());
    EXPECT_FALSE(table()->item(2, 0)->font().bold());
    EXPECT_EQ(cell(1, 1), QStringLiteral("not enough bars"));
    EXPECT_TRUE(window->statusText().contains(QStringLiteral("(2 of 3 values ran)")));

    // A sweep varies slow_len, so a script that never names it would give the same run each time
    // and is refused.
    editor()->setPlainText(QStringLiteral("no slow length here"));
    window->onSweep();
    EXPECT_TRUE(window->statusText().startsWith(QStringLiteral("The strategy must reference 'slow_len'")));
    spin(0)->setValue(30);
    spin(1)->setValue(30);
    // Choosing a template writes a script that names slow_len again, which leaves the range as the
    // reason to refuse: 30 to 30 is a single value.
    combo(0)->setCurrentIndex(1);
    window->onSweep();
    EXPECT_EQ(window->statusText(),
              QStringLiteral("Set a valid slow-period range (from below to, 2+ steps) to sweep."));
}

TEST_F(BacktestWindowTest, WalkForwardCompoundsOutOfSampleFoldsAndSkipsFoldsWithoutAWinner)
{
    // Three folds make two fold pairs; two candidates each.
    spin(0)->setValue(20);
    spin(1)->setValue(40);
    spin(2)->setValue(2);
    spin(3)->setValue(3);
    // Builds an answer whose curve agrees with its return on 100000: ret(10) ends at 110000 and
    // ret(-10) at 90000.
    const auto ret = [](double r) {
        return QStringLiteral(R"({"summary":{"total_return_pct":%1,"n_trades":2},"equity_curve":{"values":[100000,%2]}})")
            .arg(r)
            .arg(100000 + r * 1000)
            .toUtf8();
    };
    // Each pair of folds takes three answers: the candidates 20 and 40 on the earlier fold, then
    // the winner on the next. The first pair gives 1% and 2%, so 40 wins and makes 10%. The second
    // gives 3% and 1%, so 20 wins and loses 10%.
    queueJson(ret(1));
    queueJson(ret(2));
    queueJson(ret(10));
    queueJson(ret(3));
    queueJson(ret(1));
    queueJson(ret(-10));
    window->onWalkForward();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->walkForwardBusy; }, 30000));
    ASSERT_EQ(window->wfFolds.size(), 2u);
    EXPECT_EQ(window->wfFolds[0].bestSlow, 40);
    EXPECT_EQ(window->wfFolds[1].bestSlow, 20);
    EXPECT_EQ(sentBody(2).value("params").toObject().value("slow_len").toInt(), 40);
    // The third request is the first out-of-sample run: it uses the winner's length and starts
    // where the unseen fold starts.
    EXPECT_EQ(sentBody(2).value("start").toString(), window->wfFolds[0].oosStart.toString(Qt::ISODate));
    // Out-of-sample returns compound: 1.10 × 0.90 = 0.99, or -1.00%, where a plain sum would give
    // 0. The in-sample winners average (2 + 3) / 2 = 2.50%.
    EXPECT_TRUE(window->statusText().startsWith(
        QStringLiteral("Walk-forward done: -1.00% total OUT-OF-SAMPLE across 2 folds (in-sample winners averaged 2.50%).")));
    // The second fold's curve starts where the first ended.
    EXPECT_EQ(window->curve, (std::vector<double>{0, 10000, 10000, 0}));

    const qsizetype before = runRequests();
    // Two folds make a single pair. Both candidates fail, one by status and one by script error,
    // so no winner exists and the out-of-sample request is not sent: two requests, not three.
    spin(3)->setValue(2);
    queueJson(R"({"error":"down"})", 500);
    queueJson(R"({"errors":[{}]})");
    window->onWalkForward();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->walkForwardBusy; }, 30000));
    EXPECT_EQ(runRequests(), before + 2);
    EXPECT_EQ(cell(0, 2), QStringLiteral("\u2014"));
    // The fold keeps its row, with a dash for the winner and the reason in the last column.
    EXPECT_EQ(cell(0, 5), QStringLiteral("in-sample: no candidate ran"));
    EXPECT_TRUE(window->statusText().startsWith(QStringLiteral("Walk-forward: no out-of-sample fold completed")));
}

TEST_F(BacktestWindowTest, EveryAnswerIsParsedOffTheGuiThread)
{
    struct Case {
        const char* name;
        // Start and busy are kept as functions so that one loop can drive all three kinds of run.
        std::function<void()> start;
        std::function<bool()> busy;
    };
    spin(0)->setValue(30);
    spin(1)->setValue(130);
    spin(2)->setValue(2);
    spin(3)->setValue(2);
    const Case cases[] = {
        {"run", [this] { window->onRun(); }, [this] { return window->runBusy; }},
        {"sweep", [this] { window->onSweep(); }, [this] { return window->sweepBusy; }},
        {"walk-forward", [this] { window->onWalkForward(); }, [this] { return window->walkForwardBusy; }},
    };
    // Atomic because the observer counts on whichever thread parses, while the test reads on the
    // GUI thread.
    std::atomic<int> parses{0};
    std::atomic<int> guiParses{0};
    QThread* const gui = QThread::currentThread();
    // The observer refers to local variables, so parsing has to be over before the test returns;
    // waiting for the busy flag in each pass sees to that.
    window->setAnswerParseObserver([&] {
        ++parses;
        if (QThread::currentThread() == gui)
            ++guiParses;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        parses = 0;
        guiParses = 0;
        const qsizetype before = runRequests();
        c.start();
        // Confirms that work is under way, or the wait on the next line would pass without testing
        // anything.
        ASSERT_TRUE(c.busy());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !c.busy(); }, 60000));
        EXPECT_GT(runRequests(), before);
        // The count matches requests, not runs: a sweep of two values parses two answers.
        EXPECT_EQ(parses.load(), runRequests() - before) << "each answer parsed once";
        EXPECT_EQ(guiParses.load(), 0);
        EXPECT_TRUE(button("Run")->isEnabled());
    }
    // The result of the first case is still on the bus after the sweep and the walk-forward, and
    // each of those left its own rows in the window.
    ASSERT_TRUE(BacktestResultBus::instance().hasResult) << BacktestResultBus::instance().error.toStdString();
    EXPECT_FALSE(window->sweepRows.empty());
    EXPECT_FALSE(window->wfFolds.empty());
}

} // namespace
} // namespace veltrane
