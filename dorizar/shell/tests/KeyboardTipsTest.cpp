/*
 * Picks menu entries in a skipped-startup shell window and checks when the status bar teaches an
 * entry's shortcut. A pick goes from the menu's signals through the handler that
 * wireKeyboardTips() connects, and ends either as a stored count under kbdteach/n/ or as a tip in
 * the status bar. The fixture's helpers add entries, emit the signals and read the count back.
 * Counts live in the test settings, so SetUp clears them, and reads first wait for the settings
 * writer.
 */
#include "shell/MainShellWindow.h"
#include "services/SettingsBehind.h"
#include "ui/Translate.h"

#include "ShellTestSupport.h"

#include <QAction>
#include <QDateTime>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QSettings>
#include <QStatusBar>
#include <QTest>

#include <limits>
#include <vector>

namespace veltrane {
namespace {

constexpr char kTipProbeKey[] = "Ctrl+Alt+Shift+F12";

class KeyboardTipsTest : public testing_support::SkippedStartupShellFixture {
protected:
    void SetUp() override
    {
        SkippedStartupShellFixture::SetUp();
        // Removing a group key drops the keys below it too, so counts and taught marks left by an
        // earlier test can't turn a first pick into a third one or silence a tip.
        testing_support::TestSettings().remove(QStringLiteral("kbdteach"));
        probe = shell->menuBar()->addMenu(QStringLiteral("&Probe"));
        shell->wireKeyboardTips();
    }

    QAction* addEntry(QMenu* menu, const QString& text, const char* key = kTipProbeKey)
    {
        QAction* action = menu->addAction(text);
        // A null key leaves the entry without a shortcut, and such an entry has nothing to teach.
        // Entries may share the default key, since these tests trigger them through the menu and
        // not by pressing it.
        if (key)
            action->setShortcut(QKeySequence(QString::fromLatin1(key)));
        return action;
    }

    // A pick while the menu is open, as the menu reports it.
    void pick(QAction* action)
    {
        // No aboutToHide follows, so the shell still sees the menu as open when triggered arrives
        // and the half-second limit plays no part.
        emit probe->aboutToShow();
        emit probe->triggered(action);
    }

    static QString tipFor(const QString& entry)
    {
        // The two-argument arg() fills both places in one pass, so a percent sign in the entry
        // text is not replaced again. NativeText differs by platform, which is why the key text is
        // computed here and not spelled out.
        return QString::fromUtf8("Keyboard tip — \"%1\" is %2")
            .arg(entry, QKeySequence(QString::fromLatin1(kTipProbeKey)).toString(QKeySequence::NativeText));
    }

    // As the file holds it once the settings writer landed what it was handed.
    static QVariant counter(const QString& entry)
    {
        // Counts are written behind the caller's back. Without this wait the read could see the
        // value from before the pick.
        waitForSettingsBehind();
        return testing_support::TestSettings().value(QStringLiteral("kbdteach/n/") + entry);
    }

    QMenu* probe = nullptr;
};

TEST_F(KeyboardTipsTest, TheThirdPickThroughAnOpenMenuTeachesTheShortcutOnce)
{
    QAction* entry = addEntry(probe, QStringLiteral("&Flatten Everything..."));
    for (int round = 1; round <= 4; ++round) {
        SCOPED_TRACE(round);
        // Clearing first ties the message checks below to this round; otherwise the tip from round
        // 3 would still be there in round 4.
        shell->statusBar()->clearMessage();
        probe->popup(shell->mapToGlobal(QPoint(10, 10)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(probe));
        probe->setActiveAction(entry);
        // Return activates the entry and closes the menu, so this test runs on the menu's own
        // signals instead of the pair that pick() emits.
        QTest::keyClick(probe, Qt::Key_Return);
        ASSERT_FALSE(probe->isVisible());
        // Rounds 1 and 2 store 1 and 2 and stay silent, round 3 shows the tip, and round 4 shows
        // nothing.
        if (round < 3) {
            EXPECT_EQ(counter(QStringLiteral("Flatten Everything")).toInt(), round);
            EXPECT_TRUE(shell->statusBar()->currentMessage().isEmpty());
        } else if (round == 3) {
            EXPECT_EQ(shell->statusBar()->currentMessage(), tipFor(QStringLiteral("Flatten Everything")));
        } else {
            EXPECT_TRUE(shell->statusBar()->currentMessage().isEmpty()) << "taught once";
        }
    }
    // Teaching removes the counter and the fourth pick doesn't start a new one, so the key is
    // absent rather than 0.
    EXPECT_FALSE(counter(QStringLiteral("Flatten Everything")).isValid());

    // The taught mark outlives the window: a new one never counts the entry again.
    MainShellWindow second(nullptr, nullptr, nullptr, true);
    QMenu* again = second.menuBar()->addMenu(QStringLiteral("&Probe"));
    // The mnemonic sits elsewhere, the three dots are gone and the key differs, yet the text still
    // reduces to "Flatten Everything". The taught mark therefore follows the reduced text, not the
    // action or its shortcut.
    QAction* same = addEntry(again, QStringLiteral("Flatten &Everything"), "Ctrl+F11");
    second.wireKeyboardTips();
    emit again->aboutToShow();
    emit again->triggered(same);
    EXPECT_FALSE(counter(QStringLiteral("Flatten Everything")).isValid());
    EXPECT_TRUE(second.statusBar()->currentMessage().isEmpty());
}

TEST_F(KeyboardTipsTest, TheEntryTextDropsMnemonicsAndThreeDotsButKeepsTheEllipsis)
{
    struct Case {
        const char* text;
        const char* entry; // null: never counted
    };
    // Both ampersands of "&&" go, which leaves two spaces in "Fish  Chips". The slash in
    // "Chart/Levels" stays in the settings key and must read back under the same path. "&..."
    // reduces to nothing, so there is no name to count under.
    const std::vector<Case> cases{
        {"&Preferences...", "Preferences"},
        {"  Save &As\xE2\x80\xA6 ", "Save As\xE2\x80\xA6"},
        {"Fish && Chips", "Fish  Chips"},
        {"Chart/Levels", "Chart/Levels"},
        {"&...", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        testing_support::TestSettings().remove(QStringLiteral("kbdteach"));
        pick(addEntry(probe, QString::fromUtf8(c.text)));
        if (!c.entry) {
            // The check is for absence, so the writer has to finish first; an early look would
            // find no key even if one were on its way.
            waitForSettingsBehind();
            EXPECT_TRUE(testing_support::TestSettings().allKeys().filter(QStringLiteral("kbdteach")).isEmpty());
            continue;
        }
        EXPECT_EQ(counter(QString::fromUtf8(c.entry)).toInt(), 1);
    }
}

TEST_F(KeyboardTipsTest, OnlyPicksWithinHalfASecondOfAMenuClosingCount)
{
    QAction* entry = addEntry(probe, QStringLiteral("Cancel All"));
    emit probe->triggered(entry);
    EXPECT_FALSE(counter(QStringLiteral("Cancel All")).isValid()) << "no menu opened since the window was made";

    // The deadline is the close plus 500 ms; each case says how long ago the menu closed.
    struct Case {
        const char* name;
        qint64 closedAgoMs;
        int counted;
    };
    // The counts add up over the cases. 400 ms ago gives a deadline 100 ms ahead, so the pick
    // counts; 501 ms ago gives one already 1 ms past, so the count stays 1; the open menu brings
    // it to 2.
    const std::vector<Case> cases{
        {"400 ms after the close", 400, 1},
        {"501 ms after the close", 501, 1},
        {"while a menu is open", -1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Writing the deadline directly spares the test real waiting. The largest qint64 stands
        // for an open menu, as no clock value can pass it.
        shell->menuUseDeadline = c.closedAgoMs < 0 ? std::numeric_limits<qint64>::max()
                                                   : QDateTime::currentMSecsSinceEpoch() - c.closedAgoMs + 500;
        emit probe->triggered(entry);
        EXPECT_EQ(counter(QStringLiteral("Cancel All")).toInt(), c.counted);
    }
}

TEST_F(KeyboardTipsTest, StoredCountsSharedTextsNestedMenusAndEntriesWithoutAShortcut)
{
    QMenu* nested = probe->addMenu(QStringLiteral("&More"));
    QAction* deep = addEntry(nested, QStringLiteral("&Reverse"));
    QAction* twin = addEntry(probe, QStringLiteral("Reverse"));
    QAction* bare = addEntry(probe, QStringLiteral("No Key"), nullptr);
    // It has a shortcut and belongs to the window, but sits in no menu, so having a shortcut alone
    // must not be enough to be counted.
    QAction* loose = new QAction(QStringLiteral("Loose"), shell.get());
    loose->setShortcut(QKeySequence(QString::fromLatin1(kTipProbeKey)));

    pick(deep);
    pick(twin);
    EXPECT_EQ(counter(QStringLiteral("Reverse")).toInt(), 2) << "one counter per text, at any depth";
    pick(bare);
    pick(loose);
    pick(nullptr);
    EXPECT_FALSE(counter(QStringLiteral("No Key")).isValid());
    EXPECT_FALSE(counter(QStringLiteral("Loose")).isValid()) << "not in the menu bar";

    // A stored 5 is already beyond the third pick. The next pick must still teach, so the limit
    // has to be tested as "at least", not as "equal to".
    testing_support::TestSettings().setValue(QStringLiteral("kbdteach/n/Reverse"), 5);
    pick(twin);
    EXPECT_EQ(shell->statusBar()->currentMessage(), tipFor(QStringLiteral("Reverse")));

    testing_support::TestSettings().setValue(QStringLiteral("kbdteach/n/No Key"), QStringLiteral("junk"));
    // The entry was passed over above for lack of a shortcut. Given one now, it counts without
    // wiring the tips again: the junk reads as 0, and 0 + 1 is stored.
    bare->setShortcut(QKeySequence(QString::fromLatin1(kTipProbeKey)));
    pick(bare);
    EXPECT_EQ(counter(QStringLiteral("No Key")).toInt(), 1) << "a value of the wrong type reads as 0";
}

TEST_F(KeyboardTipsTest, TheTipReadsInTheLanguageShown)
{
    // The language outlives the fixture, so the guard puts English back even when the test returns
    // early; other tests compare English text.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    // The entry name is already part of each expected tip, so %1 takes the shortcut here, unlike
    // in tipFor().
    const struct {
        const char* language;
        const char* tip;
    } cases[] = {
        {"de", "Tastatur-Tipp — „Probe“ ist %1"},
        {"ja", "キーボードのヒント — 「Probe」は %1"},
        {"ar", "تلميح لوحة المفاتيح — «Probe» هو %1"},
    };
    const QString keys = QKeySequence(QString::fromLatin1(kTipProbeKey)).toString(QKeySequence::NativeText);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(QString::fromLatin1(c.language));
        // Every language uses the entry text "Probe", which is taught once. Without this reset the
        // second language would get no tip.
        testing_support::TestSettings().remove(QStringLiteral("kbdteach"));
        shell->statusBar()->clearMessage();
        QAction* entry = addEntry(probe, QStringLiteral("Probe"));
        for (int round = 0; round < 3; ++round)
            pick(entry);
        EXPECT_EQ(shell->statusBar()->currentMessage(), QString::fromUtf8(c.tip).arg(keys));
        probe->removeAction(entry);
    }
}

} // namespace
} // namespace veltrane
