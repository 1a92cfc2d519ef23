#include "journal/PlaybookPickerChip.h"

#include "journal/PlaybookDoc.h"
#include "journal/PlaybookStore.h"
#include "journal/TagPalette.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace veltrane {

namespace {

constexpr int kPickerNodeIdRole = Qt::UserRole;
constexpr int kPickerLabelRole = Qt::UserRole + 1;
constexpr int kPickerColorRole = Qt::UserRole + 2;
const char* const kPickerCaptionStyle = "color:#a0a5aa; font-weight:600;";

// The dialog is the chip's child: when the chip goes during exec() the dialog goes with
// it, otherwise it is destroyed when the click handler returns.
struct PickerDialogReaper {
    QPointer<QDialog> dialog;
    ~PickerDialogReaper() { delete dialog.data(); }
};

QListWidgetItem* pickerHintRow(QListWidget* list, const QString& text)
{
    auto* item = new QListWidgetItem(text, list);
    item->setFlags(Qt::NoItemFlags);
    return item;
}

bool pickerRowUsable(const QListWidgetItem* item)
{
    return item && item->flags().testFlag(Qt::ItemIsEnabled);
}

void showPickerNodes(QListWidget* nodes, const PlaybookDoc& doc)
{
    for (const PlaybookNode& node : doc.nodes) {
        QString prefix;
        if (node.kind == int(PlaybookNodeKind::Decision))
            prefix = QString::fromUtf8("◆ ");
        else if (node.kind == int(PlaybookNodeKind::Outcome))
            prefix = QString::fromUtf8("● ");
        else
            continue;
        auto* item = new QListWidgetItem(prefix + node.label, nodes);
        item->setData(kPickerNodeIdRole, node.id);
        item->setData(kPickerLabelRole, node.label);
        item->setData(kPickerColorRole, node.color);
        item->setForeground(isJournalChipIndex(node.color) ? TagPalette::color(node.color) : uiPalette().textMuted);
    }
    if (nodes->count() == 0)
        pickerHintRow(nodes, translate(QStringLiteral("(no Decision/Outcome nodes in this playbook)")));
}

// The nodes of the snapshot in `nodes`, read at once or once another connection's lock on
// the journal is gone; `selected` is made current when it is among them. A read asked for
// before the latest one (`asked`) answers nothing.
void fillPickerNodes(QListWidget* nodes, qint64 snapshotId, int selected, const std::shared_ptr<uint64_t>& asked)
{
    nodes->clear();
    const uint64_t mine = ++*asked;
    if (snapshotId < 0)
        return;
    readPlaybookSnapshot(snapshotId, nodes, [nodes, selected, asked, mine](bool found, const QString&,
                                                                          const QString& json) {
        PlaybookDoc doc;
        if (mine != *asked || !found || !playbookFromJsonText(json, &doc))
            return;
        showPickerNodes(nodes, doc);
        for (int i = 0; selected != 0 && i < nodes->count(); ++i) {
            QListWidgetItem* item = nodes->item(i);
            if (pickerRowUsable(item) && item->data(kPickerNodeIdRole).toInt() == selected) {
                nodes->setCurrentItem(item);
                break;
            }
        }
    });
}

} // namespace

PlaybookPickerChip::PlaybookPickerChip(QWidget* parent)
    : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(26);
    setToolTip(translate(QStringLiteral("Link this trade to a playbook setup (a Decision/Outcome node).")));
}

void PlaybookPickerChip::setLink(qint64 snapshot, int node, const QString& text, int colour)
{
    snapshotId = snapshot;
    nodeId = node;
    label = text;
    colorIndex = colour;
    update();
}

void PlaybookPickerChip::paintEvent(QPaintEvent*)
{
    const UiPalette& palette = uiPalette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const int y = (height() - 22) / 2;
    if (isLinked()) {
        JournalTag tag;
        tag.id = 0;
        tag.name = label;
        tag.colorIndex = isJournalChipIndex(colorIndex) ? colorIndex : kJournalChipFallback;
        tag.groupId = 0;
        tag.score = 0;
        tag.kind = 0;
        tag.level = 0;
        drawTagChip(painter, 0, y, 22, tag, false, font());
        return;
    }
    QFont small = font();
    small.setPointSize(8);
    painter.setFont(small);
    const QString text = isEnabled() ? translate(QString::fromUtf8("+ link a setup…"))
                                     : translate(QString::fromUtf8("— select a trade —"));
    const int w = QFontMetrics(small).horizontalAdvance(text);
    const QRectF outline(0.5, y + 0.5, w + 16 - 1, 21);
    QPen pen(palette.border, 1, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(outline, 3, 3);
    painter.setPen(isEnabled() ? palette.textMuted : palette.textDim);
    drawText(painter, outline, Qt::AlignCenter, text);
}

void PlaybookPickerChip::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && isEnabled() && !runLinkDialog())
        return;
    QWidget::mousePressEvent(event);
}

bool PlaybookPickerChip::runLinkDialog()
{
    const QPointer<PlaybookPickerChip> alive(this);
    PickerDialogReaper reaper{new QDialog(this)};
    QDialog* dialog = reaper.dialog;
    dialog->setWindowTitle(translate(QStringLiteral("Link Playbook Setup")));
    dialog->setModal(true);
    dialog->resize(440, 460);

    auto* layout = new QVBoxLayout(dialog);
    auto* snapshotCaption = new QLabel(QStringLiteral("PLAYBOOK SNAPSHOT"), dialog);
    snapshotCaption->setStyleSheet(QLatin1String(kPickerCaptionStyle));
    auto* snapshots = new QListWidget(dialog);
    snapshots->setObjectName(QStringLiteral("playbookSnapshotList"));
    auto* nodeCaption = new QLabel(QStringLiteral("SETUP NODE  (Decision / Outcome only)"), dialog);
    nodeCaption->setStyleSheet(QLatin1String(kPickerCaptionStyle));
    auto* nodes = new QListWidget(dialog);
    nodes->setObjectName(QStringLiteral("playbookNodeList"));
    auto* buttons = new QDialogButtonBox(dialog);
    layout->addWidget(snapshotCaption);
    layout->addWidget(snapshots, 1);
    layout->addWidget(nodeCaption);
    layout->addWidget(nodes, 2);
    layout->addWidget(buttons);

    // The linked node is made current once, when the linked snapshot's nodes first show.
    auto asked = std::make_shared<uint64_t>(0);
    auto linkPending = std::make_shared<bool>(snapshotId != -1);
    connect(snapshots, &QListWidget::currentItemChanged, dialog,
            [nodes, asked, linkPending, linkedSnapshot = snapshotId, linkedNode = nodeId](QListWidgetItem* current) {
                if (!pickerRowUsable(current))
                    return;
                const qint64 id = current->data(kPickerNodeIdRole).toLongLong();
                const bool linked = std::exchange(*linkPending, false) && id == linkedSnapshot;
                fillPickerNodes(nodes, id, linked ? linkedNode : 0, asked);
            });
    // Read at once, unless another connection holds the journal: then once it is free.
    readPlaybookSnapshots(snapshots, [snapshots, linkedSnapshot = snapshotId](const QList<PlaybookSnapshot>& saved,
                                                                             bool) {
        for (const PlaybookSnapshot& snapshot : saved) {
            auto* item = new QListWidgetItem(
                snapshot.name.isEmpty() ? translate(QStringLiteral("(unnamed snapshot)")) : snapshot.name, snapshots);
            item->setData(kPickerNodeIdRole, qlonglong(snapshot.id));
        }
        if (saved.isEmpty())
            pickerHintRow(snapshots,
                          QString::fromUtf8("No saved playbooks yet — build one in the Playbook window first."));
        for (int i = 0; linkedSnapshot != -1 && i < snapshots->count(); ++i) {
            QListWidgetItem* item = snapshots->item(i);
            if (pickerRowUsable(item) && item->data(kPickerNodeIdRole).toLongLong() == linkedSnapshot) {
                snapshots->setCurrentItem(item);
                break;
            }
        }
    });

    connect(buttons->addButton(QStringLiteral("Link"), QDialogButtonBox::AcceptRole), &QPushButton::clicked, dialog,
            &QDialog::accept);
    if (snapshotId != -1) {
        connect(buttons->addButton(QStringLiteral("Clear link"), QDialogButtonBox::DestructiveRole),
                &QPushButton::clicked, dialog, [this, dialog] {
                    clearLink();
                    emit playbookChanged(-1, 0, QString(), -1);
                    dialog->reject();
                });
    }
    connect(buttons->addButton(QDialogButtonBox::Cancel), &QPushButton::clicked, dialog, &QDialog::reject);

    const int result = dialog->exec();
    if (!alive)
        return false;
    if (result != QDialog::Accepted || !pickerRowUsable(snapshots->currentItem()) || !pickerRowUsable(nodes->currentItem()))
        return true;
    const QListWidgetItem* node = nodes->currentItem();
    setLink(snapshots->currentItem()->data(kPickerNodeIdRole).toLongLong(), node->data(kPickerNodeIdRole).toInt(),
            node->data(kPickerLabelRole).toString(), node->data(kPickerColorRole).toInt());
    emit playbookChanged(snapshotId, nodeId, label, colorIndex);
    return true;
}

} // namespace veltrane
