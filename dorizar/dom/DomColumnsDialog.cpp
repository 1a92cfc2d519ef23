/*
 * Builds the dialog for ticking and reordering columns, and reads the result back out of its
 * widgets. The list widget is the only store of the edit: make fills it, the move buttons reorder
 * its items, and chosen turns its rows into columns again. Nothing is written back on accept, so
 * the caller runs the dialog, checks its result and then calls chosen while the dialog still
 * exists.
 */
#include "dom/DomColumnsDialog.h"

#include "ui/Translate.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace veltrane {

QString DomColumnsDialog::columnLabel(const QString& key)
{
    if (key == QLatin1String("depthProfile"))
        return translate(QStringLiteral("Depth Profile (right gutter)"));
    if (key == QLatin1String("gexLevels"))
        return translate(QStringLiteral("Gamma Levels overlay"));
    if (key == QLatin1String("volumeBuckets"))
        return translate(QStringLiteral("Volume Buckets"));
    if (key == QLatin1String("tapeStrip"))
        return translate(QStringLiteral("Tape (last trades)"));
    if (key == QLatin1String("reconTape"))
        return translate(QStringLiteral("Reconstructed tape (beta)"));
    if (key == QLatin1String("cumDepth"))
        return translate(QStringLiteral("Cumulative depth (\u03a3 from inside)"));
    return key;
}

std::unique_ptr<QDialog> DomColumnsDialog::make(const QList<DomColumn>& columns, QWidget* parent)
{
    auto dialog = std::make_unique<QDialog>(parent);
    dialog->setWindowTitle(translate(QStringLiteral("DOM Columns")));
    auto* layout = new QVBoxLayout(dialog.get());
    layout->addWidget(new QLabel(
        translate(QStringLiteral("Tick to show a column; use Up/Down to reorder the\nright-edge columns. Saved with your workspace.")),
        dialog.get()));
    auto* list = new QListWidget(dialog.get());
    // The name chosen looks the list up by; the two must stay the same.
    list->setObjectName(QStringLiteral("domColumnsList"));
    for (const DomColumn& column : columns) {
        auto* item = new QListWidgetItem(columnLabel(column.key), list);
        // The row shows a translated label, so the key travels with the item; chosen takes it from
        // here and not from the text.
        item->setData(Qt::UserRole, column.key);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(column.on ? Qt::Checked : Qt::Unchecked);
    }
    layout->addWidget(list);
    auto* moves = new QHBoxLayout;
    auto* up = new QPushButton(translate(QStringLiteral("Move Up")), dialog.get());
    auto* down = new QPushButton(translate(QStringLiteral("Move Down")), dialog.get());
    up->setObjectName(QStringLiteral("domColumnsUp"));
    down->setObjectName(QStringLiteral("domColumnsDown"));
    moves->addWidget(up);
    moves->addWidget(down);
    moves->addStretch();
    layout->addLayout(moves);
    // Shifts the selected row by one place. With no selection currentRow is -1, and a step past
    // either end is dropped.
    const auto move = [list](int by) {
        const int from = list->currentRow();
        const int to = from + by;
        if (from < 0 || to < 0 || to >= list->count())
            return;
        // takeItem hands the item over with its key and tick, and insertItem gives it back to the
        // list. The target needs no correction for the gap: in A, B, C, taking B from 1 leaves A,
        // C, and inserting at 2 gives A, C, B.
        QListWidgetItem* item = list->takeItem(from);
        list->insertItem(to, item);
        // Keeps the moved row selected, so that repeated clicks carry the same column along.
        list->setCurrentRow(to);
    };
    QObject::connect(up, &QPushButton::clicked, list, [move] { move(-1); });
    QObject::connect(down, &QPushButton::clicked, list, [move] { move(+1); });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog.get());
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog.get(), &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog.get(), &QDialog::reject);
    layout->addWidget(buttons);
    return dialog;
}

std::optional<QList<DomColumn>> DomColumnsDialog::chosen(const QDialog& dialog)
{
    const auto* list = dialog.findChild<QListWidget*>(QStringLiteral("domColumnsList"));
    if (!list)
        return std::nullopt;
    QList<DomColumn> columns;
    for (int i = 0; i < list->count(); ++i)
        columns.append({list->item(i)->data(Qt::UserRole).toString(), list->item(i)->checkState() == Qt::Checked});
    return columns;
}

} // namespace veltrane
