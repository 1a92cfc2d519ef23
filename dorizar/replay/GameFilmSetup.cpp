// Declaring which setup of a saved playbook a drill hunts.
#include "replay/GameFilmWindow.h"

#include "journal/PlaybookDoc.h"
#include "journal/PlaybookStore.h"
#include "settings/DisplayZone.h"
#include "ui/Prompt.h"
#include "ui/Translate.h"

#include <QDateTime>
#include <QFrame>
#include <QTimeZone>

namespace veltrane {

namespace {

constexpr char kSetupTitle[] = "Declare Setup";
constexpr char kSetupNoPlaybook[] =
    "No playbook saved yet. Draw your setups in Journal ▸ Playbook and save one — then a drill grades against your "
    "own rules instead of P&L alone.";
constexpr char kSetupPickPlaybookTitle[] = "Declare Setup — Playbook";
constexpr char kSetupPickPlaybookLabel[] = "Which playbook?";
constexpr char kSetupUnreadable[] = "That playbook could not be read.";
constexpr char kSetupNone[] = "— none (clear the declaration) —";
constexpr char kSetupNoNode[] =
    "That playbook has no named setup node yet — add a Decision or Outcome node to it first.";
constexpr char kSetupPickNodeTitle[] = "Declare Setup — %1";
constexpr char kSetupPickNodeLabel[] = "Which setup am I hunting?";
// The limit includes the ellipsis: a longer label keeps its first 17 characters and gets "…" as
// the 18th.
constexpr int kSetupButtonLabelMax = 18;

// Chains the store lookup and the JSON parse and fails if either fails; the parse is not tried
// after a failed lookup. setDeclaredSetup passes a null name because it needs only the nodes.
bool loadPlaybookDoc(qint64 snapshotId, QString* name, PlaybookDoc* doc)
{
    QString json;
    return loadPlaybookSnapshot(snapshotId, name, &json) && playbookFromJsonText(json, doc);
}

// A label made only of spaces counts as unnamed, because the trimmed label is what the picker and
// the button show.
bool isSetupNode(const PlaybookNode& node)
{
    return (node.kind == int32_t(PlaybookNodeKind::Decision) || node.kind == int32_t(PlaybookNodeKind::Outcome))
        && !node.label.trimmed().isEmpty();
}

} // namespace

// Returns true when a setup was declared or cleared. On false the earlier declaration stays as it
// was: outside drill mode, when the playbook can't be loaded, or when it has no node with that id.
bool GameFilmWindow::setDeclaredSetup(qint64 snapshotId, int nodeId)
{
    if (mode_ != 1)
        return false;
    // Either id out of range means "clear", which is how the (-1, 0) sent by declareSetup takes
    // effect. Ids that can be declared start at 1.
    if (snapshotId < 0 || nodeId < 1) {
        declaredSetup = DrillSetup{};
        refreshSetupButton();
        return true;
    }
    PlaybookDoc doc;
    if (!loadPlaybookDoc(snapshotId, nullptr, &doc))
        return false;
    const PlaybookNode* node = doc.findNode(nodeId);
    if (!node)
        return false;
    declaredSetup = DrillSetup{snapshotId, nodeId, node->label.trimmed(), node->color};
    // The key joins both ids with a separator, so snapshot 12 with node 3 gives "12#3" and can't
    // be confused with snapshot 1 with node 23, "1#23". Removing the entry keeps conditions cached
    // from an earlier read from outliving this declaration.
    setupConditionCache_.remove(QStringLiteral("%1#%2").arg(QString::number(snapshotId), QString::number(nodeId)));
    refreshSetupButton();
    return true;
}

void GameFilmWindow::refreshSetupButton()
{
    if (!setupButton)
        return;
    if (!declaredSetup.isSet()) {
        setupButton->setText(translate(QStringLiteral("SETUP")));
        return;
    }
    QString label = declaredSetup.label;
    if (label.size() > kSetupButtonLabelMax)
        label = label.left(kSetupButtonLabelMax - 1) + QStringLiteral("…");
    setupButton->setText(translate(QStringLiteral("SETUP · %1")).arg(label));
}

void GameFilmWindow::declareSetup()
{
    if (mode_ != 1)
        return;
    playbookCountCache_ = -1;
    const QString title = QString::fromUtf8(kSetupTitle);
    const QList<PlaybookSnapshot> playbooks = listPlaybookSnapshots();
    if (playbooks.isEmpty()) {
        prompt::info(this, title, QString::fromUtf8(kSetupNoPlaybook));
        return;
    }
    QStringList items;
    for (const PlaybookSnapshot& playbook : playbooks) {
        const QString updated = toDisplayTime(QDateTime::fromMSecsSinceEpoch(playbook.updatedMs, QTimeZone::utc()))
                                    .toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        // The leading id keeps playbooks with equal names apart when indexOf looks the picked row
        // up. All three values go in with one arg call, so a name that contains "%3" is not
        // substituted again.
        items << QStringLiteral("#%1  %2  ·  %3").arg(QString::number(playbook.id), playbook.name, updated);
    }
    bool ok = false;
    const QString picked = prompt::getItem(this, QString::fromUtf8(kSetupPickPlaybookTitle),
                                           QString::fromUtf8(kSetupPickPlaybookLabel), items, 0, false, &ok);
    const qsizetype playbookIndex = items.indexOf(picked);
    if (!ok || playbookIndex < 0)
        return;
    const PlaybookSnapshot& playbook = playbooks.at(playbookIndex);
    QString name;
    PlaybookDoc doc;
    if (!loadPlaybookDoc(playbook.id, &name, &doc)) {
        prompt::info(this, title, QString::fromUtf8(kSetupUnreadable));
        return;
    }
    QStringList setups{QString::fromUtf8(kSetupNone)};
    // Both lists must grow in step, with the clear row at index 0 standing for node id 0. If nodes
    // 4 and 9 qualify, nodeIds is {0, 4, 9} and picking the third row declares node 9.
    QList<int> nodeIds{0};
    for (const PlaybookNode& node : std::as_const(doc.nodes)) {
        if (!isSetupNode(node))
            continue;
        setups << QStringLiteral("#%1  %2  ·  %3")
                      .arg(QString::number(node.id), playbookNodeKindLabel(node.kind), node.label.trimmed());
        nodeIds << node.id;
    }
    if (setups.size() == 1) {
        prompt::info(this, title, QString::fromUtf8(kSetupNoNode));
        return;
    }
    const QString chosen = prompt::getItem(this, QString::fromUtf8(kSetupPickNodeTitle).arg(name),
                                           QString::fromUtf8(kSetupPickNodeLabel), setups, 0, false, &ok);
    const qsizetype setupIndex = setups.indexOf(chosen);
    if (!ok || setupIndex < 0)
        return;
    const int nodeId = nodeIds.at(setupIndex);
    if (nodeId != 0)
        setDeclaredSetup(playbook.id, nodeId);
    else
        setDeclaredSetup(-1, 0);
    // setDeclaredSetup repaints only the button, so a scorecard that is open has to be refreshed
    // here.
    if (scorecardFrame && scorecardFrame->isVisible())
        refreshScorecard();
}

} // namespace veltrane
