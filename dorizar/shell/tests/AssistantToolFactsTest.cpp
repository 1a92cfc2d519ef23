// The assistant's fact tools as the shell runs them: the panel each opens and the facts of
// the gamma caches, the calendar countdowns, the positions table and the engine's bars.
#include "shell/MainShellWindow.h"
#include "shell/ShellGammaState.h"
#include "shell/ShellPanelState.h"
#include "shell/ShellTradeDockState.h"

#include "engine/EngineHandle.h"
#include "journal/TradeStore.h"
#include "marketdata/SymbolBus.h"
#include "shell/ShellContextState.h"
#include "ui/Fnv1a64.h"
#include "zorevav/PositionsModel.h"
#include "zorevav/PositionsWindow.h"

#include "ChildTestProcess.h"
#include "ShellTestSupport.h"
#include "voice/LlmEngine.h"
#include "voice/VoiceAssistant.h"

#include <DockWidget.h>

#include <QDateTime>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// In seconds, like the bar times: 20718 times 86400. A bar at kDay - 60 therefore belongs to the
// previous UTC day, which gives the quote test its previous close.
constexpr int64_t kDay = 1'790'035'200;  // a UTC midnight

// Daylight time is in force on this date, so newYorkMs(10, 0) is 14:00 UTC. The named zone keeps
// the result independent of the machine's own time zone.
int64_t newYorkMs(int hour, int minute)
{
    // Wednesday 2026-03-11.
    return QDateTime(QDate(2026, 3, 11), QTime(hour, minute), QTimeZone("America/New_York")).toMSecsSinceEpoch();
}

class AssistantToolFactsTest : public testing_support::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        shell = std::make_unique<MainShellWindow>(&engine, nullptr, nullptr, true);
        // The clock reads nowMs at each call, not a copy, so a test moves the shell's time by
        // assigning the member. The lambda holds this and must not be called once the fixture is
        // gone.
        shell->contextState->contextClock = [this] { return nowMs; };
    }
    void TearDown() override
    {
        shell.reset();
        ShellFixture::TearDown();
    }

    // A key with no dock yields null from the lookup, so never opened and opened then closed both
    // read as not shown.
    bool dockShown(const char* key) const
    {
        const ads::CDockWidget* dock = shell->panelState->singletonDocks.value(QLatin1String(key));
        return dock && !dock->isClosed();
    }
    // Returns the runner's reply as text: key=value lines, a plain sentence, or text that starts
    // with a __VELTRANE_ marker.
    QString run(const char* tool, const char* symbol, const char* metric = "")
    {
        return shell->runAssistantTool(QLatin1String(tool), QLatin1String(symbol), QLatin1String(metric));
    }

    int64_t nowMs = newYorkMs(10, 0);
    EngineHandle engine;
    std::unique_ptr<MainShellWindow> shell;
};

TEST_F(AssistantToolFactsTest, GammaReadAnswersFromTheRootsCachesAndOpensTheGammaPanel)
{
    // The caches are keyed by the root ES, while the question below names mesz5: the lower-case
    // micro contract has to find the ES entries yet keep its own name in the symbol line.
    shell->gammaState->gexLevelCache.insert(QStringLiteral("ES"), {{6320.0, QStringLiteral("CW"), DorizarGexLevel::CallWall},
                                                       {6250.0, QStringLiteral("PW"), DorizarGexLevel::PutWall},
                                                       {6280.0, QStringLiteral("ZG"), DorizarGexLevel::GammaFlip}});
    ShellGammaState::GexFeedState feed;
    feed.summary.regime = QStringLiteral("positive");
    feed.summary.zeroDtePct = 34;
    feed.summary.spot = 6300.0;
    feed.summary.updatedAt = QDateTime::fromMSecsSinceEpoch(nowMs - 5 * 60000, Qt::UTC).toString(Qt::ISODateWithMs);
    shell->gammaState->gexFeedByRoot.insert(QStringLiteral("ES"), feed);
    // Starts on another symbol, so the later check for MESZ5 passes only if the tool moved the
    // bus.
    shell->symbolBus->setSymbol(QStringLiteral("NQ"));

    const QString block = run("gamma_read", "mesz5");
    // Each fragment ends in a newline so that a longer value cannot match, such as spot=6300
    // followed by more digits. The wall distance is 6320 - 6300 = 20.00.
    for (const char* line : {"symbol=MESZ5\n", "market_status=open\n", "gamma_regime=positive\n", "zero_dte_pct=34\n",
                             "data_age_minutes=5\n", "spot=6300\n", "call_wall=6320\n",
                             "call_wall_distance=20.00 points above spot\n", "put_wall=6250\n", "gamma_flip=6280\n"})
        EXPECT_TRUE(block.contains(QLatin1String(line))) << line << " in " << block.toStdString();
    EXPECT_TRUE(dockShown("gexProfile"));
    EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("MESZ5")) << "the bus follows the asked root";

    // Twenty minutes old with the cash session open: stale.
    shell->gammaState->gexFeedByRoot[QStringLiteral("ES")].summary.updatedAt =
        QDateTime::fromMSecsSinceEpoch(nowMs - 20 * 60000, Qt::UTC).toString(Qt::ISODate);
    // Levels and regime are still cached; the age alone turns the reply into a sentence. Five
    // minutes counted as fresh above, twenty does not.
    const QString stale = run("gamma_read", "ES");
    EXPECT_TRUE(stale.startsWith(QString::fromUtf8("The dealer gamma feed for ES is stale — the last update was 20 "
                                                   "minutes ago.")))
        << stale.toStdString();
    // The feed is stamped 9:40, so at 18:00 its age is 8 hours 20 minutes, the 500 expected below.
    nowMs = newYorkMs(18, 0);
    const QString closed = run("gamma_read", "ES");
    EXPECT_TRUE(closed.contains(QLatin1String("market_status=closed\ngamma_regime=positive\nzero_dte_pct=34\n"
                                              "data_age_minutes=500\n")))
        << "a closed market is never stale: " << closed.toStdString();
}

TEST_F(AssistantToolFactsTest, GammaReadAsksForASymbolOrSaysWhatItCovers)
{
    // BOOK stands for the bus symbol; with the bus cleared nothing can take its place, so the
    // reply is the marker that asks for one.
    shell->symbolBus->setSymbol(QString());
    EXPECT_EQ(run("gamma_read", "BOOK"), QStringLiteral("__VELTRANE_CLARIFY_SYMBOL__"));
    EXPECT_EQ(run("gamma_read", "xyzq"),
              QStringLiteral("No dealer gamma coverage for XYZQ — it runs on ES, NQ, their micros, SPY, and QQQ. For SPX "
                             "or NDX, ask on ES or NQ — same book, futures-scaled."));
    // Has to come before the NQH6 question, which opens the panel even though no data is loaded.
    EXPECT_FALSE(dockShown("gexProfile")) << "no coverage, no panel";
    shell->symbolBus->setSymbol(QStringLiteral("NQH6"));
    EXPECT_EQ(run("gamma_read", "book"), QStringLiteral("No dealer gamma data is loaded yet for NQH6."))
        << "the current symbol stands in for the book";
    EXPECT_TRUE(dockShown("gexProfile"));
}

TEST_F(AssistantToolFactsTest, GammaReadTakesSpotFromTheLastBarWhenTheFeedHasNone)
{
    // gexFeedByRoot gets no entry here, so spot has to be the bar's close: 23200 - 23105.25 =
    // 94.75. Bars are filed under the hash of the symbol name.
    engine.ingestBars(fnv1a64(QStringLiteral("NQ")), {EngineBar{kDay, 1, 1, 1, 23105.25, 1, 0, 0}});
    shell->gammaState->gexLevelCache.insert(QStringLiteral("NQ"), {{23200.0, QStringLiteral("CW"), DorizarGexLevel::CallWall}});
    const QString block = run("gamma_read", "NQ");
    EXPECT_TRUE(block.contains(QLatin1String("spot=23105.25\ncall_wall=23200\ncall_wall_distance=94.75 points above spot\n")))
        << block.toStdString();
}

TEST_F(AssistantToolFactsTest, CalendarReadSpeaksTodaysCountdownsAndOpensTheCalendar)
{
    // The later event stands first in the list, so the reply shows that the tool orders by time.
    // From 7:48 to 8:30 is 42 minutes.
    shell->econCountdowns = {{QStringLiteral("2026-03-11|FOMC"), QStringLiteral("the Fed decision"), newYorkMs(14, 0)},
                             {QStringLiteral("2026-03-11|CPI"), QStringLiteral("the C P I"), newYorkMs(8, 30)}};
    nowMs = newYorkMs(7, 48);
    EXPECT_EQ(run("calendar_read", "BOOK"), QStringLiteral("__VELTRANE_DIRECT_SPEAK__Next: the C P I at 8:30 am, in 42 "
                                                           "minutes. Then the Fed decision at 2:00 pm."));
    EXPECT_TRUE(dockShown("econCalendar"));
    shell->econCountdowns.clear();
    EXPECT_EQ(run("calendar_read", "BOOK"),
              QStringLiteral("__VELTRANE_DIRECT_SPEAK__Nothing high-impact on the calendar today."));
}

TEST_F(AssistantToolFactsTest, MyBookReadsThePositionsTable)
{
    // The panel is opened first because the model is reached through its window; the next
    // assertion stops the test before a null window is dereferenced.
    ASSERT_TRUE(shell->openPanelByKey(QStringLiteral("positions")));
    ASSERT_TRUE(shell->tradeDockState->positionsWindow);
    PositionsModel& model = *shell->tradeDockState->positionsWindow->model();
    ASSERT_GE(model.applyFill(QStringLiteral("ES"), QStringLiteral("BUY"), 2, 6301.25, 50.0), 0);
    ASSERT_GE(model.applyFill(QStringLiteral("NQ"), QStringLiteral("SELL"), 1, 23105.0, 20.0), 0);

    // Only the beginning is compared, since the total P and L that follows is not pinned here. A
    // sell without a prior position is spoken as short.
    const QString book = run("my_book", "BOOK");
    EXPECT_TRUE(book.startsWith(QLatin1String("__VELTRANE_DIRECT_SPEAK__You're long 2 ES from 6301.25, short 1 NQ from "
                                              "23105. Open P and L: ")))
        << book.toStdString();
    EXPECT_EQ(run("my_book", "esz5"), QStringLiteral("__VELTRANE_DIRECT_SPEAK__You're long 2 ES from 6301.25. Open P and "
                                                     "L on it: flat."))
        << "a contract names its root's row";
    EXPECT_EQ(run("my_book", "GC"), QStringLiteral("__VELTRANE_DIRECT_SPEAK__You're flat on GC."));
    EXPECT_TRUE(dockShown("positions"));
}

TEST_F(AssistantToolFactsTest, AFlatPaperBookSaysSoOrNamesAnOpenLiveTrade)
{
    // The journal outlives every test of the process: an earlier one's live trip would be open here.
    TradeStore::instance().clearTradesForTests();
    const QString flat = run("my_book", "BOOK");
    ASSERT_FALSE(flat.contains(QLatin1String("live broker position"))) << flat.toStdString();
    EXPECT_TRUE(flat.startsWith(QLatin1String("__VELTRANE_DIRECT_SPEAK__You're flat."))) << flat.toStdString();

    TradeStore& store = TradeStore::instance();
    // This goes to the journal with the LIVE tag, not to the positions model, so the paper book
    // stays flat while the reply reports the broker position.
    ASSERT_TRUE(store.recordFill(QStringLiteral("CLZ5"), QStringLiteral("BUY"), 1, 70.0, 0, QStringLiteral("assist-1"),
                                 0, QStringLiteral("LIVE"), nowMs, QString(), QStringLiteral("assist-open"), 0, QString()));
    const QString live = run("my_book", "BOOK");
    EXPECT_TRUE(live.startsWith(QString::fromUtf8("__VELTRANE_DIRECT_SPEAK__The paper book is flat — but a live broker "
                                                  "position is open")))
        << live.toStdString();
    EXPECT_TRUE(dockShown("positions"));
    // Sells the same single contract a second later under ids of its own, which closes the trip
    // and ends the live wording.
    ASSERT_TRUE(store.recordFill(QStringLiteral("CLZ5"), QStringLiteral("SELL"), 1, 70.5, 0, QStringLiteral("assist-2"),
                                 0, QStringLiteral("LIVE"), nowMs + 1000, QString(), QStringLiteral("assist-close"), 0,
                                 QString()));
    EXPECT_FALSE(run("my_book", "BOOK").contains(QLatin1String("live broker position"))) << "a closed trade is no position";
}

TEST_F(AssistantToolFactsTest, QuoteToolsAnswerWithTheMetricsOfTheLastFiveBars)
{
    // Yesterday's close 100, then today's three bars.
    engine.ingestBars(fnv1a64(QStringLiteral("SPY")), {EngineBar{kDay - 120, 99, 99, 99, 99, 10, 6, 4},
                                                        EngineBar{kDay - 60, 99, 100, 99, 100, 10, 6, 4},
                                                        EngineBar{kDay, 100, 101, 99.5, 100.5, 100, 70, 30},
                                                        EngineBar{kDay + 60, 100.5, 102, 100, 101.5, 100, 60, 40},
                                                        EngineBar{kDay + 120, 101.5, 101.6, 101, 101.5, 50, 10, 40}});
    const QString block = run("symbol_status", "spy");
    // The change is 101.5 - 100 = 1.5, or 1.50 percent. The range runs from 99.5 to 102, so the
    // last price sits at (101.5 - 99.5) / 2.5 = 80 percent. Volume is 100 + 100 + 50 = 250. The
    // whole block is compared, so an added or reordered line fails too.
    EXPECT_EQ(block, QStringLiteral("symbol=SPY\nmarket_status=open\nlast=101.5\nprev_close=100\nchange_abs=1.5\n"
                                    "change_pct=1.50\ndirection=up\nwindow_high=102\nwindow_low=99.5\nsession_volume=250\n"
                                    "net_delta=30\nlast_bar_delta=-30\nday_range_position_pct=80\n"
                                    "regime=near session highs\ntape=buyers in control\n"));
    EXPECT_TRUE(dockShown("symbolQuote"));
    EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("SPY"));
    nowMs = newYorkMs(17, 0);
    EXPECT_TRUE(run("get_metric", "SPY", "price").contains(QLatin1String("market_status=closed\n")));

    // One UTC day, no range, no volume.
    engine.ingestBars(fnv1a64(QStringLiteral("QQQ")), {EngineBar{kDay, 5, 5, 5, 5, 0, 0, 0},
                                                        EngineBar{kDay + 60, 5, 5, 5, 5, 0, 0, 0}});
    // High and low are both 5, so a range position would divide by zero, and without volume there
    // is no tape to judge: those lines are to be absent, not zero. With no earlier day, the
    // previous close falls back to a price of the same day.
    const QString flat = run("open_panels", "QQQ");
    EXPECT_TRUE(flat.contains(QLatin1String("prev_close=5\n")));
    for (const char* absent : {"day_range_position_pct", "regime=", "tape="})
        EXPECT_FALSE(flat.contains(QLatin1String(absent))) << absent;

    EXPECT_EQ(run("get_metric", "ZZZQ", "price"), QStringLiteral("No market data is loaded yet for ZZZQ."));
    // Unlike gamma_read, this tool does not put the bus symbol in for BOOK: the bus was on SPY
    // above, and the reply still asks.
    EXPECT_EQ(run("symbol_status", "BOOK"), QStringLiteral("__VELTRANE_CLARIFY_SYMBOL__"));
    EXPECT_TRUE(run("no_such_tool", "ES").isEmpty());
}

// The market status is the instrument's own: a grain on its midday break, the DAX future
// after Frankfurt's close, a perpetual on a Sunday.
TEST_F(AssistantToolFactsTest, TheMarketStatusIsTheInstrumentsOwnSession)
{
    struct Case {
        const char* symbol;
        const char* zone;
        QDate date;
        QTime time;
        const char* status;
    };
    // Each time is in its row's zone. The ZC rows cross the session's edges within one day: closed
    // at 8:00, open at 9:00, closed at 13:30, open again at 20:00.
    const Case cases[] = {
        {"ZC", "America/Chicago", QDate(2027, 1, 5), QTime(8, 0), "closed"},
        {"ZC", "America/Chicago", QDate(2027, 1, 5), QTime(9, 0), "open"},
        {"ZC", "America/Chicago", QDate(2027, 1, 5), QTime(13, 30), "closed"},
        {"ZC", "America/Chicago", QDate(2027, 1, 5), QTime(20, 0), "open"},
        {"FDAX", "Europe/Berlin", QDate(2027, 1, 5), QTime(2, 0), "open"},
        {"FDAX", "Europe/Berlin", QDate(2027, 1, 5), QTime(21, 30), "open"},
        {"FDAX", "Europe/Berlin", QDate(2027, 1, 5), QTime(22, 30), "closed"},
        {"BTC-PERP", "America/New_York", QDate(2027, 1, 10), QTime(12, 0), "open"},
        {"ES", "America/Chicago", QDate(2027, 1, 5), QTime(16, 30), "closed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.symbol << ' ' << c.time.toString().toStdString());
        // Without bars the reply would be the no-data sentence, with no status line. The bar times
        // are the same for every row, so the status has to follow from the symbol and nowMs.
        engine.ingestBars(fnv1a64(QString::fromLatin1(c.symbol)),
                          {EngineBar{kDay, 100, 101, 99, 100, 10, 6, 4}, EngineBar{kDay + 60, 100, 101, 99, 100.5, 10, 6, 4}});
        nowMs = QDateTime(c.date, c.time, QTimeZone(c.zone)).toMSecsSinceEpoch();
        const QString block = run("symbol_status", c.symbol);
        EXPECT_TRUE(block.contains(QLatin1String("market_status=") + QLatin1String(c.status) + QLatin1Char('\n')))
            << block.toStdString();
    }
}

TEST_F(AssistantToolFactsTest, VolatilityQuestionsOpenTheTermStructure)
{
    // The engine's series are process-wide, so another test may have loaded VIX: load it here.
    engine.ingestBars(fnv1a64(QStringLiteral("VIX")), {EngineBar{kDay, 16, 17, 15.5, 16.5, 0, 0, 0},
                                                        EngineBar{kDay + 60, 16.5, 17.2, 16.1, 16.8, 0, 0, 0}});
    const QString answer = run("macro_outlook", "VIX", "vix_level");
    EXPECT_TRUE(answer.startsWith(QLatin1String("symbol=VIX\n"))) << answer.toStdString();
    EXPECT_TRUE(dockShown("volTerm") || shell->findChild<QWidget*>(QStringLiteral("volTerm")))
        << "the volatility term panel opens";
}

// The model runs only in a process that is not headless: the child below, with the helper
// stand-in beside the tests answering the routing request with one tool call.
constexpr char kToolTurnChildVar[] = "VELTRANE_TOOL_TURN_CHILD";

TEST(AssistantToolRunnerTest, AChatQuestionReachesTheRunnerThroughTheModelsToolCall)
{
    testing_support::shellTestApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString model = dir.filePath(QStringLiteral("tiny.gguf"));
    const QString script = dir.filePath(QStringLiteral("script.json"));
    QFile modelFile(model);
    // Opening for writing creates the file, which stays empty; the replies come from the script.
    ASSERT_TRUE(modelFile.open(QIODevice::WriteOnly));
    QFile scriptFile(script);
    ASSERT_TRUE(scriptFile.open(QIODevice::WriteOnly));
    // The text field is JSON inside JSON, hence the escaped quotes.
    scriptFile.write(R"({"readyDelayMs": 0, "replies": [{"frames": [{"type": 12,
                        "text": "{\"tool\": \"calendar_read\", \"symbol\": \"BOOK\"}"}]}]})");
    // Closing flushes the script to disk before the child process needs it.
    scriptFile.close();
    // The name must match the fixture and test below exactly. The first variable lets that test
    // run instead of skipping, and the temporary directory must last until the child is done.
    testing_support::expectPassesInChild("AssistantToolTurnChild.TheCalendarToolCallIsAnsweredFromTheShell",
                                         {{QString::fromLatin1(kToolTurnChildVar), QStringLiteral("1")},
                                          {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("minimal")},
                                          {QStringLiteral("VELTRANE_SILENT"), std::nullopt},
                                          {QStringLiteral("VELTRANE_LLM_MODEL"), model},
                                          {QStringLiteral("VELTRANE_LLM_STANDIN_SCRIPT"), script}});
}

class AssistantToolTurnChild : public testing_support::SkippedStartupShellFixture {
protected:
    void SetUp() override
    {
        // An ordinary run skips here, before the base SetUp. GoogleTest still calls TearDown after
        // a skip, so the inherited one has to cope with a SetUp that did not run.
        if (!qEnvironmentVariableIsSet(kToolTurnChildVar))
            GTEST_SKIP() << "runs only as the child of AssistantToolRunnerTest";
        SkippedStartupShellFixture::SetUp();
        shell->setupVoiceEngine();
    }
};

TEST_F(AssistantToolTurnChild, TheCalendarToolCallIsAnsweredFromTheShell)
{
    ASSERT_TRUE(LlmEngine::isAvailable());
    // The extra 30 seconds absorb the wait for the model: if the answer comes within them, at
    // least a full hour is still left and the reply says in an hour.
    const qint64 inOneHour = QDateTime::currentMSecsSinceEpoch() + 3600 * 1000 + 30000;
    shell->econCountdowns = {{QStringLiteral("today|CPI"), QStringLiteral("the C P I"), inOneHour}};
    shell->showChatWindow();
    shell->chatInput->setText(QStringLiteral("anything on the calendar today"));
    shell->answerChatQuestion();
    const auto answered = [this] {
        return shell->chatTranscript && shell->chatTranscript->toPlainText().contains(QLatin1String("Next: the C P I at"));
    };
    // The tool call comes from a helper process, so the transcript is polled, not read once.
    ASSERT_TRUE(testing_support::waitFor(answered)) << shell->chatTranscript->toPlainText().toStdString();
    EXPECT_TRUE(shell->chatTranscript->toPlainText().contains(QLatin1String(", in an hour.")));
    // The calendar tool's reply starts with the direct-speak marker, which has to be stripped
    // before the text is shown.
    EXPECT_FALSE(shell->chatTranscript->toPlainText().contains(QLatin1String("__VELTRANE")));
    const ads::CDockWidget* calendar = shell->panelState->singletonDocks.value(QStringLiteral("econCalendar"));
    EXPECT_TRUE(calendar && !calendar->isClosed()) << "the tool opened the calendar";
}

} // namespace
} // namespace veltrane
