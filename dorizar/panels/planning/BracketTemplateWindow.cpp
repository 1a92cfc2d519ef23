/*
 * Keeps a list of named bracket templates beside a form and moves values between the form and the
 * settings store. Selecting a name loads it into the form; saving hands the form to a writer that
 * answers later, and only then is the list rebuilt and the name selected again, which loads the
 * form from the store. The list is always rebuilt from the stored groups, and an empty store is
 * filled with stock templates first. Applying emits what the form holds at that moment, without
 * going through the store.
 */
#include "panels/planning/BracketTemplateWindow.h"

#include "services/SettingsBehind.h"

#include "ui/Prompt.h"
#include "ui/ToastManager.h"
#include "ui/Translate.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTextEdit>
#include <QVBoxLayout>

namespace veltrane {

namespace {

// Each template is a child group named after itself, with the five values under the keys below, as
// in "brackets/Scalp_1R/qty". These strings are the stored format: after renaming one, saved
// values would no longer be found and the form would load its defaults.
constexpr char kBracketsGroup[] = "brackets";
constexpr char kBracketQtyKey[] = "qty";
constexpr char kEntryOffKey[] = "entry_off";
constexpr char kTpKey[] = "tp_r";
constexpr char kSlKey[] = "sl_r";
constexpr char kBracketNotesKey[] = "notes";
constexpr char kActionStyle[] =
    "QPushButton { background:#1e1e25; color:#ff6b35; padding:6px 12px; border:1px solid #2a2a33; }";

struct StockTemplate {
    const char* name;
    int qty;
    double entryOff;
    double tpR;
    double slR;
    const char* notes;
};
// Written only when the store holds no template at all, so changing an entry here does not affect
// users who already have some.
constexpr StockTemplate kStockTemplates[] = {
    {"Breakout_3R", 100, 0, 3, 1, "3R target on confirmed breakout."},
    {"Scalp_1R", 200, 0, 1, 1, "Tight 1R scalp at level."},
};

// The word is put into rich text as it stands, so it must not contain markup characters.
QString bracketHeading(const char* word)
{
    return QStringLiteral("<b style='color:#FF6B35;font-size:11pt'>%1</b>").arg(translate(QString::fromUtf8(word)));
}

// The range and the decimals are set before the value because the spin box clamps and rounds what
// it is given. The parent owns the box.
QDoubleSpinBox* bracketDoubleBox(QWidget* parent, double lo, double hi, double value, const char* suffix)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setRange(lo, hi);
    box->setSingleStep(1);
    box->setDecimals(2);
    box->setValue(value);
    box->setSuffix(QString::fromUtf8(suffix));
    return box;
}

} // namespace

BracketTemplateWindow::BracketTemplateWindow(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(640, 480);
    // Has to come first: it creates the list that the next steps use and connects its signal, so
    // that selecting row 0 already fills the form.
    buildUi();
    reloadTemplates();
    if (list_->count() > 0)
        list_->setCurrentRow(0);
}

void BracketTemplateWindow::buildUi()
{
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    outer->setSpacing(10);

    auto* left = new QVBoxLayout();
    left->addWidget(new QLabel(bracketHeading("Templates"), this));
    // The widgets are children of the panel, which deletes them, so the members are plain
    // pointers.
    list_ = new QListWidget(this);
    left->addWidget(list_, 1);
    auto* listButtons = new QHBoxLayout();
    newButton_ = new QPushButton(QStringLiteral("+ New"), this);
    deleteButton_ = new QPushButton(QStringLiteral("Delete"), this);
    deleteButton_->setStyleSheet(QStringLiteral("QPushButton { color:#EF4444; }"));
    listButtons->addWidget(newButton_);
    listButtons->addWidget(deleteButton_);
    left->addLayout(listButtons);
    outer->addLayout(left, 1);

    auto* right = new QVBoxLayout();
    right->addWidget(new QLabel(bracketHeading("Details"), this));
    auto* form = new QFormLayout();
    name_ = new QLineEdit(this);
    name_->setMaxLength(40);
    qty_ = new QSpinBox(this);
    // The range also applies to loaded values: a stored quantity of 0 would appear as 1.
    qty_->setRange(1, 1000000);
    qty_->setValue(100);
    entryOff_ = bracketDoubleBox(this, -10, 10, 0, " %");
    tpR_ = bracketDoubleBox(this, 0.1, 20, 3, " R");
    slR_ = bracketDoubleBox(this, 0.1, 20, 1, " R");
    notes_ = new QTextEdit(this);
    // Notes are saved and loaded as plain text, so formatting pasted in would be lost on the first
    // save.
    notes_->setAcceptRichText(false);
    notes_->setMaximumHeight(80);
    notes_->setPlaceholderText(translate(QStringLiteral("Free-form notes \u2014 entry setup, market context, etc.")));
    form->addRow(QStringLiteral("Name"), name_);
    form->addRow(QStringLiteral("Default qty"), qty_);
    form->addRow(QStringLiteral("Entry offset (% off mid)"), entryOff_);
    form->addRow(QStringLiteral("Target"), tpR_);
    form->addRow(QStringLiteral("Stop"), slR_);
    form->addRow(QStringLiteral("Notes"), notes_);
    right->addLayout(form);
    auto* actions = new QHBoxLayout();
    saveButton_ = new QPushButton(QStringLiteral("Save"), this);
    applyButton_ = new QPushButton(QStringLiteral("Apply to Order Entry \u2192"), this);
    saveButton_->setStyleSheet(QString::fromLatin1(kActionStyle));
    applyButton_->setStyleSheet(QString::fromLatin1(kActionStyle));
    actions->addWidget(saveButton_);
    actions->addWidget(applyButton_);
    actions->addStretch();
    right->addLayout(actions);
    right->addStretch();
    outer->addLayout(right, 2);

    // Also fires with row -1 when the list loses its current row, a case onSelected handles.
    connect(list_, &QListWidget::currentRowChanged, this, &BracketTemplateWindow::onSelected);
    connect(newButton_, &QPushButton::clicked, this, &BracketTemplateWindow::onNew);
    connect(deleteButton_, &QPushButton::clicked, this, &BracketTemplateWindow::onDelete);
    connect(saveButton_, &QPushButton::clicked, this, &BracketTemplateWindow::onSave);
    connect(applyButton_, &QPushButton::clicked, this, &BracketTemplateWindow::onApply);
}

// The names are the child groups themselves; there is no separate index to keep in step. The
// case-sensitive sort puts capitals first, so "Zeta" comes before "alpha".
QStringList BracketTemplateWindow::templateNames() const
{
    QStringList names = settingChildGroups(QLatin1String(kBracketsGroup));
    names.sort(Qt::CaseSensitive);
    return names;
}

// Rebuilds the list and leaves nothing selected; the callers choose the row. Since an empty store
// is seeded here, deleting the last template brings the stock ones back.
void BracketTemplateWindow::reloadTemplates()
{
    // Dropping the current row runs onSelected with -1, which empties the name field. A caller
    // that still needs the name must hold its own copy.
    list_->clear();
    list_->addItems(templateNames());
    if (list_->count() > 0)
        return;
    {
        // Lives in a block of its own so that it is destroyed before templateNames reads the
        // groups again.
        SettingsBatch settings;
        settings.beginGroup(QLatin1String(kBracketsGroup));
        for (const StockTemplate& stock : kStockTemplates) {
            settings.beginGroup(QString::fromUtf8(stock.name));
            settings.setValue(QLatin1String(kBracketQtyKey), stock.qty);
            settings.setValue(QLatin1String(kEntryOffKey), stock.entryOff);
            settings.setValue(QLatin1String(kTpKey), stock.tpR);
            settings.setValue(QLatin1String(kSlKey), stock.slR);
            // Seeded in the language shown; from then on the note is the trader's own text.
            settings.setValue(QLatin1String(kBracketNotesKey), translate(QString::fromUtf8(stock.notes)));
            // Leaves this template's group; without it the next one would be nested inside.
            settings.endGroup();
        }
    }
    list_->addItems(templateNames());
}

void BracketTemplateWindow::onSelected(int row)
{
    if (row < 0 || row >= list_->count()) {
        // Only the name is cleared. The numbers and the notes keep their last values.
        name_->clear();
        return;
    }
    loadTemplate(list_->item(row)->text());
}

void BracketTemplateWindow::loadTemplate(const QString& name)
{
    name_->setText(name);
    // As last saved: a save may still be on its way to the file.
    SettingsBatch settings;
    // The two groups nest, so the keys below are read from "brackets/<name>".
    settings.beginGroup(QLatin1String(kBracketsGroup));
    settings.beginGroup(name);
    // The fallbacks match the values the form is built with, so a template missing some keys still
    // loads completely: without "tp_r" the target becomes 3.
    qty_->setValue(settings.value(QLatin1String(kBracketQtyKey), 100).toInt());
    entryOff_->setValue(settings.value(QLatin1String(kEntryOffKey), 0.0).toDouble());
    tpR_->setValue(settings.value(QLatin1String(kTpKey), 3.0).toDouble());
    slR_->setValue(settings.value(QLatin1String(kSlKey), 1.0).toDouble());
    notes_->setPlainText(settings.value(QLatin1String(kBracketNotesKey)).toString());
}

// The form is read now, when the write is queued, so edits made while it is under way are not part
// of it. The list and the selection change only in the callback.
void BracketTemplateWindow::saveTemplate(const QString& name)
{
    const QString group = QLatin1String(kBracketsGroup) + u'/' + name + u'/';
    // The callback captures the name by value, because it runs after this call has returned and
    // because reloadTemplates clears the name field before selectName needs it.
    writeSettingsBehindThen(this,
                            {{group + QLatin1String(kBracketQtyKey), qty_->value()},
                             {group + QLatin1String(kEntryOffKey), entryOff_->value()},
                             {group + QLatin1String(kTpKey), tpR_->value()},
                             {group + QLatin1String(kSlKey), slR_->value()},
                             {group + QLatin1String(kBracketNotesKey), notes_->toPlainText()}},
                            [this, name](bool written) {
                                // A write that failed keeps the form as typed: reloading would
                                // put the stored values back.
                                if (!written) {
                                    tellNotSaved(name);
                                    return;
                                }
                                reloadTemplates();
                                selectName(name);
                            });
}

void BracketTemplateWindow::tellNotSaved(const QString& name)
{
    ToastManager::instance().showToast(
        ToastManager::Error, translate(QStringLiteral("Bracket")),
        translate(QStringLiteral("Template \"%1\" was not saved: the settings store could not be written.")).arg(name));
}

// Making the item current runs onSelected, so this also loads the stored values into the form. A
// name that is not in the list changes nothing.
void BracketTemplateWindow::selectName(const QString& name)
{
    const QList<QListWidgetItem*> found = list_->findItems(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (!found.isEmpty())
        list_->setCurrentItem(found.first());
}

void BracketTemplateWindow::onSave()
{
    // Trimmed before the test, so a name of spaces counts as empty, and "Scalp_1R " is stored as
    // "Scalp_1R".
    const QString name = name_->text().trimmed();
    if (name.isEmpty()) {
        // An injected notice replaces the dialog, so a test does not have to answer one.
        if (notice_)
            notice_(translate(QStringLiteral("Bracket")), translate(QStringLiteral("Name cannot be empty.")));
        else
            prompt::info(this, translate(QStringLiteral("Bracket")), translate(QStringLiteral("Name cannot be empty.")));
        return;
    }
    saveTemplate(name);
}

void BracketTemplateWindow::onDelete()
{
    QListWidgetItem* current = list_->currentItem();
    if (!current)
        return;
    // Copied out before the question is asked, so nothing after the dialog depends on the list
    // item still being there.
    const QString name = current->text();
    if (!prompt::confirm(this, translate(QStringLiteral("Delete")),
                         translate(QStringLiteral("Delete template \"%1\"?")).arg(name), translate(QStringLiteral("DELETE"))))
        return;
    // The path names the template's whole group and not one of its keys. The list is reloaded
    // whatever the outcome, so a template that could not be deleted shows up again.
    writeSettingsBehindThen(this, {{QLatin1String(kBracketsGroup) + u'/' + name, QVariant()}},
                            [this](bool) { reloadTemplates(); });
}

// Takes the values from the form, so edits that were not saved are passed on too.
void BracketTemplateWindow::onApply()
{
    emit templateApplied(name_->text().trimmed(), qty_->value(), entryOff_->value(), tpR_->value(), slR_->value());
}

void BracketTemplateWindow::onNew()
{
    bool ok = false;
    const QString answer = textPrompt_ ? textPrompt_(&ok)
                                       : prompt::getText(this, QStringLiteral("New template"), QStringLiteral("Name:"),
                                                         QLineEdit::Normal, QString(), &ok);
    const QString name = answer.trimmed();
    // The flag tells a cancelled dialog from an accepted one; an accepted but blank name is
    // dropped as well.
    if (!ok || name.isEmpty())
        return;
    name_->setText(name);
    // Saved at once with the numbers and notes now in the form, so a new template starts as a copy
    // of what was being shown.
    saveTemplate(name);
}

} // namespace veltrane
