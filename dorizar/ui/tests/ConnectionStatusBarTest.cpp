/*
 * Checks the tone given to status words, the pills that show it, and the cues that ring when a
 * connection drops or returns. The fixture replaces the clock and the cue player with its own
 * members, so a test moves time by adding to nowMs and reads the rung cues from a list. Both hooks
 * reach beyond one bar and must be removed after each test. Muted drops ring nothing and are
 * checked through the log ring instead.
 */
#include "ui/ConnectionStatusBar.h"

#include "StyleTestSupport.h"
#include "services/LogRing.h"
#include "services/Logger.h"
#include "ui/InterfaceCue.h"

#include <QFrame>
#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace veltrane {
namespace {

QString pillLogText()
{
    return QString::fromStdString(renderLogRing().text);
}

class ConnectionStatusBarTest : public ::testing::Test {
protected:
    ConnectionStatusBarTest() { test::styleTestApp(); }

    void SetUp() override
    {
        initLogging();
        // The lambda reads nowMs at each call, so later additions take effect at once.
        ConnectionStatusBar::setClock([this] { return nowMs; });
        setInterfaceCuePlayer([this](const QString& key) {
            cues.append(key);
            return true;
        });
    }

    void TearDown() override
    {
        // Both hooks captured this fixture, and a call after it is destroyed would use a dangling
        // pointer.
        setInterfaceCuePlayer({});
        ConnectionStatusBar::setClock({});
        // Logging started here would keep writing to this test's file for later tests.
        shutdownLogging();
    }

    // Finds a dot by the order in which keys were first passed to set, so it doesn't know a key
    // given straight to the bar. QLabel derives from QFrame, so the labels turn up in the search
    // and have to be dropped before indexing.
    QFrame* dotOf(const QString& key)
    {
        QList<QFrame*> dots = bar.findChildren<QFrame*>(QString(), Qt::FindDirectChildrenOnly);
        dots.removeIf([](QFrame* frame) { return qobject_cast<QLabel*>(frame) != nullptr; });
        const int index = keys.indexOf(key);
        return index >= 0 && index < dots.size() ? dots[index] : nullptr;
    }

    void set(const QString& key, const QString& state)
    {
        if (!keys.contains(key))
            keys.append(key);
        bar.setStatus(key, key, state);
    }

    int64_t nowMs = 1000;
    QStringList cues;
    QStringList keys;
    ConnectionStatusBar bar;
};

TEST(ConnectionToneTest, StatusWordsGiveTheirTone)
{
    struct Case {
        const char* state;
        int tone;
    };
    // "Disconnected" contains "connected" and "live error" contains "live", yet both must be 3, so
    // a plain search for the good words is not enough. Unknown and empty states also fall to 3.
    const std::vector<Case> cases{
        {"LIVE", 1},         {"Connected", 1},  {"Reconnecting", 2}, {"Connecting…", 2}, {"Listening", 2},
        {"Disconnected", 3}, {"Offline", 3},    {"Auth error", 3},   {"Idle", 3},        {"", 3},
        {"live error", 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(connectionTone(QString::fromUtf8(c.state)), c.tone) << c.state;
}

TEST_F(ConnectionStatusBarTest, APillShowsTheUpperCasedNameAndTheToneColourWithATooltip)
{
    struct Case {
        const char* state;
        const char* colour;
    };
    const std::vector<Case> cases{{"Live", "#22c55e"}, {"Connecting…", "#f59e0b"}, {"Offline", "#ef4444"}};
    for (const Case& c : cases) {
        bar.setStatus(QStringLiteral("ibkr"), QStringLiteral("Ibkr"), QString::fromUtf8(c.state));
        // The search for a frame would accept a label too; it gives the dot because the dot comes
        // first among the children.
        auto* dot = bar.findChild<QFrame*>();
        auto* label = bar.findChild<QLabel*>();
        ASSERT_TRUE(dot && label);
        EXPECT_EQ(dot->styleSheet(), QStringLiteral("QFrame{background:%1;border:none;}").arg(c.colour)) << c.state;
        EXPECT_EQ(label->text(), QStringLiteral("IBKR"));
        EXPECT_EQ(label->toolTip(), QStringLiteral("Ibkr — %1").arg(QString::fromUtf8(c.state)));
        EXPECT_EQ(dot->toolTip(), label->toolTip());
    }
    EXPECT_EQ(bar.findChildren<QLabel*>().size(), 1) << "one pill per key";
}

TEST_F(ConnectionStatusBarTest, TheFirstStatusNeverRingsAndDropsInsideTheFirstGraceAreMuted)
{
    // The ring can still hold lines from earlier tests, so the check is for one more line, not for
    // an absolute count.
    const qsizetype mutedBefore = pillLogText().count(QStringLiteral("feed-cue: oanda DISCONNECTED (grace=muted)"));
    set(QStringLiteral("oanda"), QStringLiteral("Live"));
    // One minute is still within the 90 s grace that begins with the first status.
    nowMs += 60000;
    set(QStringLiteral("oanda"), QStringLiteral("Offline"));
    set(QStringLiteral("oanda"), QStringLiteral("Live"));
    EXPECT_TRUE(cues.isEmpty());
    EXPECT_EQ(bar.tone(QStringLiteral("oanda")), 1) << "the colour still changes";
    EXPECT_EQ(pillLogText().count(QStringLiteral("feed-cue: oanda DISCONNECTED (grace=muted)")), mutedBefore + 1);
}

TEST_F(ConnectionStatusBarTest, AfterTheGraceADropAndReturnRingDisconnectThenReconnectEachTime)
{
    set(QStringLiteral("alpaca"), QStringLiteral("Connecting…"));
    // Exactly at the end of the grace, cues already ring.
    nowMs += ConnectionStatusBar::kFirstStatusGraceMs;
    set(QStringLiteral("alpaca"), QStringLiteral("Live"));
    set(QStringLiteral("alpaca"), QStringLiteral("Offline"));
    set(QStringLiteral("alpaca"), QStringLiteral("Live"));
    set(QStringLiteral("alpaca"), QStringLiteral("Disconnected"));
    set(QStringLiteral("alpaca"), QStringLiteral("Connecting…"));
    set(QStringLiteral("alpaca"), QStringLiteral("Live"));
    // The first arrival rings "connect" and later ones "reconnect". "Connecting…" between a drop
    // and a return adds no cue, so six changes give five.
    EXPECT_EQ(cues, (QStringList{QStringLiteral("connect"), QStringLiteral("disconnect"), QStringLiteral("reconnect"),
                                 QStringLiteral("disconnect"), QStringLiteral("reconnect")}));
    EXPECT_TRUE(pillLogText().contains(QStringLiteral("feed-cue: alpaca reconnected (grace=off, cue rings)")));
}

TEST_F(ConnectionStatusBarTest, OnceStartUpSettlesTheGraceEndsThirtySecondsLater)
{
    set(QStringLiteral("mt"), QStringLiteral("Listening"));
    nowMs += 5000;
    ConnectionStatusBar::markStartupSettled();
    // The first status came at 1000 and start-up settled at 6000, so this is the last muted
    // millisecond of the settled grace.
    nowMs += ConnectionStatusBar::kSettledGraceMs - 1;
    set(QStringLiteral("mt"), QStringLiteral("Connected"));
    EXPECT_TRUE(cues.isEmpty()) << "still inside the settled grace";
    set(QStringLiteral("mt"), QStringLiteral("Connecting…"));
    nowMs += 1;
    set(QStringLiteral("mt"), QStringLiteral("Connected"));
    // The cue is "connect", not "reconnect": the earlier muted arrival doesn't count as the first.
    EXPECT_EQ(cues, QStringList{QStringLiteral("connect")}) << "well before the 90 s first-status grace";
    EXPECT_TRUE(pillLogText().contains(QStringLiteral("feed-cue: startup settled 5000ms after first LED paint")));
}

TEST_F(ConnectionStatusBarTest, RendersOneDotPerConnectionInItsToneColour)
{
    set(QStringLiteral("ibkr"), QStringLiteral("Live"));
    set(QStringLiteral("oanda"), QStringLiteral("Offline"));
    // The bar is never shown, so it gets its size by hand before the image is made to match.
    bar.resize(bar.sizeHint());
    QImage image(bar.size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    bar.render(&image);
    for (const auto& [key, colour] : {std::pair{"ibkr", "#22c55e"}, std::pair{"oanda", "#ef4444"}}) {
        QFrame* dot = dotOf(QLatin1String(key));
        ASSERT_NE(dot, nullptr) << key;
        EXPECT_EQ(dot->size(), QSize(8, 8));
        // The dots are direct children of the bar, so their geometry is already in image
        // coordinates.
        EXPECT_EQ(image.pixelColor(dot->geometry().center()).name(), QLatin1String(colour)) << key;
    }
}

} // namespace
} // namespace veltrane
