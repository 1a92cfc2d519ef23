// The tag manager: each tag's line in its colour, adding with the chosen group, colour and
// score, and deleting the selected tag from the trades that carry it.
#include "journal/TagEditorDialog.h"

#include "journal/JournalDb.h"
#include "journal/TagPalette.h"
#include "journal/TradeStore.h"
#include "journal/TradeStoreTestHooks.h"

#include "GuiThreadStatements.h"
#include "JournalViewsTestSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

#include <algorithm>

namespace veltrane {
namespace {

using testing_support::closedTradeFixture;

class TagEditorDialogTest : public testing_support::JournalViewsTest {
protected:
    // Tags outlive a case in the shared database: every case names its own.
    static QString freshName(const char* stem)
    {
        // Six hex digits of a fresh UUID go after the stem, which stays readable in front for the
        // text checks.
        return QString::fromLatin1(stem) + QUuid::createUuid().toString(QUuid::Id128).left(6);
    }
    // Looks the row up by the tag id in its user role, as the text also carries a group and
    // perhaps a score. Null means not listed, which the delete cases test for.
    static QListWidgetItem* itemOf(const TagEditorDialog& dialog, int tagId)
    {
        for (int row = 0; row < dialog.tagList->count(); ++row)
            if (dialog.tagList->item(row)->data(Qt::UserRole).toInt() == tagId)
                return dialog.tagList->item(row);
        return nullptr;
    }
    // The button is found by its shown text, and a missing one fails the test rather than passing
    // silently. QPushButton::click does nothing on a disabled button, just as for the trader.
    static void click(TagEditorDialog& dialog, const QString& text)
    {
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            if (button->text() == text)
                return button->click();
        ADD_FAILURE() << "no button " << text.toStdString();
    }
    int countNamed(const QString& name) const
    {
        const QList<JournalTag>& tags = store->tags();
        // Counts rather than finds, because equal names are allowed and the add test must tell one
        // from two.
        return int(std::count_if(tags.cbegin(), tags.cend(), [&](const JournalTag& tag) { return tag.name == name; }));
    }
};

TEST_F(TagEditorDialogTest, EachTagShowsItsGroupAndScoreInItsColour)
{
    struct Case {
        const char* stem;
        int kind;
        int colour;
        int score;
        // Score 0 adds no parentheses, and a positive score carries its sign.
        const char* suffix;
    };
    const Case cases[] = {
        {"Fomo", 1, 1, -2, "  ·  MISTAKES  (-2)"},
        {"Breakout", 0, 0, 0, "  ·  SETUPS"},
        {"Calm", 2, 8, 1, "  ·  EMOTIONS  (+1)"},
        {"Trend", 3, 11, 2, "  ·  CONTEXT  (+2)"},
    };
    // Points into cases, which outlives the loop, so each row is checked against the case that
    // made it.
    QList<std::pair<int, const Case*>> made;
    for (const Case& c : cases) {
        const QString name = freshName(c.stem);
        const int id = store->createTag(name, c.kind, c.colour, c.score);
        ASSERT_GT(id, 0) << c.stem;
        made.append({id, &c});
    }
    // Opened after the tags exist: this case checks the list the dialog builds for itself.
    TagEditorDialog dialog;
    for (const auto& [id, c] : made) {
        SCOPED_TRACE(c->stem);
        const QListWidgetItem* item = itemOf(dialog, id);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->text().endsWith(QString::fromUtf8(c->suffix))) << item->text().toStdString();
        EXPECT_TRUE(item->text().startsWith(QString::fromLatin1(c->stem)));
        EXPECT_EQ(item->foreground().color(), TagPalette::color(c->colour));
    }
}

TEST_F(TagEditorDialogTest, AStoredColourOutsideThePaletteShowsInSlate)
{
    JournalTag odd;
    odd.name = freshName("Odd");
    odd.colorIndex = 14;
    odd.kind = 3;
    // Written straight to the database, past createTag, so the case does not depend on what
    // createTag does with index 14.
    const int oddId = testing_support::journalTestDb().insertTag(odd);
    ASSERT_GT(oddId, 0);
    // Any add reloads the store's tags from the database.
    ASSERT_GT(store->createTag(freshName("Reload"), 0, 0, 0), 0);

    TagEditorDialog dialog;
    const QListWidgetItem* item = itemOf(dialog, oddId);
    ASSERT_NE(item, nullptr);
    // Index 3 is Slate. The tag's kind is 3 too, but that has no part in it.
    EXPECT_EQ(item->foreground().color(), TagPalette::color(3));
}

TEST_F(TagEditorDialogTest, TheListPaintsATagInItsColour)
{
    const int id = store->createTag(freshName("Red"), 1, 1, -1);
    TagEditorDialog dialog;
    dialog.show();
    // Tags pile up over the cases, so the row may lie outside the visible part, and only that part
    // is grabbed.
    dialog.tagList->scrollToItem(itemOf(dialog, id));
    const QImage image = dialog.tagList->viewport()->grab().toImage();
    const QColor red = TagPalette::color(1);
    bool found = false;
    for (int y = 0; y < image.height() && !found; ++y)
        for (int x = 0; x < image.width() && !found; ++x) {
            const QColor c = image.pixelColor(x, y);
            // Text edges blend with the background, so each channel may be up to 19 off.
            found = qAbs(c.red() - red.red()) < 20 && qAbs(c.green() - red.green()) < 20
                    && qAbs(c.blue() - red.blue()) < 20;
        }
    EXPECT_TRUE(found) << "the red tag's text is drawn in red";
}

TEST_F(TagEditorDialogTest, OpensWithSetupGreenAndScoreZero)
{
    TagEditorDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Manage Trade Tags"));
    EXPECT_EQ(dialog.size(), QSize(380, 420));
    EXPECT_EQ(dialog.kindCombo->currentText(), QStringLiteral("Setup"));
    EXPECT_EQ(dialog.kindCombo->count(), 4);
    EXPECT_EQ(dialog.colorCombo->currentText(), QStringLiteral("Green"));
    // One entry per palette index, 0 to 11; asserted because the next line reads the last one.
    ASSERT_EQ(dialog.colorCombo->count(), 12);
    EXPECT_EQ(dialog.colorCombo->itemText(11), QStringLiteral("Pink"));
    const QImage swatch = dialog.colorCombo->itemIcon(1).pixmap(12, 12).toImage();
    EXPECT_EQ(swatch.pixelColor(6, 6), TagPalette::color(1));
    EXPECT_EQ(dialog.scoreSpin->value(), 0);
    EXPECT_EQ(dialog.scoreSpin->minimum(), -2);
    EXPECT_EQ(dialog.scoreSpin->maximum(), 2);
}

TEST_F(TagEditorDialogTest, AddStoresTheTrimmedNameAndKeepsTheChoicesForTheNext)
{
    TradeStoreTestHooks::setWriterRunning(*store, true); // an earlier quit may have ended it
    const QString name = freshName("Chase");
    TagEditorDialog dialog;
    // All three differ from the opening values, so the stored tag shows that they were read from
    // the fields.
    dialog.kindCombo->setCurrentIndex(1);
    dialog.colorCombo->setCurrentIndex(7);
    dialog.scoreSpin->setValue(-2);
    dialog.nameEdit->setText(QStringLiteral("   ") + name + QStringLiteral("  "));
    click(dialog, QStringLiteral("Add Tag"));
    // The journal's writer stores it: nothing shows it before that.
    EXPECT_EQ(countNamed(name), 0);
    EXPECT_EQ(dialog.nameEdit->text().trimmed(), name) << "the name left the field before the tag was stored";
    // Waits for the writer; the new tag then reaches the store and the list, and the name field
    // empties.
    store->flushWrites();

    const QList<JournalTag>& tags = store->tags();
    const auto added = std::find_if(tags.cbegin(), tags.cend(), [&](const JournalTag& tag) { return tag.name == name; });
    ASSERT_NE(added, tags.cend());
    EXPECT_EQ(added->kind, 1);
    EXPECT_EQ(added->colorIndex, 7);
    EXPECT_EQ(added->score, -2);
    EXPECT_NE(itemOf(dialog, added->id), nullptr) << "the list shows it once it is stored";
    EXPECT_TRUE(dialog.nameEdit->text().isEmpty());
    EXPECT_EQ(dialog.kindCombo->currentIndex(), 1);
    EXPECT_EQ(dialog.colorCombo->currentIndex(), 7);
    EXPECT_EQ(dialog.scoreSpin->value(), -2);

    dialog.nameEdit->setText(name);
    click(dialog, QStringLiteral("Add Tag"));
    // The first add is still waiting for the writer, so this click must not queue another: the
    // count below goes from 1 to 2, not 3.
    click(dialog, QStringLiteral("Add Tag"));
    store->flushWrites();
    EXPECT_EQ(countNamed(name), 2) << "the same name again is a second tag, and a second click before it landed none";

    const auto before = store->tags().size();
    dialog.nameEdit->setText(QStringLiteral("  \t "));
    click(dialog, QStringLiteral("Add Tag"));
    EXPECT_EQ(store->tags().size(), before) << "a blank name adds nothing";
}

TEST_F(TagEditorDialogTest, DeleteTakesTheSelectedTagOffTheTradesThatCarryIt)
{
    const int doomed = store->createTag(freshName("Doomed"), 1, 1, -1);
    const int kept = store->createTag(freshName("Kept"), 0, 0, 1);
    JournalTrade trade = closedTradeFixture(7100, 12.0);
    // Two tags, so the check at the end shows that only the deleted one goes.
    trade.tagIds = {doomed, kept};
    store->storeTrade(trade);
    TagEditorDialog dialog;
    const int shown = dialog.tagList->count();

    click(dialog, QStringLiteral("Delete Selected"));
    EXPECT_EQ(dialog.tagList->count(), shown) << "no selection: nothing goes";

    dialog.tagList->setCurrentItem(itemOf(dialog, doomed));
    click(dialog, QStringLiteral("Delete Selected"));
    store->flushWrites();
    EXPECT_EQ(itemOf(dialog, doomed), nullptr);
    EXPECT_NE(itemOf(dialog, kept), nullptr);
    EXPECT_FALSE(std::any_of(store->tags().cbegin(), store->tags().cend(),
                             [doomed](const JournalTag& tag) { return tag.id == doomed; }));
    // Asks the store anew: the trade made above is the test's own copy and still lists both.
    JournalTrade after;
    ASSERT_TRUE(store->tradeById(trade.id, after));
    EXPECT_EQ(after.tagIds, QList<int32_t>{kept});
}

TEST_F(TagEditorDialogTest, CloseAcceptsTheDialog)
{
    TagEditorDialog dialog;
    dialog.show();
    // Adding and deleting act through their own buttons, so Close has nothing to take back and
    // ends as Accepted.
    click(dialog, QStringLiteral("Close"));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
}

// The delete is the writer's: the button waits, disabled, and the tag stays listed until it
// is gone from the file, the GUI thread running no statement; a refused delete keeps the
// tag everywhere and says so.
TEST_F(TagEditorDialogTest, ADeleteWaitsForTheWriterAndARefusedOneKeepsTheTag)
{
    TradeStoreTestHooks::setWriterRunning(*store, true);
    const int doomed = store->createTag(freshName("Doomed"), 1, 1, -1);
    JournalTrade trade = closedTradeFixture(7200, 12.0);
    trade.tagIds = {doomed};
    // The trade goes into the file first to get its row id, and then into the store under that id,
    // so both hold the link that is to be deleted.
    trade.id = JournalDb::instance().insertTrade(trade);
    store->storeTrade(trade);
    TagEditorDialog dialog;
    // One row for the tag and one for its link to the trade: 2 means untouched, 0 fully deleted,
    // and 1 a delete that stopped halfway.
    const auto tagRowsOnDisk = [doomed] {
        return testing_support::readJournalFile(
                   QStringLiteral("SELECT (SELECT COUNT(*) FROM tags WHERE id = %1) + "
                                  "(SELECT COUNT(*) FROM trade_tags WHERE tag_id = %1)")
                       .arg(doomed))
            .toInt();
    };
    ASSERT_EQ(tagRowsOnDisk(), 2);
    // Runs any statement on the journal's connection, the DROP below included; false keeps it from
    // opening a closed connection.
    const auto refuse = [](const char* sql) {
        QSqlQuery query(QSqlDatabase::database(QLatin1String(JournalDb::kConnectionName), false));
        return query.exec(QString::fromLatin1(sql));
    };

    // The trigger is part of the database, so the delete fails whichever connection runs it, and
    // the link must survive along with the tag. It has to be dropped again, or later deletes in
    // the shared database would fail too.
    ASSERT_TRUE(
        refuse("CREATE TRIGGER refuse_tag_delete BEFORE DELETE ON tags BEGIN SELECT RAISE(ABORT, 'locked'); END"));
    dialog.tagList->setCurrentItem(itemOf(dialog, doomed));
    {
        // Watches only this block, so the test's own statements outside it are not counted.
        testing_support::GuiThreadStatements gui;
        click(dialog, QStringLiteral("Delete Selected"));
        // Between the click and the flush the delete is pending; after the refusal the button must
        // be usable again for another try.
        EXPECT_FALSE(dialog.deleteButton->isEnabled());
        EXPECT_EQ(dialog.statusLabel->text(), QString::fromUtf8("Deleting the tag…"));
        store->flushWrites();
        EXPECT_TRUE(gui.statements.isEmpty()) << gui.names();
    }
    EXPECT_TRUE(dialog.deleteButton->isEnabled());
    EXPECT_TRUE(dialog.statusLabel->text().contains(QStringLiteral("could not be deleted")));
    EXPECT_NE(itemOf(dialog, doomed), nullptr);
    EXPECT_EQ(store->findTrade(trade.id)->tagIds, QList<int32_t>{doomed});
    EXPECT_EQ(tagRowsOnDisk(), 2) << "all or nothing";
    ASSERT_TRUE(refuse("DROP TRIGGER refuse_tag_delete"));

    testing_support::GuiThreadStatements gui;
    dialog.tagList->setCurrentItem(itemOf(dialog, doomed));
    click(dialog, QStringLiteral("Delete Selected"));
    EXPECT_NE(itemOf(dialog, doomed), nullptr) << "listed until it is gone from the file";
    store->flushWrites();
    EXPECT_TRUE(gui.statements.isEmpty()) << gui.names();
    EXPECT_EQ(itemOf(dialog, doomed), nullptr);
    EXPECT_TRUE(store->findTrade(trade.id)->tagIds.isEmpty());
    EXPECT_EQ(tagRowsOnDisk(), 0);
    // The earlier refusal must not stay on show after a delete that worked.
    EXPECT_TRUE(dialog.statusLabel->text().isEmpty());
}

} // namespace
} // namespace veltrane
