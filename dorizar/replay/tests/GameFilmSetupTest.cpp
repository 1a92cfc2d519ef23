/*
 * Drives the setup a drill declares: a test saves a playbook, names one of its nodes to the film
 * window and reads back the stored declaration and the setup button's text. A declaration is a
 * pair, the saved snapshot's id and a node id inside it, so the fixture's save helper returns the
 * first and collects the second. The pair reaches the window either straight through
 * setDeclaredSetup or through the modal choosers of declareSetup, which a driver set up beforehand
 * has to answer. A tape load is checked to drop whatever was declared.
 */
#include "replay/GameFilmWindow.h"

#include "PlaybookDrillFixture.h"

#include "journal/PlaybookDoc.h"
#include "journal/PlaybookStore.h"
#include "journal/tests/JournalTestSupport.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>

namespace veltrane {
namespace {

// Sets just the kind, label and color. The node's id is not chosen here: addNode gives it out when
// the node joins a document.
PlaybookNode setupTestNode(PlaybookNodeKind kind, const char* label, int color = 3)
{
    PlaybookNode node;
    node.kind = int32_t(kind);
    node.label = QString::fromUtf8(label);
    node.color = color;
    return node;
}

class GameFilmSetupTest : public testing_support::PlaybookDrillFixture {
protected:
    // Returns the new snapshot's id. Node ids are appended in the order of the nodes, so ids[1]
    // belongs to the second node, provided the caller passes an empty list.
    qint64 savePlaybook(const char* name, const QList<PlaybookNode>& nodes, QList<int>* ids = nullptr)
    {
        PlaybookDoc doc;
        doc.name = QString::fromUtf8(name);
        for (const PlaybookNode& node : nodes) {
            const int id = doc.addNode(node);
            if (ids)
                ids->append(id);
        }
        // Saving with id 0 adds a snapshot instead of replacing one: two saves in a row leave two
        // playbooks for the chooser to list.
        return savePlaybookSnapshot(0, doc.name, playbookToJsonText(doc));
    }
};

TEST_F(GameFilmSetupTest, DeclaringANodeNamesItOnTheSetupButton)
{
    QList<int> ids;
    // The padded label checks trimming. The last two labels are 18 and 19 characters long, on
    // either side of the length at which the button starts to shorten.
    const qint64 playbook = savePlaybook("Opening drive",
                                         {setupTestNode(PlaybookNodeKind::Condition, "above VWAP"),
                                          setupTestNode(PlaybookNodeKind::Decision, "  First pullback  ", 5),
                                          setupTestNode(PlaybookNodeKind::Outcome, "Eighteen chars ok!"),
                                          setupTestNode(PlaybookNodeKind::Outcome, "Nineteen characters")},
                                         &ids);
    ASSERT_GT(playbook, 0);
    GameFilmWindow film(nullptr, true);
    // A color index of -1 stands for no declaration, since a real node carries its own color.
    EXPECT_EQ(film.declaredSetup.colorIndex, -1);
    EXPECT_EQ(film.setupButton->text(), QStringLiteral("SETUP"));

    ASSERT_TRUE(film.setDeclaredSetup(playbook, ids[1]));
    EXPECT_EQ(film.declaredSetup.snapshotId, playbook);
    EXPECT_EQ(film.declaredSetup.label, QStringLiteral("First pullback"));
    EXPECT_EQ(film.declaredSetup.colorIndex, 5);
    EXPECT_EQ(film.setupButton->text(), QStringLiteral("SETUP · First pullback"));

    // Unknown nodes and playbooks keep what stands.
    EXPECT_FALSE(film.setDeclaredSetup(playbook, 999));
    EXPECT_FALSE(film.setDeclaredSetup(playbook + 100, ids[1]));
    EXPECT_EQ(film.setupButton->text(), QStringLiteral("SETUP · First pullback"));

    ASSERT_TRUE(film.setDeclaredSetup(playbook, ids[2]));
    EXPECT_EQ(film.setupButton->text(), QStringLiteral("SETUP · Eighteen chars ok!"));
    // 19 characters are one too many: the button keeps the first 17 and adds the ellipsis, 18 in
    // total. The 18-character label before it stays whole.
    ASSERT_TRUE(film.setDeclaredSetup(playbook, ids[3]));
    EXPECT_EQ(film.setupButton->text(), QStringLiteral("SETUP · Nineteen characte…"));

    // Node 0 withdraws the declaration, with a negative snapshot id as well as a positive one.
    // Withdrawing reports success, unlike the unknown ids above. A setup is declared anew in each
    // round so that there is something to withdraw.
    for (const auto& [snapshot, node] : {std::pair<qint64, int>{-1, 0}, {5, 0}}) {
        ASSERT_TRUE(film.setDeclaredSetup(playbook, ids[1]));
        EXPECT_TRUE(film.setDeclaredSetup(snapshot, node));
        EXPECT_FALSE(film.declaredSetup.isSet());
        EXPECT_EQ(film.declaredSetup.colorIndex, -1);
        EXPECT_EQ(film.setupButton->text(), QStringLiteral("SETUP"));
    }

    // The second constructor argument is false here, so this window is no drill and refuses a pair
    // the drill window accepted.
    GameFilmWindow review(nullptr, false);
    EXPECT_FALSE(review.setDeclaredSetup(playbook, ids[1]));
}

TEST_F(GameFilmSetupTest, ANewLoadClearsTheDeclaration)
{
    QList<int> ids;
    const qint64 playbook = savePlaybook("p", {setupTestNode(PlaybookNodeKind::Decision, "Fade")}, &ids);
    GameFilmWindow film(nullptr, true);
    ASSERT_TRUE(film.setDeclaredSetup(playbook, ids[0]));
    const qint64 from = 1'790'000'000'000;
    // The window's bounds are in milliseconds and the print's time in microseconds, so from * 1000
    // + 1 lies one microsecond after the start.
    ASSERT_TRUE(film.loadFromJson(QStringLiteral("ES"),
                                  testing_support::replayTapeDocument(from, from + 60'000, {{from * 1000 + 1, 5000, 1, true}}),
                                  {}, {}));
    EXPECT_FALSE(film.declaredSetup.isSet());
    EXPECT_EQ(film.setupButton->text(), QStringLiteral("SETUP"));
}

TEST_F(GameFilmSetupTest, TheDialogPicksAPlaybookThenASetupOrSaysWhyItCannot)
{
    QList<int> ids;
    // None of these nodes can be picked: a Group and a Condition are of the wrong kind, and the
    // Decision's label is blank once trimmed.
    savePlaybook("Only rules", {setupTestNode(PlaybookNodeKind::Group, "g"),
                                setupTestNode(PlaybookNodeKind::Condition, "c"),
                                setupTestNode(PlaybookNodeKind::Decision, "   ")});
    const qint64 drive = savePlaybook("Drive", {setupTestNode(PlaybookNodeKind::Outcome, "Trend day")}, &ids);
    GameFilmWindow film(nullptr, true);

    // Picks the given item of each chooser in turn and reads every message.
    QStringList titles, messages;
    QList<int> picks;
    // The driver must exist before declareSetup, which returns only when its dialogs are closed.
    // It captures by reference, so picks and messages changed between calls are seen by the same
    // driver.
    testing_support::ModalDriver driver([&](QWidget* modal) {
        titles.append(modal->windowTitle());
        // A dialog with a combo box is a chooser and uses up one pick; one without is taken for a
        // message and its labels are kept. The picks therefore need one index per chooser
        // expected, in order of appearance.
        if (auto* combo = modal->findChild<QComboBox*>()) {
            const QString wanted = picks.isEmpty() ? QString() : combo->itemText(picks.takeFirst());
            combo->setCurrentIndex(combo->findText(wanted));
        } else {
            for (QLabel* label : modal->findChildren<QLabel*>())
                messages.append(label->text());
        }
        modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });

    // Newest first: Drive, then Only rules.
    picks = {1};
    film.declareSetup();
    EXPECT_TRUE(messages.contains(QStringLiteral(
        "That playbook has no named setup node yet — add a Decision or Outcome node to it first.")));
    EXPECT_FALSE(film.declaredSetup.isSet());

    titles.clear();
    // Index 0 takes Drive, the newest playbook. In the setup chooser that follows, index 1 is its
    // first node, because index 0 is the entry for no setup.
    picks = {0, 1};
    film.declareSetup();
    ASSERT_EQ(titles.size(), 2);
    EXPECT_EQ(titles.at(0), QStringLiteral("Declare Setup — Playbook"));
    EXPECT_EQ(titles.at(1), QStringLiteral("Declare Setup — Drive"));
    EXPECT_EQ(film.declaredSetup.snapshotId, drive);
    EXPECT_EQ(film.declaredSetup.nodeId, ids[0]);
    EXPECT_EQ(film.setupButton->text(), QStringLiteral("SETUP · Trend day"));

    // Picking the entry for no setup withdraws the Trend day declaration made just before.
    picks = {0, 0};
    film.declareSetup();
    EXPECT_FALSE(film.declaredSetup.isSet());

    // With the store emptied, declareSetup has nothing to offer and goes straight to its message,
    // so no picks are prepared. The old messages are dropped first so that the match comes from
    // this call.
    for (const PlaybookSnapshot& saved : listPlaybookSnapshots())
        deletePlaybookSnapshot(saved.id);
    messages.clear();
    film.declareSetup();
    EXPECT_TRUE(messages.contains(QStringLiteral(
        "No playbook saved yet. Draw your setups in Journal ▸ Playbook and save one — then a drill grades against "
        "your own rules instead of P&L alone.")));
}

} // namespace
} // namespace veltrane
