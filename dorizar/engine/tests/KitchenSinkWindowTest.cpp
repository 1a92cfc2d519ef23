/*
 * Drives the engine diagnostics window through its widgets: the fixture builds a panel on its own
 * engine handle and dispatcher, clicks buttons found by label and reads the outcome from the last
 * line of the log. Results written during a click are read at once, while engine events are
 * awaited by running the Qt event loop. The panel's timers are stopped before each fixture test,
 * so counters move only when a test asks for it. Chrome state is reached through calls that take
 * no handle, so tests in one process share it. The last tests check the log formatting and the
 * engine handle without a window.
 */
#include "engine/EngineError.h"
#include "engine/EngineHandle.h"
#include "engine/EventDispatcher.h"
#include "engine/KitchenSinkWindow.h"

#include <veltrane/boundary.h>
#include <veltrane/overlay.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace veltrane {
namespace {

// Returns the one QApplication of the process, creating it on first use. Qt allows a single
// application object, so an instance that already exists is reused and the environment is then
// left as it is.
QApplication& panelTestApp()
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *existing;
    // Static, so the directory outlives the function and settings lookups during the whole run
    // land in it. Both variables must be set before the application is constructed, because Qt
    // picks its platform plugin there.
    static QTemporaryDir configDir;
    qputenv("XDG_CONFIG_HOME", configDir.path().toUtf8());
    // A platform already chosen in the environment wins, so the tests can also be run on a real
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps a reference to argc and the argv pointer, so both must live as long as
    // the application does.
    static int argc = 1;
    static char name[] = "dorizar_kitchen_sink_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: the process is ending anyway.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Runs the event loop until `done` holds; false when it did not within five seconds.
bool waitFor(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(5000);
    // The condition is tested before the deadline, so one that already holds returns true without
    // processing any event.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // Handles pending events for at most 20 ms and returns early when none are left, so the
        // loop polls the condition rather than sleeping until an event arrives.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Reads the chrome state through the C interface, bypassing the panel. The text is copied before
// it is freed, and a null result becomes "<null>" so that a comparison fails with readable output.
std::string chromeStateNow()
{
    char* text = veltrane_get_chrome_state_json();
    const std::string out = text ? text : "<null>";
    veltrane_free_string(text);
    return out;
}

class KitchenSinkWindowTest : public ::testing::Test {
protected:
    // The panel is a widget and needs the application, which is why it is built in SetUp, after
    // this body has run.
    KitchenSinkWindowTest() { panelTestApp(); }

    void SetUp() override
    {
        panel = std::make_unique<KitchenSinkWindow>(&engine, &dispatcher);
        // The tests drive the timers themselves.
        for (QTimer* timer : panel->findChildren<QTimer*>())
            timer->stop();
    }

    // Finds a button by its exact label. A missing one is recorded as a test failure and returned
    // as null, so a caller that goes on must expect null.
    QPushButton* button(const QString& label) const
    {
        for (QPushButton* b : panel->findChildren<QPushButton*>())
            if (b->text() == label)
                return b;
        ADD_FAILURE() << "no button " << label.toStdString();
        return nullptr;
    }
    // Returns null without recording a failure, because it also serves as a waitFor condition that
    // is expected to be false at first.
    QLabel* labelStartingWith(const QString& prefix) const
    {
        for (QLabel* l : panel->findChildren<QLabel*>())
            if (l->text().startsWith(prefix))
                return l;
        return nullptr;
    }
    QPlainTextEdit* logView() const { return panel->findChild<QPlainTextEdit*>(); }
    QString lastLine() const { return logView()->document()->lastBlock().text(); }
    // The message of the last log line, after its time and category.
    QString lastMessage(const QString& category) const
    {
        // The category is padded to ten characters inside the brackets, so "Misc" is searched as "
        // [Misc      ]  ". When the last line has another category, the returned text quotes that
        // line and the caller's comparison shows what was logged instead.
        const QString line = lastLine();
        const QString field = QStringLiteral("  [%1]  ").arg(category.leftJustified(10, QLatin1Char(' ')));
        const qsizetype at = line.indexOf(field);
        return at < 0 ? QStringLiteral("<no %1 line: %2>").arg(category, line) : line.mid(at + field.size());
    }
    // click() runs the connected slots before it returns, so the outcome can be read straight
    // away. It suits only results that the button itself logs; engine events need waitFor.
    QString clickAndRead(const QString& label, const QString& category)
    {
        QPushButton* b = button(label);
        if (!b)
            return {};
        b->click();
        return lastMessage(category);
    }

    // The panel holds pointers to the two objects above it. Members are destroyed in reverse
    // order, so the panel goes first and this order must be kept.
    EngineHandle engine;
    EventDispatcher dispatcher;
    std::unique_ptr<KitchenSinkWindow> panel;
};

TEST_F(KitchenSinkWindowTest, AtItsMinimumSizeNoButtonIsSqueezed)
{
    panel->resize(panel->minimumSize());
    panel->show();
    // Lets the pending show and layout events run, since the sizes below mean nothing until the
    // layout has been applied.
    QCoreApplication::processEvents();
    for (QPushButton* b : panel->findChildren<QPushButton*>()) {
        SCOPED_TRACE(b->text().toStdString());
        EXPECT_GE(b->height(), b->minimumSizeHint().height());
        // Compares with the bare text width, so a narrow button may lose padding but not part of
        // its label.
        EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text()));
    }
    EXPECT_GE(logView()->height(), 180);
}

TEST_F(KitchenSinkWindowTest, HasEveryCallButtonInItsGroup)
{
    // findChildren follows the order of the object tree, so the list fixes the order of the
    // buttons as well as their labels. The doubled percent sign is literal text in the label.
    const QStringList expected = {
        "setFundamentals", "setEarnings", "setMacroIndices", "setVolSurface", "setOptionsChain", "setDepthSnapshot",
        "setWorkspace", "setAlerts", "setGexLevels", "getChromeState", "getRenderBackend", "getFrameProfile",
        "getReplayStatus", "getDrawings", "isLiveZorevavArmed", "isChartGpuCandles", "isHeatmapOiMode",
        "clearChartData", "toggleHelpPanel", "resetCandleRenderStats", "toggleHeatmapOiMode",
        "requestAllChartsRefetch", "liveTagPrice(\"ES\", 5500)", "liveTagPrice(null, 1.23)", "wallClockMs()",
        "restoreChromeState({})", "getDemoSource(\"unknown\")", "Greeks: ATM ES 30d, sigma=20%%",
        "Solve IV: ES 5800C @ $50"};
    QStringList labels;
    for (QPushButton* b : panel->findChildren<QPushButton*>()) {
        labels << b->text();
        EXPECT_GE(b->minimumWidth(), 140) << b->text().toStdString();
    }
    EXPECT_EQ(labels, expected);

    QStringList titles;
    for (QGroupBox* box : panel->findChildren<QGroupBox*>())
        titles << box->title();
    EXPECT_EQ(titles, (QStringList{"Setters — push JSON, fire data_refreshed", "Getters — pull JSON / status strings",
                                   "Bools — read engine flags", "Actions — fire-and-forget side effects",
                                   "Misc — hand-ported (not macro-shaped)"}));
    EXPECT_EQ(panel->windowTitle(), "Engine Diagnostics");
    EXPECT_GE(panel->minimumWidth(), 900);
    EXPECT_GE(panel->minimumHeight(), 600);
    EXPECT_EQ(logView()->maximumBlockCount(), 500);
    EXPECT_EQ(logView()->placeholderText(),
              "Click any button above. Each call's result + every engine event lands here, newest at the bottom.");
}

TEST_F(KitchenSinkWindowTest, PaintsItsLabelsButtonsAndDarkLog)
{
    panel->resize(1000, 760);
    panel->show();
    ASSERT_TRUE(waitFor([&] { return panel->isVisible(); }));
    // grab() renders the widget into an image of its own, and the checks below use widget
    // coordinates as pixel positions, which match at a device pixel ratio of 1.
    const QImage shot = panel->grab().toImage();
    ASSERT_FALSE(shot.isNull());

    QLabel* title = labelStartingWith(QStringLiteral("Veltrane Engine Control Panel"));
    ASSERT_NE(title, nullptr);
    QLabel* version = labelStartingWith(QStringLiteral("Engine: "));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text(), QStringLiteral("Engine: %1").arg(engine.engineVersion()));
    // With the timers stopped and no beat requested, both counters must still show their initial
    // text.
    ASSERT_NE(labelStartingWith(QStringLiteral("Heartbeat: 0   (waiting for first signal...)")), nullptr);
    ASSERT_NE(labelStartingWith(QStringLiteral("DataRefreshed: 0   (waiting for first signal...)")), nullptr);

    // Glyphs of the title differ from the background they are drawn on.
    const QRect titleRect(title->mapTo(panel.get(), QPoint(0, 0)), title->size());
    // The corner of the label is taken as background; each pixel of another colour counts as ink,
    // and more than 50 are required so that a few stray pixels do not pass for text.
    const QRgb background = shot.pixel(titleRect.topLeft());
    int inked = 0;
    for (int y = titleRect.top(); y <= titleRect.bottom(); ++y)
        for (int x = titleRect.left(); x <= titleRect.right(); ++x)
            inked += shot.pixel(x, y) != background;
    EXPECT_GT(inked, 50) << "the title is not painted";

    // Every button is laid out inside the window with room for its label.
    for (QPushButton* b : panel->findChildren<QPushButton*>()) {
        const QRect r(b->mapTo(panel.get(), QPoint(0, 0)), b->size());
        EXPECT_TRUE(shot.rect().contains(r)) << b->text().toStdString();
        EXPECT_GE(r.width(), 140) << b->text().toStdString();
    }

    // The log's style sheet paints it dark.
    QPlainTextEdit* view = logView();
    const QPoint centre = view->mapTo(panel.get(), view->rect().center());
    EXPECT_EQ(QColor(shot.pixel(centre)), QColor(0x1a, 0x1a, 0x1a));
}

TEST_F(KitchenSinkWindowTest, ChromeStateButtonsRestoreFromEmptyAndShowTheJson)
{
    // Seeded without the panel's handle, yet the button below reads the same state.
    const std::string seeded = R"({"a":{"dx":1,"dy":2}})";
    ASSERT_EQ(veltrane_restore_chrome_state(reinterpret_cast<const uint8_t*>(seeded.data()), seeded.size(), nullptr),
              VELTRANE_OK);
    // The engine writes its own form of the seed: whole numbers gain a decimal and the absent
    // "hidden" flag is filled in as false. That makes 40 bytes, short enough for the log to show
    // it uncut.
    const QString written = QStringLiteral(R"({"a":{"dx":1.0,"dy":2.0,"hidden":false}})");
    EXPECT_EQ(clickAndRead("getChromeState", "Getter"),
              QStringLiteral("getChromeState → %1 bytes — \"%2\"").arg(written.size()).arg(written));
    EXPECT_EQ(clickAndRead("restoreChromeState({})", "Misc"), "restoreChromeState({}) → 0 entries");
    EXPECT_EQ(chromeStateNow(), "{}");
    EXPECT_EQ(clickAndRead("getChromeState", "Getter"), "getChromeState → 2 bytes — \"{}\"");
}

TEST_F(KitchenSinkWindowTest, ButtonsCallTheEngineAndLogTheOutcome)
{
    struct Case {
        const char* label;
        const char* category;
        const char* pattern;  // the whole message
    };
    // Flags and fixed outcomes are matched exactly, while values that depend on the clock or a
    // model are matched by shape, such as 13 digits for the milliseconds. The Solve IV pattern has
    // no end anchor, so further text after "no IV solution" is accepted.
    const Case cases[] = {
        {"setGexLevels", "Setter", "^setGexLevels → Ok$"},
        {"clearChartData", "Action", "^clearChartData → Ok$"},
        {"isLiveZorevavArmed", "Bool", "^isLiveZorevavArmed → false$"},
        {"isChartGpuCandles", "Bool", "^isChartGpuCandles → true$"},
        {"getRenderBackend", "Getter", "^getRenderBackend → \\d+ bytes — \".*\"$"},
        {"liveTagPrice(\"ES\", 5500)", "Misc", "^liveTagPrice\\(\"ES\", 5500\\.0\\) → \\d+\\.\\d{4}$"},
        {"liveTagPrice(null, 1.23)", "Misc",
         "^liveTagPrice\\(null, 1\\.23\\) → 1\\.2300   \\(empty QString routes to engine None path\\)$"},
        {"wallClockMs()", "Misc", "^wallClockMs\\(\\) → \\d{13} \\(=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\)$"},
        {"getDemoSource(\"unknown\")", "Misc", "^getDemoSource\\(\"unknown\"\\) → \\(empty — not in catalog\\)$"},
        {"Greeks: ATM ES 30d, sigma=20%%", "Misc",
         "^Greeks ES 5825C 30d -> delta=0\\.5\\d{3} gamma=0\\.\\d{5} theta=-\\d+\\.\\d{3}/day vega=\\d+\\.\\d\\d "
         "rho=\\d+\\.\\d\\d NPV=\\d+\\.\\d\\d$"},
        // $50 is below the call's no-arbitrage floor (spot less discounted strike), so the
        // engine finds no volatility and the button shows its failure line.
        {"Solve IV: ES 5800C @ $50", "Misc",
         "^Solve IV -> EngineError\\(NotFound\\): solveIv: veltrane_solve_iv: no IV solution"},
    };
    for (const Case& c : cases) {
        const QString message = clickAndRead(QLatin1String(c.label), QLatin1String(c.category));
        // The patterns contain an arrow outside Latin-1 and must be decoded as UTF-8; the labels
        // and categories are plain ASCII.
        EXPECT_TRUE(QRegularExpression(QString::fromUtf8(c.pattern)).match(message).hasMatch())
            << c.label << ": " << message.toStdString();
    }
}

TEST_F(KitchenSinkWindowTest, EngineHeartbeatReachesTheLabelAndTheLog)
{
    engine.heartbeat();
    ASSERT_TRUE(waitFor([&] { return labelStartingWith(QStringLiteral("Heartbeat: 1   last engine ts ")); }));
    // Takes everything after the first "ts ", which leaves only the time stamp. The log line must
    // then carry the same stamp as the label.
    const QString stamp = labelStartingWith(QStringLiteral("Heartbeat: 1"))->text().section(QLatin1String("ts "), 1);
    EXPECT_TRUE(QDateTime::fromString(stamp, Qt::ISODateWithMs).isValid()) << stamp.toStdString();
    EXPECT_EQ(lastMessage("Event"), QStringLiteral("heartbeat #1 ts=%1").arg(stamp));

    // A second beat shows that the label counts up instead of being set once.
    engine.heartbeat();
    EXPECT_TRUE(waitFor([&] { return labelStartingWith(QStringLiteral("Heartbeat: 2   last engine ts ")); }));
}

TEST_F(KitchenSinkWindowTest, DemoSourceStaysEmptyAfterAnEarlierFailureOnThisThread)
{
    button("Solve IV: ES 5800C @ $50")->click();  // leaves a last error behind
    // Confirms the precondition: without a stored error the click below would prove nothing. An
    // empty demo source must be reported as empty even though an older error text is still there.
    ASSERT_FALSE(QString::fromUtf8(veltrane_last_error()).isEmpty());
    EXPECT_EQ(clickAndRead("getDemoSource(\"unknown\")", "Misc"),
              "getDemoSource(\"unknown\") → (empty — not in catalog)");
}

TEST_F(KitchenSinkWindowTest, SetterButtonCountsTheDataRefreshedEvent)
{
    button("setFundamentals")->click();
    // Read before the event loop runs, because the refresh event may add a line of its own and
    // this one would no longer be the last.
    EXPECT_EQ(lastMessage("Setter"), "setFundamentals → Ok");
    EXPECT_TRUE(waitFor([&] {
        return labelStartingWith(QStringLiteral("DataRefreshed: 1   last key \"fundamentals\""));
    }));
}

TEST_F(KitchenSinkWindowTest, UnknownEventIsLoggedWithItsPayloadSize)
{
    // The signal is emitted by the test itself, so no engine event of an unknown kind is needed,
    // and the log line is there when emit returns.
    emit dispatcher.unknownEvent(QStringLiteral("odd.kind"), QByteArray(7, 'x'));
    EXPECT_EQ(lastMessage("UnknownEvt"), "type=\"odd.kind\" payload_len=7");
}

TEST_F(KitchenSinkWindowTest, LogKeepsTheNewest500Lines)
{
    for (int i = 0; i < 501; ++i)
        panel->appendLog(QStringLiteral("Misc"), QStringLiteral("line %1").arg(i));
    QTextDocument* doc = logView()->document();
    EXPECT_EQ(doc->blockCount(), 500);
    EXPECT_TRUE(doc->firstBlock().text().endsWith(QLatin1String("  [Misc      ]  line 1")));
    EXPECT_TRUE(lastLine().endsWith(QLatin1String("line 500")));
    // characterCount() includes the final block separator, so the end of the text is one less. The
    // cursor standing there is taken as the sign that the view follows the newest line.
    EXPECT_EQ(logView()->textCursor().position(), doc->characterCount() - 1) << "the newest line is in sight";
}

TEST_F(KitchenSinkWindowTest, TimersAskForHeartbeatsAndRotateTheFourSetters)
{
    QList<int> intervals;
    for (QTimer* timer : panel->findChildren<QTimer*>())
        intervals << timer->interval();
    // Sorted because the order in which the timers are found does not matter.
    std::sort(intervals.begin(), intervals.end());
    ASSERT_EQ(intervals, (QList<int>{1000, 2000}));

    QStringList keys;
    QObject::connect(&dispatcher, &EventDispatcher::dataRefreshed, panel.get(), [&](const QString& key) { keys << key; });
    for (QTimer* timer : panel->findChildren<QTimer*>()) {
        // One millisecond replaces the real intervals, so several rotations fit within the five
        // seconds of waitFor.
        timer->setInterval(1);
        timer->start();
    }
    // Five keys are one more than the rotation has, so the step from the last setter back to the
    // first is covered too.
    ASSERT_TRUE(waitFor([&] { return keys.size() >= 5; }));
    // The prefix also matches 10 to 19, so a count that ran past 1 between two checks can still
    // satisfy it.
    ASSERT_TRUE(waitFor([&] { return labelStartingWith(QStringLiteral("Heartbeat: 1")); }))
        << "the heartbeat tick asks the engine for beats";
    for (QTimer* timer : panel->findChildren<QTimer*>())
        timer->stop();

    const QStringList order = {"fundamentals", "earnings", "macro_indices", "vol_surface"};
    // The rotation may start at any setter. If the first key is "macro_indices", start is 2 and
    // the expected indexes are 2, 3, 0, 1, 2. An unknown key gives -1 and stops the test before it
    // is used as an index.
    const qsizetype start = order.indexOf(keys.front());
    ASSERT_GE(start, 0) << keys.front().toStdString();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(keys[i], order[(start + i) % 4]) << i;
}

TEST(KitchenSinkLogText, GetterLinesCountBytesAndPreviewOneLine)
{
    struct Case {
        const char* name;
        QString text;
        QString expected;
    };
    const QString eighty(80, QLatin1Char('x'));
    const QString eightyOne(81, QLatin1Char('x'));
    const QString twoHundred(200, QLatin1Char('y'));
    // The preview holds at most 80 characters: 80 are shown whole, while 81 become 77 plus three
    // dots. The count covers the UTF-8 bytes of the full text, so 200 characters still report 200
    // and a single "é" reports 2.
    const Case cases[] = {
        {"80 characters whole", eighty, QStringLiteral("g → 80 bytes — \"%1\"").arg(eighty)},
        {"81 characters cut", eightyOne, QStringLiteral("g → 81 bytes — \"%1...\"").arg(QString(77, QLatin1Char('x')))},
        {"line feed shown as blank", QStringLiteral("a\nb"), QStringLiteral("g → 3 bytes — \"a b\"")},
        {"bytes of the whole text", twoHundred,
         QStringLiteral("g → 200 bytes — \"%1...\"").arg(QString(77, QLatin1Char('y')))},
        {"UTF-8 bytes", QStringLiteral("é"), QStringLiteral("g → 2 bytes — \"é\"")},
        {"empty", QString(), QStringLiteral("g → 0 bytes — \"\"")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KitchenSinkWindow::getterLogLine(QStringLiteral("g"), c.text), c.expected) << c.name;
}

TEST(KitchenSinkLogText, CategoryFillsAFieldOfTen)
{
    // "Misc" gets six blanks while "UnknownEvt" fills the ten places exactly, so the messages line
    // up.
    EXPECT_EQ(KitchenSinkWindow::logLine("12:00:00.000", "Misc", "m"), "12:00:00.000  [Misc      ]  m");
    EXPECT_EQ(KitchenSinkWindow::logLine("12:00:00.000", "UnknownEvt", "m"), "12:00:00.000  [UnknownEvt]  m");
}

TEST(EngineHandleChromeState, RefusedDocumentThrowsWithTheEnginesCodeAndKeepsTheMap)
{
    EngineHandle engine;
    // Both short forms are accepted as entries: the array supplies dx as its first element, and
    // the empty object falls back to zero, as the checks on the kept map show.
    EXPECT_EQ(engine.restoreChromeState(QByteArrayLiteral(R"({"k":[1],"m":{}})")), 2u);
    try {
        engine.restoreChromeState(QByteArrayLiteral("{\"k\":"));
        ADD_FAILURE() << "no EngineError";
    } catch (const EngineError& error) {
        EXPECT_EQ(error.code, VELTRANE_DESERIALIZE_ERROR);
        // Only the start is compared, as the parser's own detail follows. The first prefix comes
        // from the handle and the second from the engine.
        EXPECT_TRUE(error.message.startsWith("restoreChromeState: restore_chrome_state: JSON parse failed: "))
            << error.message.toStdString();
    }
    // The refused document must not have cleared or partly replaced the two entries restored
    // before it.
    const std::string kept = chromeStateNow();
    EXPECT_NE(kept.find("\"k\":{\"dx\":1.0"), std::string::npos) << kept;
    EXPECT_NE(kept.find("\"m\":{\"dx\":0.0"), std::string::npos) << kept;
    EXPECT_THROW(engine.restoreChromeState(QByteArray()), EngineError) << "an empty document is not \"{}\"";
    // An empty object is valid and replaces the map with nothing, which also leaves the shared
    // state empty for later tests.
    EXPECT_EQ(engine.restoreChromeState(QByteArrayLiteral("{}")), 0u);
}

} // namespace
} // namespace veltrane
