/*
 * A dialog that lists the journal's tags, adds new ones and deletes the selected one. Adding and
 * deleting are requests to the store whose outcome comes back in onTagLanded and onTagDeleted;
 * until then the status line tells what is pending. The list is never edited in place: reloadTags
 * rebuilds it from the store after each success and whenever the store signals a change in its
 * tags.
 */
#include "journal/TagEditorDialog.h"

#include "journal/JournalRecords.h"
#include "journal/TagPalette.h"
#include "journal/TradeStore.h"
#include "ui/Translate.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <iterator>

namespace veltrane {
namespace {

constexpr int kTagEditorWidth = 380;
constexpr int kTagEditorHeight = 420;
constexpr int kTagEditorSwatch = 12;
constexpr int kTagEditorMinScore = -2;
constexpr int kTagEditorMaxScore = 2;

// The position is the tag's kind: addTag sends the combo's index as it is, and the captions below
// are looked up by the same number, so both arrays must keep one order.
const char* const kTagEditorKinds[] = {"Setup", "Mistake", "Emotion", "Context"};
const char* const kTagEditorCaptions[] = {"SETUPS", "MISTAKES", "EMOTIONS", "CONTEXT"};

QString tagEditorCaption(int kind)
{
    // A kind outside the table gives an empty caption instead of a read past its end.
    if (kind < 0 || kind >= int(std::size(kTagEditorCaptions)))
        return {};
    return translate(QString::fromLatin1(kTagEditorCaptions[kind]));
}

QString tagNameOf(int32_t id)
{
    for (const JournalTag& tag : TradeStore::instance().tags()) {
        if (tag.id == id)
            return tag.name;
    }
    return QString();
}

} // namespace

TagEditorDialog::TagEditorDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Manage Trade Tags"));
    resize(kTagEditorWidth, kTagEditorHeight);
    auto* layout = new QVBoxLayout(this);

    tagList = new QListWidget(this);
    layout->addWidget(tagList, 1);

    auto* addRow = new QHBoxLayout;
    nameEdit = new QLineEdit(this);
    nameEdit->setPlaceholderText(QStringLiteral("new tag name"));
    kindCombo = new QComboBox(this);
    for (const char* kind : kTagEditorKinds)
        kindCombo->addItem(QString::fromLatin1(kind));
    colorCombo = new QComboBox(this);
    // Filled in palette order, so the combo's index is the colour index addTag stores.
    for (int index = 0; index < TagPalette::count; ++index) {
        QPixmap swatch(kTagEditorSwatch, kTagEditorSwatch);
        swatch.fill(TagPalette::color(index));
        colorCombo->addItem(QIcon(swatch), TagPalette::name(index));
    }
    scoreSpin = new QSpinBox(this);
    scoreSpin->setRange(kTagEditorMinScore, kTagEditorMaxScore);
    scoreSpin->setValue(0);
    scoreSpin->setToolTip(QStringLiteral("Discipline score (mistakes negative)"));
    addRow->addWidget(nameEdit, 1);
    addRow->addWidget(kindCombo);
    addRow->addWidget(colorCombo);
    addRow->addWidget(scoreSpin);
    layout->addLayout(addRow);
    statusLabel = new QLabel(this);
    // The messages quote tag names as typed; plain text keeps a name with markup in it from being
    // rendered as rich text.
    statusLabel->setTextFormat(Qt::PlainText);
    layout->addWidget(statusLabel);

    auto* buttonRow = new QHBoxLayout;
    auto* addButton = new QPushButton(QStringLiteral("Add Tag"), this);
    deleteButton = new QPushButton(QStringLiteral("Delete Selected"), this);
    auto* closeButton = new QPushButton(QStringLiteral("Close"), this);
    buttonRow->addWidget(addButton);
    buttonRow->addWidget(deleteButton);
    buttonRow->addStretch(1);
    buttonRow->addWidget(closeButton);
    layout->addLayout(buttonRow);

    connect(addButton, &QPushButton::clicked, this, &TagEditorDialog::addTag);
    connect(deleteButton, &QPushButton::clicked, this, &TagEditorDialog::deleteSelected);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(&TradeStore::instance(), &TradeStore::tagsChanged, this, &TagEditorDialog::reloadTags);

    reloadTags();
}

// A tag "Late" of kind 1 with score -2 reads "Late  ·  MISTAKES  (-2)", one with score 2 ends in
// "(+2)", and a score of 0 shows nothing.
QString TagEditorDialog::tagItemText(const JournalTag& tag)
{
    const QString score = tag.score == 0 ? QString()
                                         : QStringLiteral("  (%1%2)").arg(tag.score > 0 ? QStringLiteral("+")
                                                                                        : QString(),
                                                                          QString::number(tag.score));
    // One arg call with all three texts replaces them in a single pass, so a "%2" inside a tag's
    // name stays as it is; chained calls would fill it in.
    return QString::fromUtf8("%1  ·  %2%3").arg(tag.name, tagEditorCaption(tag.kind), score);
}

// Clearing deletes the items and with them the selection. Running twice for one change, from the
// signal and from a landed request, gives the same list.
void TagEditorDialog::reloadTags()
{
    tagList->clear();
    for (const JournalTag& tag : TradeStore::instance().tags()) {
        // Constructed with the list as parent, the item appends itself and belongs to the list.
        auto* item = new QListWidgetItem(tagItemText(tag), tagList);
        // The palette itself falls back to Slate outside 0..11.
        item->setForeground(QBrush(TagPalette::color(tag.colorIndex)));
        // deleteSelected reads the id back from here, as the row's text is only for display.
        item->setData(Qt::UserRole, tag.id);
    }
}

void TagEditorDialog::addTag()
{
    const QString name = nameEdit->text().trimmed();
    if (name.isEmpty())
        return;
    // The name stays in the field until the tag is stored; the list shows it then.
    statusLabel->setText(translate(QStringLiteral("Saving the tag…")));
    // The trimmed name travels with the callback, since the field may hold something else by the
    // time the answer comes.
    TradeStore::instance().requestTag(name, kindCombo->currentIndex(), colorCombo->currentIndex(), scoreSpin->value(),
                                      this, [this, name](int32_t id) { onTagLanded(name, id); });
}

void TagEditorDialog::onTagLanded(const QString& name, int32_t id)
{
    // An id of 0 or less means the tag was not stored; the name is still in the field for another
    // try.
    if (id <= 0) {
        statusLabel->setText(translate(QStringLiteral("The tag \"%1\" could not be saved; see the log.")).arg(name));
        return;
    }
    statusLabel->clear();
    // Cleared only if it still holds the stored name, so a next name typed while the save was
    // pending survives.
    if (nameEdit->text().trimmed() == name)
        nameEdit->clear();
    reloadTags();
}

void TagEditorDialog::deleteSelected()
{
    const QListWidgetItem* current = tagList->currentItem();
    if (!current)
        return;
    const int32_t id = current->data(Qt::UserRole).toInt();
    // Looked up now for the failure message, by the id and not from the row's text, which also
    // carries caption and score.
    const QString name = tagNameOf(id);
    // The list keeps the tag until it is gone from the journal.
    deleteButton->setEnabled(false);
    statusLabel->setText(translate(QStringLiteral("Deleting the tag…")));
    TradeStore::instance().deleteTag(id, this, [this, name](bool deleted) { onTagDeleted(name, deleted); });
}

void TagEditorDialog::onTagDeleted(const QString& name, bool deleted)
{
    // Comes before the outcome is checked, so a failed delete does not leave the button disabled.
    deleteButton->setEnabled(true);
    if (!deleted) {
        statusLabel->setText(translate(QStringLiteral("The tag \"%1\" could not be deleted; see the log.")).arg(name));
        return;
    }
    statusLabel->clear();
    reloadTags();
}

} // namespace veltrane
