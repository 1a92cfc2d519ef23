/*
 * Lists the commands in a table and runs the chosen one through the function handed in by the
 * opener. Each cell carries its command's id, so filtering, selecting and running work on table
 * rows without keeping the command list. The filter only hides rows and moves the selection to the
 * first match, which is what Enter then runs. Double-click and Enter both end in runRow, which
 * runs the command and closes the sheet.
 */
#include "panels/duzatools/HotkeyCheatSheet.h"

#include "ui/dense/DenseKit.h"
#include "ui/Translate.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

namespace veltrane {
namespace {

constexpr char kNone[] = "—";
const QColor kCategoryColour(224, 71, 158);
const QColor kKeyColour(255, 107, 53);
const QColor kNoneColour(85, 90, 96);

// The id travels in the user role of the cell, apart from its text, so the text can be translated
// or replaced by a dash without affecting what runs.
QTableWidgetItem* rowItem(const QString& text, const QString& id)
{
    auto* item = new QTableWidgetItem(text);
    item->setData(Qt::UserRole, id);
    return item;
}

// A code or shortcut cell: orange when there is one, a grey dash otherwise.
QTableWidgetItem* keyItem(const QString& text, const QString& id)
{
    const bool none = text.isEmpty();
    QTableWidgetItem* item = rowItem(none ? QString::fromUtf8(kNone) : text, id);
    item->setForeground(none ? kNoneColour : kKeyColour);
    return item;
}

QString headerLine()
{
    // The label shows rich text, so each translated phrase is escaped to keep a < or & in it from
    // being read as markup.
    const auto part = [](const char* phrase) { return translateUtf8(phrase).toHtmlEscaped(); };
    return QStringLiteral("<b style='color:#FF6B35;font-size:13pt'>%1</b><span style='color:#888'>  ·  %2  ·  %3  ·  "
                          "<b>%4</b> = %5</span>")
        .arg(part("Hotkeys"), part("type to filter"), part("Enter to run highlighted"), part("Code"),
             part("type it in the command line"));
}

} // namespace

HotkeyCheatSheet::HotkeyCheatSheet(const QList<CheatSheetCommand>& commands, RunCommand run, QWidget* parent)
    : QDialog(parent), run_(std::move(run))
{
    setWindowTitle(translateUtf8("Hotkey Cheat Sheet"));
    resize(720, 560);
    setSizeGripEnabled(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);

    auto* header = new QLabel(headerLine(), this);
    header->setTextFormat(Qt::RichText);
    layout->addWidget(header);

    filter_ = new QLineEdit(this);
    filter_->setPlaceholderText(translateUtf8("filter…"));
    filter_->setStyleSheet(QStringLiteral(
        "QLineEdit { background:#1a1e25; color:#e0e0e0; padding:6px 8px; border:1px solid #3a3e45; }"));
    layout->addWidget(filter_);

    table_ = new QTableWidget(0, 4, this);
    table_->setHorizontalHeaderLabels({translateUtf8("Category"), translateUtf8("Command"), translateUtf8("Code"),
                                       translateUtf8("Shortcut")});
    table_->verticalHeader()->setVisible(false);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setAlternatingRowColors(true);
    QHeaderView* columns = table_->horizontalHeader();
    columns->setStretchLastSection(false);
    columns->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    columns->setSectionResizeMode(1, QHeaderView::Stretch);
    columns->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    columns->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    layout->addWidget(table_, 1);

    // Filled before the signals are connected, and with its first row selected, so Enter works as
    // soon as the sheet opens.
    fill(commands);

    connect(filter_, &QLineEdit::textChanged, this, &HotkeyCheatSheet::refilter);
    connect(table_, &QTableWidget::cellDoubleClicked, this, &HotkeyCheatSheet::onRowDoubleClicked);
    // A window shortcut, so Enter in the filter box runs the highlighted row too.
    auto* enter = new QAction(this);
    // Return is the main key and Enter the one on the number pad; Qt treats them as two keys.
    enter->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    enter->setShortcutContext(Qt::WindowShortcut);
    connect(enter, &QAction::triggered, this, &HotkeyCheatSheet::runCurrent);
    addAction(enter);
}

void HotkeyCheatSheet::fill(const QList<CheatSheetCommand>& commands)
{
    // Rows are created first because setItem needs an existing row. The table takes ownership of
    // the items. Sorting stays off, otherwise a row could move while its remaining cells are being
    // set.
    table_->setRowCount(static_cast<int>(commands.size()));
    for (int row = 0; row < commands.size(); ++row) {
        const CheatSheetCommand& command = commands.at(row);
        QTableWidgetItem* category = rowItem(command.category, command.id);
        category->setForeground(kCategoryColour);
        table_->setItem(row, 0, category);
        table_->setItem(row, 1, rowItem(command.title, command.id));
        table_->setItem(row, 2, keyItem(dense::mnemonicForCommand(command.id), command.id));
        table_->setItem(row, 3, keyItem(command.shortcut, command.id));
    }
    if (table_->rowCount() > 0)
        table_->selectRow(0);
}

void HotkeyCheatSheet::refilter(const QString& text)
{
    // Trimmed and lower-cased to match the lower-cased cells, so " Chart " finds "Open chart". An
    // empty filter shows every row.
    const QString needle = text.trimmed().toLower();
    int firstVisible = -1;
    for (int row = 0; row < table_->rowCount(); ++row) {
        bool match = needle.isEmpty();
        // One column has to contain the whole needle, and the search stops at the first that does;
        // words spread over two columns do not match.
        for (int column = 0; column < 4 && !match; ++column) {
            const QTableWidgetItem* item = table_->item(row, column);
            match = item && item->text().toLower().contains(needle);
        }
        table_->setRowHidden(row, !match);
        if (match && firstVisible < 0)
            firstVisible = row;
    }
    // Selecting the first match also makes it the current row, which runCurrent reads.
    if (firstVisible >= 0)
        table_->selectRow(firstVisible);
}

void HotkeyCheatSheet::onRowDoubleClicked(int row, int /*column*/)
{
    runRow(row);
}

void HotkeyCheatSheet::runCurrent()
{
    if (table_->rowCount() == 0)
        return;
    const int current = table_->currentRow();
    // With no current row, reported as -1, the first row is run.
    runRow(current < 0 ? 0 : current);
}

void HotkeyCheatSheet::runRow(int row)
{
    const QTableWidgetItem* item = table_->item(row, 0);
    const QString id = item ? item->data(Qt::UserRole).toString() : QString();
    // A row without an id runs nothing and leaves the sheet open.
    if (id.isEmpty())
        return;
    // An empty std::function throws when called, hence the test. The command runs before the sheet
    // closes, so one that blocks keeps the sheet up until it returns, and its result does not
    // affect the closing.
    if (run_)
        run_(id);
    accept();
}

} // namespace veltrane
