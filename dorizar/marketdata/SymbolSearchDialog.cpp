/*
 * Shows a symbol list that is filtered at once from the local catalogue and, after a pause in
 * typing, extended by a backend search. The reply is put into the catalogue's shared state and the
 * list is rebuilt from there, so both sources go through the same ranking. Starred symbols come
 * first and are kept in the settings. A pick is sent to the symbol bus unless the dialog was
 * opened by askForPick(), which returns it to its caller instead.
 */
#include "marketdata/SymbolSearchDialog.h"

#include "services/SettingsBehind.h"
#include "marketdata/PanelDataFetcher.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/SymbolCatalog.h"
#include "marketdata/SymbolSearchRequest.h"
#include "services/Logger.h"
#include "ui/ParentedModal.h"
#include "ui/Translate.h"

#include <QColor>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace veltrane {

namespace {

constexpr const char* kTitle = "Symbol Search";
constexpr const char* kPlaceholder = "Type a symbol (ES, AAPL, SPY...) — Enter to pick, ESC to close";
constexpr const char* kMatchCount = "%1 of %2 match";
constexpr const char* kRemoteMatchCount = "%1 match · futures, FX, crypto + listed companies";
constexpr const char* kPinHint = "%1 symbols  ·  ★ / right-click to pin favourites";
constexpr const char* kPinAction = "* Pin %1 to top";
constexpr const char* kUnpinAction = "Unpin %1"; // shown as is, never translated
constexpr const char* kStarredPrefix = "* ";
constexpr const char* kPlainPrefix = "  ";
constexpr int kSearchLimit = 25;
constexpr int kSearchDebounceMs = 140;
constexpr int kSearchTimeoutMs = 8000;
constexpr qsizetype kSymbolColumnWidth = 6;
constexpr const char* kFont = "font-family:'Tahoma','Verdana','Segoe UI','Arial',sans-serif;";
const QColor kStarredRowColour(255, 180, 81);

// Held in a function so that it exists at first use; while it is empty, exec() runs the real
// dialog.
SymbolSearchDialog::ExecHook& execHook()
{
    static SymbolSearchDialog::ExecHook hook;
    return hook;
}

// The bare symbol of a row: its data when it carries one, else its visible text.
QString rowSymbol(const QListWidgetItem& item)
{
    const QVariant data = item.data(Qt::UserRole);
    return data.isValid() ? data.toString() : item.text();
}

// "  ES      E-mini S&P 500": the symbol padded to a column, then its name when known; a
// starred symbol is marked "* ".
QString rowText(const QString& symbol, bool isStarred)
{
    const QString prefix = QString::fromLatin1(isStarred ? kStarredPrefix : kPlainPrefix);
    const QString name = symbolDisplayName(symbol);
    if (name.isEmpty())
        return prefix + symbol;
    // Padding never shortens: "ES" is filled to 6 characters so that names line up, while
    // "BTC-PERP" keeps its 8 and pushes its name to the right.
    return prefix + symbol.leftJustified(kSymbolColumnWidth) + QStringLiteral("  ") + name;
}

} // namespace

QString symbolPinHintText(int symbols)
{
    return translateCount(QStringLiteral("%1 symbol  \u00b7  \u2605 / right-click to pin favourites"),
                          QString::fromUtf8(kPinHint), symbols);
}

// Cleans what the settings hold: " es" and "ES" become one "ES" at the place of the first. The
// order matters, as it is the order of the pinned rows.
QStringList loadStarredSymbols()
{
    QStringList symbols;
    for (const QString& entry : settingValue(QLatin1String(kStarredSymbolsKey)).toStringList()) {
        const QString symbol = entry.trimmed().toUpper();
        if (!symbol.isEmpty() && !symbols.contains(symbol))
            symbols.append(symbol);
    }
    return symbols;
}

SymbolSearchDialog::SymbolSearchDialog(SymbolBus* symbolBus, QWidget* parent) : QDialog(parent), bus(symbolBus)
{
    setWindowTitle(translate(QString::fromUtf8(kTitle)));
    setModal(true);
    resize(360, 420);
    // Must come before populate() at the end of the constructor, which reads the pins to order and
    // colour the rows.
    starred = loadStarredSymbols();

    edit = new QLineEdit(this);
    edit->setPlaceholderText(translate(QString::fromUtf8(kPlaceholder)));
    edit->setClearButtonEnabled(true);
    edit->setStyleSheet(QStringLiteral("QLineEdit { %1 font-size: 12pt; padding: 6px; }").arg(QLatin1String(kFont)));

    list = new QListWidget(this);
    list->setStyleSheet(QStringLiteral("QListWidget { %1 font-size: 11pt; selection-background-color: #14141a; "
                                       "selection-color: #ff6b35; }")
                            .arg(QLatin1String(kFont)));
    // Without this policy the list would not emit customContextMenuRequested, and the pin menu
    // would not open.
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    list->installEventFilter(this);

    footer = new QLabel(symbolPinHintText(int(symbolCatalog().size())), this);
    footer->setStyleSheet(QStringLiteral("color: #888; font-size: 9pt;"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    layout->addWidget(edit, 0);
    layout->addWidget(list, 1);
    layout->addWidget(footer, 0);

    connect(edit, &QLineEdit::textChanged, this, &SymbolSearchDialog::onFilterTextChanged);
    connect(edit, &QLineEdit::returnPressed, this, &SymbolSearchDialog::onPickCurrent);
    connect(list, &QListWidget::itemActivated, this, [this](QListWidgetItem*) { onPickCurrent(); });
    connect(list, &QListWidget::customContextMenuRequested, this, &SymbolSearchDialog::onContextMenu);

    edit->setFocus(Qt::OtherFocusReason);
    // No backend search at opening: the whole catalogue is the answer to nothing typed.
    populate(symbolCatalog());
}

SymbolSearchDialog::~SymbolSearchDialog() = default;

// The hook is process-wide and applies to every later exec() of this class; passing an empty one
// brings back the real dialog.
void SymbolSearchDialog::setExecHookForTests(ExecHook hook)
{
    execHook() = std::move(hook);
}

int SymbolSearchDialog::exec()
{
    if (const ExecHook& hook = execHook())
        return hook(*this);
    return QDialog::exec();
}

QString SymbolSearchDialog::askForPick(QWidget* parent)
{
    auto* dialog = new SymbolSearchDialog(nullptr, parent);
    dialog->pickOnly = true;
    // The dialog is touched again only after a true result; otherwise the caller gets empty text,
    // meaning nothing was picked.
    if (!execParentedDialog(dialog))
        return {};
    return dialog->pickedSymbol.trimmed().toUpper();
}

void SymbolSearchDialog::onFilterTextChanged(const QString& text)
{
    // Fetcher and timer are created together at the first change, so a set fetcher means the timer
    // exists too. A dialog in which nothing is typed or pinned creates neither.
    if (!fetcher) {
        fetcher = new PanelDataFetcher(this);
        connect(fetcher, &PanelDataFetcher::fetched, this, &SymbolSearchDialog::onSearchReply);
        debounceTimer = new QTimer(this);
        debounceTimer->setSingleShot(true);
        debounceTimer->setInterval(kSearchDebounceMs);
        connect(debounceTimer, &QTimer::timeout, this, &SymbolSearchDialog::runRemoteSearch);
    }
    pendingQuery = text;
    // Each change restarts the 140 ms wait, so a quickly typed "AAPL" leads to one request, for
    // the last text, while the local matches below are refreshed at every key.
    debounceTimer->start();
    refreshMatches(text);
}

// Starts no backend search, unlike onFilterTextChanged(), so a reply can rebuild the list without
// causing another request.
void SymbolSearchDialog::refreshMatches(const QString& text)
{
    const QStringList matches = searchSymbolCatalog(text);
    populate(matches);
    // The catalogue count says nothing once the backend has brought listed companies.
    if (hasRegisteredSymbolNames())
        footer->setText(translate(QString::fromUtf8(kRemoteMatchCount)).arg(matches.size()));
    else
        footer->setText(translate(QString::fromUtf8(kMatchCount)).arg(QString::number(matches.size()),
                                                                      QString::number(symbolCatalog().size())));
}

void SymbolSearchDialog::populate(const QStringList& symbols)
{
    // Deletes the rows, so no item pointer taken earlier may be used after this call.
    list->clear();
    // Starred matches lead in pinning order; a pin that does not match is not shown.
    QStringList ordered;
    for (const QString& symbol : starred) {
        if (symbols.contains(symbol))
            ordered.append(symbol);
    }
    for (const QString& symbol : symbols) {
        if (!ordered.contains(symbol))
            ordered.append(symbol);
    }
    for (const QString& symbol : ordered) {
        const bool isStarred = starred.contains(symbol);
        // Giving the list as parent appends the row and hands over its ownership. The bare symbol
        // goes into the row's data because the visible text also holds a prefix and a name.
        auto* row = new QListWidgetItem(rowText(symbol, isStarred), list);
        row->setData(Qt::UserRole, symbol);
        if (isStarred)
            row->setForeground(kStarredRowColour);
    }
    // The first row is preselected so that Enter in the search field picks the best match at once.
    if (list->count() > 0)
        list->setCurrentRow(0);
}

void SymbolSearchDialog::runRemoteSearch()
{
    const SymbolSearchQuery query = cleanSymbolSearchQuery(pendingQuery);
    // Nothing needs asking for a blank query: the local search already lists the whole catalogue.
    if (query.check == SymbolSearchCheck::Blank)
        return;
    if (query.check == SymbolSearchCheck::ControlCharacter) {
        logMessage(LogLevel::Warn, "SymbolSearchDialog: query with control characters not sent");
        return;
    }
    fetcher->fetch(symbolSearchPath(query, kSearchLimit), kSearchTimeoutMs);
}

void SymbolSearchDialog::onSearchReply(const QByteArray& body)
{
    const std::optional<SymbolSearchAnswer> answer = readSymbolSearchAnswer(body);
    // Drops an answer that no longer fits the field, such as one for "AP" when "APP" is now typed.
    // An unreadable reply also ends here, and the local matches stay on screen.
    if (!answer || answer->query.compare(edit->text().trimmed(), Qt::CaseInsensitive) != 0)
        return;
    QList<std::pair<QString, QString>> names;
    QStringList tickers;
    for (const SymbolSearchRow& row : answer->rows) {
        names.append({row.ticker, row.name});
        tickers.append(row.ticker.toUpper());
    }
    // Names and results must both be in place before refreshMatches(), which reads them through
    // the catalogue search and the row texts. The query is upper-cased below because that search
    // compares it exactly.
    registerSymbolNames(names);
    setRemoteSearchResults(answer->query.toUpper(), tickers);
    refreshMatches(edit->text());
}

void SymbolSearchDialog::onPickCurrent()
{
    const QListWidgetItem* item = list->currentItem();
    // With no match there is no current row, so Enter does nothing and the dialog stays open.
    if (!item)
        return;
    const QString symbol = rowSymbol(*item);
    // Set before any signal, so whoever reacts to the bus, to picked or to the dialog closing
    // finds the result in place. The bus may be null.
    pickedSymbol = symbol.trimmed().toUpper();
    if (!pickOnly && bus)
        bus->setSymbol(symbol);
    emit picked(pickedSymbol);
    accept();
}

void SymbolSearchDialog::toggleStarOnCurrent()
{
    const QListWidgetItem* item = list->currentItem();
    if (!item)
        return;
    // Copied out now because the rebuild below deletes the item.
    const QString symbol = rowSymbol(*item).trimmed().toUpper();
    if (symbol.isEmpty())
        return;
    if (starred.contains(symbol))
        starred.removeAll(symbol);
    else
        starred.append(symbol);
    writeSettingBehind(QLatin1String(kStarredSymbolsKey), starred);
    // Rebuilds through the typing path, so the debounce also restarts and a non-blank query is
    // sent again.
    onFilterTextChanged(edit->text());
    // The rebuild selected the first row and may have moved this symbol, so the selection is put
    // back on it; pressing the key again then undoes the change.
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->data(Qt::UserRole).toString() == symbol) {
            list->setCurrentRow(i);
            break;
        }
    }
}

void SymbolSearchDialog::onContextMenu(const QPoint& pos)
{
    QListWidgetItem* item = list->itemAt(pos);
    if (!item)
        return;
    // The menu action works on the current row, so the row under the pointer has to become current
    // before the menu opens.
    list->setCurrentItem(item);
    const QString symbol = item->data(Qt::UserRole).toString().toUpper();
    const QString label = starred.contains(symbol) ? QString::fromLatin1(kUnpinAction).arg(symbol)
                                                   : translate(QString::fromLatin1(kPinAction)).arg(symbol);
    QMenu menu(this);
    connect(menu.addAction(label), &QAction::triggered, this, &SymbolSearchDialog::toggleStarOnCurrent);
    menu.exec(list->viewport()->mapToGlobal(pos));
}

bool SymbolSearchDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == list && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A focused list would take this character for its own type-to-find search. Handing it to
        // the dialog and returning true lets it toggle the pin instead.
        if (key->key() == Qt::Key_Asterisk) {
            keyPressEvent(key);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void SymbolSearchDialog::keyPressEvent(QKeyEvent* event)
{
    // While the search field has focus, the asterisk is ordinary text and must not change a pin.
    if (event->key() == Qt::Key_Asterisk && !edit->hasFocus()) {
        toggleStarOnCurrent();
        event->accept();
        return;
    }
    const int step = event->key() == Qt::Key_Up ? -1 : event->key() == Qt::Key_Down ? 1 : 0;
    if (step == 0) {
        // Other keys keep the dialog's standard handling, which includes closing on Escape.
        QDialog::keyPressEvent(event);
        return;
    }
    // The arrows move the selection even while the search field has focus. Steps stop at both
    // ends: Up on row 0 gives -1, which is held at 0. The count check is needed because an empty
    // list would give clamp an upper bound of -1, below its lower one.
    if (list->count() > 0)
        list->setCurrentRow(std::clamp(list->currentRow() + step, 0, list->count() - 1));
    event->accept();
}

} // namespace veltrane
