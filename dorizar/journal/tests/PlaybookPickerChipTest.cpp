/*
 * Presses the chip as a user would and works the modal dialog that opens, then checks the link the
 * chip holds and the signal it sends. The playbooks come from rows the fixture writes straight
 * into the journal database, so a test decides their order and content, broken ones included. The
 * dialog runs an event loop inside the mouse press; actions on it are therefore queued before the
 * press and run while it is open. One test needs a process that has not touched the journal yet
 * and is started again as a child for that.
 */
#include "journal/PlaybookDoc.h"
#include "journal/PlaybookPickerChip.h"
#include "journal/PlaybookStore.h"

#include "journal/JournalDb.h"
#include "journal/TagPalette.h"
#include "ui/UiPalette.h"

#include "ChildTestProcess.h"
#include "JournalFileLock.h"
#include "JournalViewsTestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <memory>

namespace veltrane {
namespace {

class PlaybookPickerChipTest : public testing_support::JournalViewsTest {
protected:
    void SetUp() override
    {
        JournalViewsTest::SetUp();
        // Makes sure the table exists before the rows are cleared, as the DELETE would fail
        // without it. Each test then starts with no saved playbooks.
        ASSERT_TRUE(sql(QStringLiteral("CREATE TABLE IF NOT EXISTS playbook (id INTEGER PRIMARY KEY, name TEXT NOT NULL "
                                       "DEFAULT '', json TEXT NOT NULL DEFAULT '', updated_ms INTEGER NOT NULL DEFAULT 0)")));
        ASSERT_TRUE(sql(QStringLiteral("DELETE FROM playbook")));
    }
    void TearDown() override
    {
        // Runs before the base class tears down, while the journal connection can still be used.
        sql(QStringLiteral("DELETE FROM playbook"));
        JournalViewsTest::TearDown();
    }
    // Works on the journal's named connection, so the base class has to be set up before this is
    // called. Returns false if the statement fails.
    static bool sql(const QString& statement)
    {
        QSqlQuery query(QSqlDatabase::database(QLatin1String(JournalDb::kConnectionName)));
        return query.exec(statement);
    }
    // Returns the id of the new row, or -1 if the insert failed. The JSON is stored as given,
    // which lets a test save text that cannot be read as a playbook.
    static qint64 savePlaybook(const QString& name, const QString& json, qint64 updatedMs)
    {
        QSqlQuery query(QSqlDatabase::database(QLatin1String(JournalDb::kConnectionName)));
        query.prepare(QStringLiteral("INSERT INTO playbook(name, json, updated_ms) VALUES(?, ?, ?)"));
        query.addBindValue(name);
        query.addBindValue(json);
        query.addBindValue(updatedMs);
        return query.exec() ? query.lastInsertId().toLongLong() : -1;
    }
    static QString nodesJson(const QString& nodes) { return QStringLiteral("{\"name\":\"p\",\"nodes\":[%1]}").arg(nodes); }

    // Presses the chip; `inDialog` runs once the modal dialog shows.
    static void pressWithDialog(PlaybookPickerChip& chip, std::function<void(QDialog&)> inDialog)
    {
        bool ran = false;
        // Queued before the press, because the dialog keeps sendEvent from returning until it
        // closes. Its own event loop picks the timer up. The captured references stay valid that
        // long, since this function is still waiting.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            ran = true;
            // The callback may click a button that closes the dialog, so it is looked at again
            // only through a guarded pointer.
            const QPointer<QDialog> open(dialog);
            inDialog(*dialog);
            // A failed check inside leaves the dialog open; never hang on it.
            if (open && open->isVisible())
                open->reject();
        });
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), chip.mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&chip, &press);
        // Without this check a press that opened no dialog would skip all the expectations in the
        // callback and still pass.
        EXPECT_TRUE(ran);
    }
    static QListWidget* list(QDialog& dialog, const char* name)
    {
        return dialog.findChild<QListWidget*>(QString::fromLatin1(name));
    }
    // Looks for the exact text and returns null if there is none, which a test also uses to show
    // that a button is absent.
    static QPushButton* button(QDialog& dialog, const QString& text)
    {
        for (QPushButton* b : dialog.findChildren<QPushButton*>())
            if (b->text() == text)
                return b;
        return nullptr;
    }
};

// The rules for nodes, checked here on an object that is already parsed. Ids 0 and -4 and the
// second 7 are skipped, which leaves 7, 8 and 9; node 9 gets the defaults, kind 1 and colour 3.
TEST_F(PlaybookPickerChipTest, TheReaderSkipsBadIdsAndClampsKindAndColour)
{
    const QJsonObject object = QJsonDocument::fromJson(
        R"({"nodes":[{"id":0},{"id":-4},{"id":7,"label":"A","kind":9,"color":15},{"id":7,"label":"B"},
                     {"id":8,"kind":-2,"color":-1},{"id":9}]})").object();
    PlaybookDoc doc;
    ASSERT_TRUE(playbookFromJson(object, &doc));
    ASSERT_EQ(doc.nodes.size(), 3);
    EXPECT_EQ(doc.nodes[0].label, QStringLiteral("A"));
    EXPECT_EQ(doc.nodes[0].kind, 3);
    EXPECT_EQ(doc.nodes[0].color, 11);
    EXPECT_EQ(doc.nodes[1].kind, 0);
    EXPECT_EQ(doc.nodes[1].color, 0);
    EXPECT_EQ(doc.nodes[2].kind, 1);
    EXPECT_EQ(doc.nodes[2].color, 3);
    EXPECT_FALSE(playbookFromJson(QJsonObject{{"name", "x"}}, &doc));
    // A null target is refused rather than written to.
    EXPECT_FALSE(playbookFromJson(object, nullptr));
}

TEST_F(PlaybookPickerChipTest, SnapshotsListNewestFirstAndLoadByBoundId)
{
    // "{}" has no nodes and could not be opened as a playbook, yet the row is listed: listing does
    // not depend on the JSON.
    const qint64 older = savePlaybook(QStringLiteral("old"), QStringLiteral("{}"), 100);
    const qint64 newer = savePlaybook(QStringLiteral("new"), QStringLiteral("{\"nodes\":[]}"), 200);
    const QList<PlaybookSnapshot> snapshots = listPlaybookSnapshots();
    ASSERT_EQ(snapshots.size(), 2);
    EXPECT_EQ(snapshots[0].id, newer);
    EXPECT_EQ(snapshots[1].id, older);
    QString name;
    QString json;
    ASSERT_TRUE(loadPlaybookSnapshot(newer, &name, &json));
    EXPECT_EQ(name, QStringLiteral("new"));
    EXPECT_FALSE(loadPlaybookSnapshot(987654, &name, &json));
    EXPECT_EQ(name, QStringLiteral("new")) << "outputs untouched";
}

TEST_F(PlaybookPickerChipTest, WithoutSavedPlaybooksOnlyTheHintShowsAndLinkChangesNothing)
{
    PlaybookPickerChip chip;
    QSignalSpy changed(&chip, &PlaybookPickerChip::playbookChanged);
    pressWithDialog(chip, [&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Link Playbook Setup"));
        EXPECT_EQ(dialog.size(), QSize(440, 460));
        QListWidget* snapshots = list(dialog, "playbookSnapshotList");
        ASSERT_EQ(snapshots->count(), 1);
        EXPECT_EQ(snapshots->item(0)->text().toStdString(),
                  "No saved playbooks yet — build one in the Playbook window first.");
        // The hint cannot be selected or clicked, so Link finds nothing to link and no signal is
        // sent.
        EXPECT_EQ(snapshots->item(0)->flags(), Qt::NoItemFlags);
        EXPECT_EQ(button(dialog, QStringLiteral("Clear link")), nullptr);
        button(dialog, QStringLiteral("Link"))->click();
    });
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(chip.isLinked());
}

// In a process of its own, as a trader's first look at the list in a session is: nothing of
// the journal is known yet, not even whether it holds the playbook table.
constexpr char kPickerLockChildVar[] = "VELTRANE_TEST_PICKER_LOCK_CHILD";

class PlaybookPickerChipLockChild : public PlaybookPickerChipTest {
protected:
    // In a normal run the test is skipped before the journal is set up. The variable is set for
    // the child process alone.
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet(kPickerLockChildVar))
            GTEST_SKIP() << "runs only as the child of PlaybookPickerChipLock";
        PlaybookPickerChipTest::SetUp();
    }
    void TearDown() override
    {
        // TearDown runs even after a skip in SetUp. The same condition keeps it from tearing down
        // what was never set up.
        if (qEnvironmentVariableIsSet(kPickerLockChildVar))
            PlaybookPickerChipTest::TearDown();
    }
};

TEST(PlaybookPickerChipLock, ADialogOpenedWhileTheJournalIsLockedFillsAndPreselectsOnceItIsFree)
{
    testing_support::journalApp();
    // The text has to match the suite and test name of the TEST_F below, so rename both together.
    testing_support::expectPassesInChild(
        "PlaybookPickerChipLockChild.ADialogOpenedWhileTheJournalIsLockedFillsAndPreselectsOnceItIsFree",
        {{QString::fromLatin1(kPickerLockChildVar), QStringLiteral("1")}});
}

TEST_F(PlaybookPickerChipLockChild, ADialogOpenedWhileTheJournalIsLockedFillsAndPreselectsOnceItIsFree)
{
    const qint64 id = savePlaybook(QStringLiteral("Breakout"),
                                   nodesJson(QStringLiteral("{\"id\":2,\"label\":\"Breakout Setup\",\"kind\":1},"
                                                            "{\"id\":4,\"label\":\"Enter Long\",\"kind\":3}")),
                                   500);
    PlaybookPickerChip chip;
    // Node 4 is the second of the two nodes, so a correct preselection ends on row 1 and cannot be
    // mistaken for a default of row 0.
    chip.setLink(id, 4, QStringLiteral("Enter Long"), 0);
    testing_support::JournalFileLock lock(*store);
    lock.hold();
    pressWithDialog(chip, [&](QDialog& dialog) {
        QListWidget* snapshots = list(dialog, "playbookSnapshotList");
        QListWidget* nodes = list(dialog, "playbookNodeList");
        // An empty list, not the hint that no playbooks exist. While the journal is locked the
        // dialog does not know that yet and must not say so.
        EXPECT_EQ(snapshots->count(), 0) << "nothing read yet";
        lock.release();
        QElapsedTimer bound;
        bound.start();
        // The lists fill from events, so the loop has to keep them running. It stops as soon as
        // nodes appear, or after 10 seconds so that a failure does not hang.
        while (nodes->count() == 0 && bound.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        ASSERT_EQ(snapshots->count(), 1);
        EXPECT_EQ(snapshots->currentRow(), 0);
        ASSERT_EQ(nodes->count(), 2);
        EXPECT_EQ(nodes->currentRow(), 1);
    });
}

TEST_F(PlaybookPickerChipTest, LinkingADecisionNodeEmitsOnceWithTheBareLabel)
{
    const qint64 id = savePlaybook(QStringLiteral("Breakout"),
                                   nodesJson(QStringLiteral("{\"id\":1,\"label\":\"Frame\",\"kind\":0},"
                                                            "{\"id\":2,\"label\":\"Breakout Setup\",\"kind\":1,\"color\":4},"
                                                            "{\"id\":3,\"label\":\"Retest\",\"kind\":2},"
                                                            "{\"id\":4,\"label\":\"Enter Long\",\"kind\":3,\"color\":0}")),
                                   500);
    PlaybookPickerChip chip;
    QSignalSpy changed(&chip, &PlaybookPickerChip::playbookChanged);
    pressWithDialog(chip, [&](QDialog& dialog) {
        QListWidget* snapshots = list(dialog, "playbookSnapshotList");
        QListWidget* nodes = list(dialog, "playbookNodeList");
        snapshots->setCurrentRow(0);
        // Of the four nodes, only kinds 1 and 3 can be linked. The group of kind 0 and the node of
        // kind 2 are left out, so row 0 is node 2.
        ASSERT_EQ(nodes->count(), 2);
        EXPECT_EQ(nodes->item(0)->text().toStdString(), "◆ Breakout Setup");
        EXPECT_EQ(nodes->item(1)->text().toStdString(), "● Enter Long");
        EXPECT_EQ(nodes->item(0)->foreground().color(), TagPalette::color(4));
        nodes->setCurrentRow(0);
        button(dialog, QStringLiteral("Link"))->click();
    });
    ASSERT_EQ(changed.count(), 1);
    // The arguments are the playbook's id, the node's id, its label and its colour index. The
    // symbol shown before the name in the list is for display and must not reach the label.
    EXPECT_EQ(changed.first().at(0).toLongLong(), id);
    EXPECT_EQ(changed.first().at(1).toInt(), 2);
    EXPECT_EQ(changed.first().at(2).toString(), QStringLiteral("Breakout Setup"));
    EXPECT_EQ(changed.first().at(3).toInt(), 4);
    EXPECT_TRUE(chip.isLinked());

    // Opened again, the link is pre-selected; Cancel changes nothing.
    pressWithDialog(chip, [&](QDialog& dialog) {
        EXPECT_EQ(list(dialog, "playbookSnapshotList")->currentRow(), 0);
        EXPECT_EQ(list(dialog, "playbookNodeList")->currentRow(), 0);
        button(dialog, QStringLiteral("Cancel"))->click();
    });
    // Still the one signal from the first dialog.
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(PlaybookPickerChipTest, APlaybookWithoutLinkableNodesShowsTheHintAndAnUnloadableOneNothing)
{
    // The times 300 and 200 decide the order, so the unreadable playbook is row 0 and the unnamed
    // one row 1.
    savePlaybook(QStringLiteral("broken"), QStringLiteral("not json"), 300);
    savePlaybook(QStringLiteral(""), nodesJson(QStringLiteral("{\"id\":1,\"kind\":0},{\"id\":2,\"kind\":2}")), 200);
    PlaybookPickerChip chip;
    QSignalSpy changed(&chip, &PlaybookPickerChip::playbookChanged);
    pressWithDialog(chip, [&](QDialog& dialog) {
        QListWidget* snapshots = list(dialog, "playbookSnapshotList");
        QListWidget* nodes = list(dialog, "playbookNodeList");
        ASSERT_EQ(snapshots->count(), 2);
        EXPECT_EQ(snapshots->item(1)->text(), QStringLiteral("(unnamed snapshot)"));
        snapshots->setCurrentRow(0);
        EXPECT_EQ(nodes->count(), 0) << "an unloadable playbook leaves the list empty";
        snapshots->setCurrentRow(1);
        ASSERT_EQ(nodes->count(), 1);
        EXPECT_EQ(nodes->item(0)->text(), QStringLiteral("(no Decision/Outcome nodes in this playbook)"));
        // Makes the hint the current row, which the list allows from code. Link must still see
        // that there is no node behind it.
        nodes->setCurrentRow(0);
        button(dialog, QStringLiteral("Link"))->click();
    });
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(PlaybookPickerChipTest, ALinkToAVanishedSnapshotCanStillBeCleared)
{
    PlaybookPickerChip chip;
    // The table is empty, so this id belongs to no row. Clearing has to depend on the link the
    // chip holds, not on finding the playbook. The spy comes after this call and records the
    // clearing alone.
    chip.setLink(424242, 5, QStringLiteral("Gone"), 2);
    QSignalSpy changed(&chip, &PlaybookPickerChip::playbookChanged);
    pressWithDialog(chip, [&](QDialog& dialog) {
        EXPECT_EQ(list(dialog, "playbookSnapshotList")->currentItem(), nullptr);
        QPushButton* clear = button(dialog, QStringLiteral("Clear link"));
        ASSERT_NE(clear, nullptr);
        clear->click();
    });
    ASSERT_EQ(changed.count(), 1);
    // The values for no link: playbook -1, node 0, an empty label and colour -1.
    EXPECT_EQ(changed.first().at(0).toLongLong(), -1);
    EXPECT_EQ(changed.first().at(1).toInt(), 0);
    EXPECT_TRUE(changed.first().at(2).toString().isEmpty());
    EXPECT_EQ(changed.first().at(3).toInt(), -1);
    EXPECT_FALSE(chip.isLinked());
    EXPECT_EQ(chip.snapshotId, -1);
}

TEST_F(PlaybookPickerChipTest, AChipDestroyedWhileItsDialogRunsIsNotTouchedAfterwards)
{
    auto owner = std::make_unique<QWidget>();
    auto* chip = new PlaybookPickerChip(owner.get());
    bool dialogRan = false;
    QTimer::singleShot(0, [&] {
        dialogRan = QApplication::activeModalWidget() != nullptr;
        // Destroys the chip while its own mouse handler is still waiting for the dialog. Nothing
        // else closes the dialog, so the press returns only if losing the chip also ends it, and
        // the handler must not use its members after that.
        owner.reset();
    });
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(chip, &press);
    EXPECT_TRUE(dialogRan);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(PlaybookPickerChipTest, PaintsTheLinkAsAChipAndADisabledChipIgnoresClicks)
{
    PlaybookPickerChip chip;
    chip.resize(160, 26);
    EXPECT_EQ(chip.sizeHint(), QSize(160, 26));
    // Both indexes lie outside the palette, one past its end and one below its start, and both
    // have to give the same fallback colour.
    for (int colour : {12, -1}) {
        chip.setLink(1, 2, QStringLiteral("Breakout"), colour);
        const QImage shot = render(chip);
        // The label's ink in the fallback slate. Near it rather than equal: how many of an
        // 8-point label's pixels are fully inked depends on the font's hinting.
        const QColor ink(0x94, 0xa3, 0xb8);
        bool slate = false;
        for (int x = 0; x < 80 && !slate; ++x)
            for (int y = 2; y < 24 && !slate; ++y) {
                const QColor pixel = shot.pixelColor(x, y);
                slate = std::abs(pixel.red() - ink.red()) <= 24 && std::abs(pixel.green() - ink.green()) <= 24
                        && std::abs(pixel.blue() - ink.blue()) <= 24;
            }
        EXPECT_TRUE(slate) << colour;
        // A pixel near the corner, away from the label. It shows the plain raised background, so
        // the link's colour is used for the ink and not as a fill.
        EXPECT_EQ(shot.pixelColor(1, 3), uiPalette().raisedBackground) << "an unfilled chip";
    }
    chip.clearLink();
    chip.setEnabled(false);
    const QImage disabled = render(chip);
    bool dim = false;
    for (int x = 0; x < 160 && !dim; ++x)
        for (int y = 2; y < 24 && !dim; ++y)
            dim = disabled.pixelColor(x, y) == uiPalette().textDim;
    EXPECT_TRUE(dim) << "the disabled placeholder text";
    bool opened = false;
    // Closes the dialog if one opens after all, so that a failure is reported instead of blocking
    // the test.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = QApplication::activeModalWidget()) {
            opened = true;
            dialog->close();
        }
    });
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&chip, &press);
    // With no dialog there was no event loop to run the timer. It is run here, while the variable
    // it writes to still exists.
    QCoreApplication::processEvents();
    EXPECT_FALSE(opened);
}

} // namespace
} // namespace veltrane
