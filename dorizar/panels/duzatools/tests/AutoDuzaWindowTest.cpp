/*
 * Checks the texts of the auto-duza panel in two ways: the free formatting functions are called
 * directly, and the window's labels, buttons and log are read back as a user would see them. The
 * window cases plant days and trades straight into the model behind the window, call refresh(),
 * and compare the labels with figures worked out by hand. A fixed clock makes the time stamps
 * repeatable. The window keeps a pointer to the duza, so the duza is created first and destroyed
 * last.
 */
#include "panels/duzatools/AutoDuzaWindow.h"

#include "paper/AutoDuza.h"
#include "paper/AutoDuzaRules.h"
#include "paper/DuzaTrade.h"

#include "IsolatedHomeFixture.h"
#include "panels/framework/tests/FrameworkTestSupport.h"

#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace veltrane {

// Gives the tests a writable reference to the model inside an AutoDuza, so records can be planted
// without running a trade. It stands outside the unnamed namespace because a struct declared in
// there would be a different type from veltrane::AutoDuzaTestPeer.
struct AutoDuzaTestPeer {
    static AutoDuzaModel& model(AutoDuza& duza) { return duza.model; }
};

namespace {

// 13:30:05 UTC on a January day: 08:30:05 in New York.
const qint64 kJanuaryMs = QDateTime(QDate(2026, 1, 14), QTime(13, 30, 5), QTimeZone::utc()).toMSecsSinceEpoch();

// Builds a finished trade that lasts one minute, with consistent prices, points and dollars: 6
// points give an exit at 5006 and 300 dollars. The result follows the sign, so zero points count
// as a stop. The entry and exit times stay in January 2026 whatever date is passed, which lets a
// case set the journal date apart from the clock.
DuzaTrade closedTrade(const QString& date, double pts)
{
    DuzaTrade t;
    t.date = date;
    t.entryAt = kJanuaryMs;
    t.entryPx = 5000;
    t.exitAt = kJanuaryMs + 60'000;
    t.exitPx = 5000 + pts;
    t.pts = pts;
    t.usd = pts * 50;
    t.result = pts > 0 ? QStringLiteral("target") : QStringLiteral("stop");
    return t;
}

TEST(AutoDuzaTextTest, MoneyPointsAndClockTexts)
{
    struct Case {
        double value;
        const char* money;
        const char* points;
    };
    // The dollar text is whole and puts the sign before the dollar sign, so -1.5 reads "-$2". The
    // other text keeps two decimals and writes a plus even for zero.
    for (const Case& c : std::vector<Case>{{0, "+0.00", "$0"}, {12, "+12.00", "$12"}, {-1.5, "-1.50", "-$2"},
                                           {-40, "-40.00", "-$40"}, {1175, "+1175.00", "$1175"}}) {
        EXPECT_EQ(autoDuzaMoney(c.value), QString::fromLatin1(c.money)) << c.value;
        EXPECT_EQ(autoDuzaPoints(c.value), QString::fromLatin1(c.points)) << c.value;
    }
    // The stamp is 13:30:05 UTC, and New York is five hours behind in January. The flag adds the
    // seconds.
    EXPECT_EQ(duzaClockText(kJanuaryMs, false), QStringLiteral("08:30"));
    EXPECT_EQ(duzaClockText(kJanuaryMs, true), QStringLiteral("08:30:05"));
    // An index of -1 with an empty first argument must still give a session to work with.
    EXPECT_EQ(autoDuzaDefaultSession({}, -1).to, 955);
}

TEST(AutoDuzaTextTest, TradeLinesForClosedAndOpenTrades)
{
    DuzaTrade closed = closedTrade(QStringLiteral("2026-01-14"), 6);
    // The side is flipped after the points were set, and the line still reads +6.00 for a short
    // that rose from 5000 to 5006. The text therefore prints the stored pts and usd and does not
    // work them out from the prices.
    closed.isLong = false;
    closed.qty = 2;
    EXPECT_EQ(duzaTradeLine(closed), QStringLiteral("08:30  short 2 @ 5000.00 → 5006.00 · target · +6.00 pts ($300)"));
    // Side and quantity come from the defaults, long and 1. With no entry time the clock part is
    // empty, which leaves the two separating spaces at the start of the line.
    DuzaTrade open;
    open.entryPx = 4901;
    open.label = QStringLiteral("the put wall");
    EXPECT_EQ(duzaTradeLine(open), QStringLiteral("  long 1 @ 4901.00 · the put wall · open")) << "no entry time";
}

class AutoDuzaWindowTest : public testing_support::IsolatedHomeFixture {
protected:
    // Runs before SetUp, since Qt needs its application object before the first widget is built.
    AutoDuzaWindowTest() { testing_support::frameworkTestApp(); }

    void SetUp() override
    {
        IsolatedHomeFixture::SetUp();
        duza = std::make_unique<AutoDuza>();
        window = std::make_unique<AutoDuzaWindow>(duza.get());
        // Replaces the window's clock after construction, so log stamps written from here on read
        // 08:30:05.
        window->now = [] { return kJanuaryMs; };
    }
    void TearDown() override
    {
        // The window goes first because it was built on the raw pointer to the duza.
        window.reset();
        duza.reset();
        IsolatedHomeFixture::TearDown();
    }

    // Changes made through this reference reach the labels at the next window->refresh().
    AutoDuzaModel& model() { return AutoDuzaTestPeer::model(*duza); }
    // Finds the large figures by font size, as labels more than 6 points larger than the window's
    // own font. A change to the fonts can therefore change which labels these tests see.
    QList<QLabel*> figures() const
    {
        QList<QLabel*> values;
        for (QLabel* label : window->findChildren<QLabel*>()) {
            if (label->font().pointSizeF() > window->font().pointSizeF() + 6)
                values.append(label);
        }
        return values;
    }
    // Returns the first label text with this prefix, or an empty string when no label has it, so
    // isEmpty() on the answer means the line is not shown.
    QString labelWith(const QString& prefix) const
    {
        for (QLabel* label : window->findChildren<QLabel*>())
            if (label->text().startsWith(prefix))
                return label->text();
        return {};
    }
    // The label must exist: the pointer found is used without a check, so renaming an object in
    // the window means renaming it here too.
    QString named(const char* name) const
    {
        return window->findChild<QLabel*>(QString::fromLatin1(name))->text();
    }

    std::unique_ptr<AutoDuza> duza;
    std::unique_ptr<AutoDuzaWindow> window;
};

TEST_F(AutoDuzaWindowTest, TheFiguresRecordAndDrawdownOfThreeTradesToday)
{
    // The pointers are collected once and read again after refresh(), so the window has to update
    // these labels in place and not build new ones.
    const QList<QLabel*> values = figures();
    ASSERT_EQ(values.size(), 3);
    for (QLabel* value : values)
        EXPECT_EQ(value->text(), QStringLiteral("—"));
    EXPECT_EQ(labelWith(QStringLiteral("The record")), QStringLiteral("The record starts with the first closed trade."));

    AutoDuzaDay older;
    older.date = QStringLiteral("2024-05-01");
    AutoDuzaDay latest;
    latest.date = QStringLiteral("2024-05-02");
    // The latest day comes first. The fixed clock stands in 2026, yet the figures below are those
    // of 2024-05-02, the front record.
    model().days = {latest, older};
    model().trades = {closedTrade(QStringLiteral("2024-05-01"), 10), closedTrade(QStringLiteral("2024-05-02"), 4),
                      closedTrade(QStringLiteral("2024-05-02"), -12), closedTrade(QStringLiteral("2024-05-02"), 4)};
    window->refresh();
    // Of the four trades three belong to the latest day: 4 - 12 + 4 = -4 points, two wins and one
    // loss, and -4 × 50 = -200 dollars.
    EXPECT_EQ(values[0]->text(), QStringLiteral("-4.00")) << "today is the latest day record";
    EXPECT_EQ(values[1]->text(), QStringLiteral("2 · 1"));
    EXPECT_EQ(values[2]->text(), QStringLiteral("-$200"));
    // The record covers both days. May 1 ends at +10 and is green, May 2 at -4 is not, and three
    // wins of four make 75%. The running total goes 10, 14, 2, 6, so the deepest fall is from 14
    // to 2, or -12.
    EXPECT_EQ(labelWith(QStringLiteral("Record")),
              QStringLiteral("Record: 2 days, 1 green · 75% wins · +6.00 pts ($300) · max drawdown -12.00"));

    // The model still holds two day records, but the line now says one day, so days are counted
    // from the trades. Two wins of three round to 67%, and the total runs 4, -8, -4, again a fall
    // of 12.
    model().trades = {closedTrade(QStringLiteral("2024-05-02"), 4), closedTrade(QStringLiteral("2024-05-02"), -12),
                      closedTrade(QStringLiteral("2024-05-02"), 4)};
    window->refresh();
    EXPECT_EQ(labelWith(QStringLiteral("Record")),
              QStringLiteral("Record: 1 day, 0 green · 67% wins · -4.00 pts (-$200) · max drawdown -12.00"));
}

TEST_F(AutoDuzaWindowTest, OpenTradeAndLevelsFollowTheArmedState)
{
    EXPECT_TRUE(named("auto-duza-levels").isEmpty()) << "disarmed, nothing to say";
    duza->setArmed(true);
    window->refresh();
    EXPECT_EQ(named("auto-duza-levels"), QStringLiteral("No levels yet today."));
    EXPECT_FALSE(labelWith(QStringLiteral("Flat.")).isEmpty());
    EXPECT_EQ(window->findChild<QPushButton*>(QStringLiteral("auto-duza-arm"))->text(), QStringLiteral("DISARM"));

    AutoDuzaDay day;
    day.date = QStringLiteral("2026-01-14");
    day.sessionIndex = 99;  // beyond the rules' sessions: the default session
    DuzaLevelState level;
    // Nothing stands before the first separator in the text expected below for this leg index, and
    // the touch count is the 1 of "1/2".
    level.legIndex = 7;
    level.level.label = QStringLiteral("the put wall");
    level.level.price = 4900;
    level.touches = 1;
    level.resting = true;
    day.levelStates = {level};
    model().days = {day};
    DuzaTrade open;
    open.entryAt = kJanuaryMs;
    open.entryPx = 4901;
    open.label = QStringLiteral("the put wall");
    model().trades = {open};
    window->refresh();
    EXPECT_EQ(named("auto-duza-levels"), QStringLiteral(" · the put wall 4900.00 · 1/2 · resting"));
    EXPECT_EQ(labelWith(QStringLiteral("Open: ")), QStringLiteral("Open: 08:30  long 1 @ 4901.00 · the put wall · open"));
}

// Arming changes the status line and the arm button's word: both buttons stay put.
TEST_F(AutoDuzaWindowTest, ArmAndResetKeepTheirPlaceWhateverTheStatusSays)
{
    window->resize(380, 500);
    window->show();
    const auto places = [this] {
        // Changed label texts post layout requests. They are delivered here at once, or geometry()
        // would still give the places from before the change.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QList<QRect> rects;
        for (const char* name : {"auto-duza-arm", "auto-duza-reset"})
            rects.append(window->findChild<QPushButton*>(QLatin1String(name))->geometry());
        return rects;
    };
    window->refresh();
    const QList<QRect> disarmed = places();
    const QString before = named("auto-duza-status");
    duza->setArmed(true);
    window->refresh();
    // Without a different status text the comparison of places would prove nothing, so the test
    // stops here if the text stayed the same.
    ASSERT_NE(named("auto-duza-status"), before);
    EXPECT_EQ(places(), disarmed);
}

TEST_F(AutoDuzaWindowTest, TheLogStampsEasternTimeAndShowsBracketsAsText)
{
    auto* log = window->findChild<QTextBrowser*>(QStringLiteral("auto-duza-log"));
    EXPECT_FALSE(log->toPlainText().isEmpty()) << "the plan sentence opens the log";
    // Drops the opening plan sentence, so that what follows is the whole log.
    log->clear();
    emit duza->logLine(QStringLiteral("resting <b>buy</b>"));
    emit duza->logLine(QString());
    // Had the line been inserted as HTML, the tags would be missing from the plain text. The empty
    // line must add no stamp of its own, and simplified() evens out the spacing.
    EXPECT_EQ(log->toPlainText().simplified(), QStringLiteral("08:30:05 resting <b>buy</b>"))
        << "one line, stamped, the markup shown as text";
    EXPECT_TRUE(named("auto-duza-foot").contains(QStringLiteral("Simulated results")));
    EXPECT_EQ(window->findChild<QPushButton*>(QStringLiteral("auto-duza-reset"))->text(),
              QStringLiteral("RESET THE RECORD"));
}

TEST_F(AutoDuzaWindowTest, WithoutADuzaTheWindowShowsDashesAndNoCommissions)
{
    AutoDuzaWindow bare(nullptr);
    EXPECT_TRUE(bare.findChild<QLabel*>(QStringLiteral("auto-duza-foot"))->text().contains(QStringLiteral("no commissions")));
    // Both handlers must cope with a null duza and leave the status empty.
    bare.onArmClicked();
    bare.onResetClicked();
    EXPECT_TRUE(bare.findChild<QLabel*>(QStringLiteral("auto-duza-status"))->text().isEmpty());
}

} // namespace
} // namespace veltrane
