// The Hotkeys tab: every registered command with its shortcut, typed over in place. OK
// stores one "hotkeys/<id>" per row; the shell then rebuilds its key map from them.
#include "settings/SettingsDialog.h"

#include "services/SettingsBehind.h"
#include "settings/SettingsDialogKit.h"
#include "settings/SettingsServices.h"
#include "ui/KeyText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QSettings>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace veltrane {

namespace {

constexpr char kHotkeysHint[] =
    "<small style='color:%1'>Double-click a Shortcut cell to edit. Format: <code>Ctrl+Shift+X</code>, "
    "<code>Alt+F4</code>, <code>F12</code>. Clear a cell to unbind. Changes apply immediately on OK.</small>";
constexpr char kCommandHeader[] = "Command";
constexpr char kCategoryHeader[] = "Category";
constexpr char kShortcutHeader[] = "Shortcut";
constexpr char kTakenTip[] = "\"%1\" is listed first and keeps this shortcut; this command gets no key.";
constexpr char kHotkeyKeyPattern[] = "hotkeys/%1";

constexpr int kCommandColumn = 0;
constexpr int kCategoryColumn = 1;
constexpr int kShortcutColumn = 2;
// The shortcut cell keeps its last valid text as user data, and the registered default
// beside it.
constexpr int kDefaultShortcutRole = Qt::UserRole + 1;

// Loading and saving both build the key here, so a row finds its own stored override again: an id
// "file.quit" gives "hotkeys/file.quit".
QString hotkeyKey(const QString& commandId)
{
    return QString::fromLatin1(kHotkeyKeyPattern).arg(commandId);
}

} // namespace

// Fills the table from the registered commands and hooks up editing last. Each row carries what
// the other methods need: the command id as user data of the title cell, and in the shortcut cell
// the text to fall back on and the default. Rows stay in the order of commands(), which
// markTakenShortcuts relies on to pick the owner of a shared key.
QWidget* SettingsDialog::buildHotkeysTab()
{
    QVBoxLayout* layout = nullptr;
    QWidget* page = settingsBoxPage(tabs_, &layout);
    layout->addWidget(settingsHintLabel(page, kHotkeysHint));

    hotkeysTable_ = new QTableWidget(0, 3, page);
    hotkeysTable_->setObjectName(QStringLiteral("hotkeysTable"));
    hotkeysTable_->setHorizontalHeaderLabels(
        {translateUtf8(kCommandHeader), translateUtf8(kCategoryHeader), translateUtf8(kShortcutHeader)});
    hotkeysTable_->verticalHeader()->hide();
    hotkeysTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
    hotkeysTable_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    QHeaderView* header = hotkeysTable_->horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(kCommandColumn, QHeaderView::Stretch);
    hotkeysTable_->setColumnWidth(kCategoryColumn, 120);
    hotkeysTable_->setColumnWidth(kShortcutColumn, 140);

    const SettingsServices* services = settingsServices();
    const QList<SettingsCommand> commands = services ? services->commands() : QList<SettingsCommand>();
    // The row count comes first because setItem places cells in existing rows only. Without
    // services the list is empty and the tab shows headers with no rows.
    hotkeysTable_->setRowCount(int(commands.size()));
    for (int row = 0; row < commands.size(); ++row) {
        const SettingsCommand& command = commands.at(row);
        QTableWidgetItem* title = settingsReadOnlyItem(command.title);
        title->setData(Qt::UserRole, command.id);
        hotkeysTable_->setItem(row, kCommandColumn, title);
        hotkeysTable_->setItem(row, kCategoryColumn, settingsReadOnlyItem(command.category));
        const QString key = hotkeyKey(command.id);
        // Shown as stored: a hand-written form stays until the cell is edited.
        const QString shown = settingValue(key, command.shortcut).toString();
        auto* shortcut = new QTableWidgetItem(shown);
        shortcut->setData(Qt::UserRole, shown);
        shortcut->setData(kDefaultShortcutRole, command.shortcut);
        hotkeysTable_->setItem(row, kShortcutColumn, shortcut);
    }
    // Conflicts among the stored shortcuts are marked before anything is edited. The connection
    // follows the filling, so the setItem calls above don't run the edit handler.
    markTakenShortcuts();
    connect(hotkeysTable_, &QTableWidget::itemChanged, this, &SettingsDialog::onHotkeyCellChanged);
    layout->addWidget(hotkeysTable_, 1);
    return page;
}

// Settles an edit in one of three ways: blank text clears the cell, text portableKeyText can't
// read gives way to the last accepted one, and readable text is rewritten in portable form.
// Conflicts are then worked out anew for the whole table, since one edit can free a key for
// another row or take it.
void SettingsDialog::onHotkeyCellChanged(QTableWidgetItem* item)
{
    if (!item || item->column() != kShortcutColumn)
        return;
    // The handler changes the very cell that triggered it; without the blocker its setText and
    // setData calls would emit itemChanged and enter it again.
    const QSignalBlocker quiet(hotkeysTable_);
    const QString typed = item->text().trimmed();
    if (typed.isEmpty()) {
        item->setText(QString());
        item->setData(Qt::UserRole, QString());
    } else if (const QString portable = portableKeyText(typed); portable.isEmpty()) {
        item->setText(item->data(Qt::UserRole).toString());
    } else {
        item->setText(portable);
        item->setData(Qt::UserRole, portable);
    }
    markTakenShortcuts();
}

void SettingsDialog::markTakenShortcuts()
{
    // The shell gives a shared key to the first command in display order, the table's order.
    const QSignalBlocker quiet(hotkeysTable_);
    // Maps a normalised key to the first row that uses it, so different spellings of one shortcut
    // still collide. If rows 0, 3 and 5 all hold Ctrl+K, row 0 is inserted, rows 3 and 5 get the
    // negative colour, and both tips name row 0's command.
    QHash<QString, int> owners;
    for (int row = 0; row < hotkeysTable_->rowCount(); ++row) {
        QTableWidgetItem* shortcut = hotkeysTable_->item(row, kShortcutColumn);
        const QString key = portableKeyText(shortcut->text());
        const auto owner = key.isEmpty() ? owners.cend() : owners.constFind(key);
        if (owner == owners.cend()) {
            if (!key.isEmpty())
                owners.insert(key, row);
            // This also clears marks left by an earlier pass: null data brings back the view's own
            // text colour once a conflict is gone.
            shortcut->setData(Qt::ForegroundRole, QVariant());
            shortcut->setToolTip(QString());
            continue;
        }
        shortcut->setForeground(uiPalette().negative);
        shortcut->setToolTip(translateUtf8(kTakenTip).arg(hotkeysTable_->item(*owner, kCommandColumn)->text()));
    }
}

void SettingsDialog::saveHotkeys(SettingsBatch& settings) const
{
    for (int row = 0; row < hotkeysTable_->rowCount(); ++row) {
        const QString key = hotkeyKey(hotkeysTable_->item(row, kCommandColumn)->data(Qt::UserRole).toString());
        const QTableWidgetItem* shortcut = hotkeysTable_->item(row, kShortcutColumn);
        const QString text = shortcut->text().trimmed();
        if (!text.isEmpty()) {
            // A row left alone stores what it shows, even the plain default, so from then on the
            // command has an explicit override.
            settings.setValue(key, text);
            continue;
        }
        // A cleared cell unbinds: a present empty override binds nothing, while a removed
        // one would hand the command its default again.
        if (shortcut->data(kDefaultShortcutRole).toString().trimmed().isEmpty())
            settings.remove(key);
        else
            settings.setValue(key, QString());
    }
}

} // namespace veltrane
