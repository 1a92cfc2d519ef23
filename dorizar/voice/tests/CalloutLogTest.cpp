// The call-out log: what it keeps, what it drops as an echo, and its window.
#include "voice/CalloutLog.h"
#include "voice/CalloutLogModel.h"
#include "voice/CalloutLogWindow.h"
#include "ui/Translate.h"

#include "ChildTestProcess.h"
#include "VoiceTestApp.h"

#include <QApplication>
#include <QImage>
#include <QScopeGuard>
#include <QLabel>
#include <QSignalSpy>
#include <QTableView>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// Each test starts an hour after the last one, so no earlier line is echoed.
class CalloutLogTest : public ::testing::Test {
protected:
    // The log is a singleton whose lines outlive each test, so the tests share one rising clock.
    // Because old lines stay in the log, several tests compare counts with what they found at
    // their start.
    CalloutLogTest()
    {
        testing_support::voiceTestApp();
        clockMs() += 3'600'000;
        // The callback captures nothing and reads the static clock at each call, so it stays valid
        // in the singleton after this fixture is gone and sees later changes a test makes to the
        // clock.
        CalloutLog::instance().setClock([] { return clockMs(); });
    }
    static qint64& clockMs()
    {
        static qint64 now = 1'766'000'000'000;  // December 2025
        return now;
    }
    CalloutLog& log() { return CalloutLog::instance(); }
    // Needs a log with at least one line, since an empty one would give index -1. Index 0 is the
    // oldest line.
    const CalloutLog::Entry& newest() { return log().entry(log().count() - 1); }
};

TEST_F(CalloutLogTest, StoresTheLineTrimmedAndTheSymbolUpperCased)
{
    QSignalSpy appended(&log(), &CalloutLog::appended);
    log().append(QStringLiteral(" Watch "), QStringLiteral(" es "), 6512.25, QStringLiteral("  Big buyer.  "));
    ASSERT_EQ(appended.size(), 1);
    EXPECT_EQ(newest().symbol, QStringLiteral("ES"));
    EXPECT_EQ(newest().text, QStringLiteral("Big buyer."));
    EXPECT_EQ(newest().lane, QStringLiteral(" Watch ")) << "the lane is kept as given";
    EXPECT_EQ(newest().atMs, clockMs());
    // The clock stands still here, so the text has to differ from "Big buyer." or the echo rule
    // would drop the line. The price of -3 is stored as 0, which the model shows as an empty cell.
    log().append(QStringLiteral("watch"), QStringLiteral("ES"), -3, QStringLiteral("Offer pulled."));
    EXPECT_EQ(newest().price, 0.0);

    log().append(QStringLiteral("watch"), QStringLiteral("ES"), 1, QStringLiteral("   "));
    log().append(QStringLiteral("watch"), QStringLiteral("ES"), 1, QString());
    EXPECT_EQ(appended.size(), 2) << "blank lines are refused";
}

TEST_F(CalloutLogTest, SameLineAndSymbolWithinTwoSecondsIsStoredOnce)
{
    // 1999 ms after the first line is still an echo and 2000 ms is not, so the window excludes its
    // upper end. Lane and price play no part in the match, while another symbol makes a new line
    // even 10 ms later.
    const struct {
        const char* name;
        qint64 afterMs;
        const char* symbol;
        const char* lane;
        double price;
        bool stored;
    } cases[] = {
        {"echo, other lane and price", 1999, "ES", "duza", 99.0, false},
        {"at two seconds", 2000, "ES", "watch", 0.0, true},
        {"other symbol", 10, "NQ", "watch", 0.0, true},
    };
    for (const auto& c : cases) {
        clockMs() += 3'600'000;
        log().append(QStringLiteral("watch"), QStringLiteral("ES"), 7000, QStringLiteral("Level taken."));
        // A full log drops its oldest line for each new one, so its count stays at kMaxEntries
        // whether or not the line is stored. -1 marks that case, and the signal count alone then
        // decides.
        const int before = log().count() < CalloutLog::kMaxEntries ? log().count() : -1;
        QSignalSpy appended(&log(), &CalloutLog::appended);
        clockMs() += c.afterMs;
        log().append(QString::fromLatin1(c.lane), QString::fromLatin1(c.symbol), c.price, QStringLiteral("Level taken."));
        EXPECT_EQ(appended.size(), c.stored ? 1 : 0) << c.name;
        if (before >= 0) {
            EXPECT_EQ(log().count(), before + (c.stored ? 1 : 0)) << c.name;
        }
    }
    // Only the newest line is compared: A, B, A keeps all three.
    clockMs() += 3'600'000;
    QSignalSpy appended(&log(), &CalloutLog::appended);
    for (const char* text : {"A.", "B.", "A."})
        log().append(QStringLiteral("watch"), QString(), 0, QString::fromLatin1(text));
    EXPECT_EQ(appended.size(), 3);
}

TEST_F(CalloutLogTest, KeepsTheNewestFiveHundred)
{
    for (int i = 0; i < 501; ++i)
        log().append(QStringLiteral("watch"), QString(), 0, QStringLiteral("line %1").arg(i));
    ASSERT_EQ(log().count(), 500);
    EXPECT_EQ(log().entry(0).text, QStringLiteral("line 1"));
    EXPECT_EQ(newest().text, QStringLiteral("line 500"));
}

TEST_F(CalloutLogTest, CellsShowNewYorkTimeThePriceAndTheLaneColour)
{
    // 2025-12-17 15:04:05 UTC is 10:04:05 in New York; 2025-07-01 15:04:05 UTC is 11:04:05.
    CalloutLog::instance().setClock([] { return qint64(1'765'983'845'000); });
    log().append(QStringLiteral("session"), QString(), 0, QStringLiteral("Cash open."));
    // The second line gets an earlier time than the first, so finding it in row 0 below shows that
    // the model orders by arrival and not by clock time.
    CalloutLog::instance().setClock([] { return qint64(1'751'382'245'000); });
    log().append(QStringLiteral("watch"), QStringLiteral("es"), 6512.25, QStringLiteral("Big buyer."));
    CalloutLog::instance().setClock([] { return clockMs(); });

    CalloutLogModel model;
    EXPECT_EQ(model.columnCount(), 4);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), QStringLiteral("11:04:05"));
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), QStringLiteral("10:04:05"));
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("ES"));
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), QStringLiteral("6512.25"));
    EXPECT_EQ(model.data(model.index(1, 2)).toString(), QString());
    EXPECT_EQ(model.data(model.index(0, 3), Qt::ToolTipRole).toString(), QStringLiteral("Big buyer."));
    EXPECT_FALSE(model.data(model.index(0, 2), Qt::ToolTipRole).isValid());
    EXPECT_EQ(model.data(model.index(1, 3), Qt::ForegroundRole).value<QColor>(), QColor(160, 165, 170));
    EXPECT_EQ(model.data(model.index(0, 3), Qt::ForegroundRole).value<QColor>(), QColor(240, 240, 240));
    EXPECT_EQ(model.data(model.index(0, 0), Qt::ForegroundRole).value<QColor>(), QColor(112, 119, 128));
    EXPECT_FALSE(model.data(model.index(model.rowCount(), 3)).isValid());
    EXPECT_EQ(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Call"));
    EXPECT_FALSE(model.headerData(0, Qt::Vertical).isValid());

    // 6.5 and 9.5 get four decimals, 6512.25 and 23110 get two; zero and negative prices count as
    // no price and give an empty text.
    const struct {
        double price;
        const char* text;
    } prices[] = {{6.5, "6.5000"}, {6512.25, "6512.25"}, {23110, "23110.00"}, {0, ""}, {-2, ""}, {9.5, "9.5000"}};
    for (const auto& c : prices)
        EXPECT_EQ(CalloutLogModel::priceText(c.price).toStdString(), c.text) << c.price;
}

TEST_F(CalloutLogTest, WindowListsNewestFirstAndAClickAsksForAJump)
{
    CalloutLogWindow window;
    window.resize(480, 240);
    auto* count = window.findChildren<QLabel*>().at(1);
    // Earlier tests in the same process may have left anything from 0 to 500 lines, so the checks
    // below are relative to this number.
    const int before = window.rowCount();
    EXPECT_EQ(count->text(), before == 1 ? QStringLiteral("1 call") : QStringLiteral("%1 calls").arg(before));

    log().append(QStringLiteral("duza"), QString(), 0, QStringLiteral("I've got your levels."));
    const qint64 saidAt = newest().atMs;
    EXPECT_EQ(window.rowCount(), before + 1 > 500 ? 500 : before + 1);
    EXPECT_EQ(window.textAt(0), QStringLiteral("I've got your levels."));
    EXPECT_EQ(window.textAt(window.rowCount()), QString());

    QSignalSpy jumps(&window, &CalloutLogWindow::jumpRequested);
    auto* view = window.findChild<QTableView*>();
    ASSERT_NE(view, nullptr);
    // Emits the view's own signal in place of a mouse event, so the window need not be shown. Row
    // 0 is the line just added.
    emit view->clicked(view->model()->index(0, 3));
    ASSERT_EQ(jumps.size(), 1);
    EXPECT_EQ(jumps[0][0].toString(), QString()) << "a line without a symbol still jumps";
    EXPECT_EQ(jumps[0][1].toLongLong(), saidAt);
}

TEST_F(CalloutLogTest, EmptyWindowShowsItsNotice)
{
    // The log is process-wide: the empty state is seen in a process of its own.
    if (!qEnvironmentVariableIsSet("VELTRANE_CALLOUT_LOG_CHILD")) {
        // The parent run starts this same test by name with the variable set and then returns. The
        // child finds the variable, passes over this branch and runs the checks below on an empty
        // log.
        testing_support::expectPassesInChild("CalloutLogTest.EmptyWindowShowsItsNotice",
                                             {{QStringLiteral("VELTRANE_CALLOUT_LOG_CHILD"), QStringLiteral("1")}});
        return;
    }
    ASSERT_EQ(log().count(), 0);
    CalloutLogWindow window;
    window.resize(480, 240);
    window.show();
    auto labels = window.findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 3);
    EXPECT_EQ(labels.at(1)->text(), QStringLiteral("0 calls"));
    EXPECT_TRUE(labels.at(2)->isVisible());
    const QImage shot = window.grab().toImage();
    // A label's geometry is relative to its parent, so the parent's position is added to reach the
    // coordinates of the grabbed image. That holds while the parent sits directly in the window.
    const QRect notice = labels.at(2)->geometry().translated(labels.at(2)->parentWidget()->pos());
    // The faint capital letters draw over the dark notice background.
    int faintPixels = 0;
    for (int y = notice.top(); y <= notice.bottom(); ++y)
        for (int x = notice.left(); x <= notice.right(); ++x)
            faintPixels += QColor(shot.pixel(x, y)).lightness() > 60 ? 1 : 0;
    EXPECT_GT(faintPixels, 20);
}

// The count above the log takes its language's number form: French counts 0 as one, Arabic
// says one and two in the word, 3 to 10 in the plural and 11 to 99 in the singular's accusative.
TEST_F(CalloutLogTest, TheCountTakesItsLanguagesNumberForm)
{
    // The log is process-wide: it counts from an empty log in a process of its own.
    if (!qEnvironmentVariableIsSet("VELTRANE_CALLOUT_LOG_CHILD")) {
        testing_support::expectPassesInChild("CalloutLogTest.TheCountTakesItsLanguagesNumberForm",
                                             {{QStringLiteral("VELTRANE_CALLOUT_LOG_CHILD"), QStringLiteral("1")}});
        return;
    }
    ASSERT_EQ(log().count(), 0);
    // A failed ASSERT returns from the test at once; the guard puts English back on that path too.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    // These have to rise: the log grows by appending and nothing here empties it, so a smaller
    // count after a larger one could not be reached.
    const int counts[] = {0, 1, 2, 3, 11, 29, 100, 102};
    const struct {
        const char* code;
        const char* shown[8];
    } languages[] = {
        {"ar", {"0 تنبيه صوتي", "تنبيه صوتي واحد", "تنبيهان صوتيان", "3 تنبيهات صوتية", "11 تنبيهًا صوتيًا",
                "29 تنبيهًا صوتيًا", "100 تنبيه صوتي", "102 تنبيه صوتي"}},
        {"fr", {"0 annonce", "1 annonce", "2 annonces", "3 annonces", "11 annonces", "29 annonces", "100 annonces",
                "102 annonces"}},
        {"de", {"0 Ansagen", "1 Ansage", "2 Ansagen", "3 Ansagen", "11 Ansagen", "29 Ansagen", "100 Ansagen",
                "102 Ansagen"}},
        {"ja", {"コールアウト 0 件", "コールアウト 1 件", "コールアウト 2 件", "コールアウト 3 件", "コールアウト 11 件",
                "コールアウト 29 件", "コールアウト 100 件", "コールアウト 102 件"}},
    };
    // Each language counts the log afresh; the lines it adds stay for the next.
    std::vector<QString> shown[std::size(languages)];
    for (std::size_t l = 0; l < std::size(languages); ++l)
        shown[l].resize(std::size(counts));
    int said = 0;
    for (std::size_t i = 0; i < std::size(counts); ++i) {
        // Tops the log up to the wanted count: from 29 to 100 it adds 71 lines. The rising number
        // in the text and the five-second step each keep a line from being taken as an echo.
        while (log().count() < counts[i]) {
            clockMs() += 5'000;
            log().append(QStringLiteral("watch"), QStringLiteral("ES"), 0, QStringLiteral("Line %1.").arg(++said));
        }
        ASSERT_EQ(log().count(), counts[i]);
        for (std::size_t l = 0; l < std::size(languages); ++l) {
            setLanguage(QString::fromLatin1(languages[l].code));
            // Built after the language is set, so its label is worded in that language; each of
            // the 32 readings gets a fresh window.
            CalloutLogWindow window;
            shown[l][i] = window.findChildren<QLabel*>().at(1)->text();
        }
    }
    for (std::size_t l = 0; l < std::size(languages); ++l)
        for (std::size_t i = 0; i < std::size(counts); ++i)
            EXPECT_EQ(shown[l][i], QString::fromUtf8(languages[l].shown[i])) << languages[l].code << " " << counts[i];
}

} // namespace
} // namespace veltrane
