/*
 * Runs the watchlist panel: named symbol lists kept in the settings, a sortable table over the
 * model, and a status line. Prices come from a polled quote request and from the engine's bars.
 * Both paths ask acceptsUpdate before they set a last price, and the freshness map records which
 * source set it, so a weaker source does not overwrite a stronger one. Once the engine has
 * supplied bars for a symbol, polls leave its previous close and day figures alone. Changes to the
 * rows are saved under the active list's name, and listeners hear of added and selected symbols
 * through signals.
 */
#include "zorevav/WatchlistWindow.h"

#include "engine/EngineError.h"
#include "engine/EngineHandle.h"
#include "marketdata/DepthBook.h"
#include "marketdata/PanelDataFetcher.h"
#include "marketdata/Symbols.h"
#include "services/ReplyBodyCap.h"
#include "services/SettingsBehind.h"
#include "settings/DisplayZone.h"
#include "ui/Fnv1a64.h"
#include "ui/LiteralMenuText.h"
#include "ui/Prompt.h"
#include "ui/Translate.h"
#include "zorevav/ColoredPnlDelegate.h"
#include "zorevav/ContentFitHeader.h"
#include "zorevav/FrozenColumn.h"
#include "zorevav/WatchlistSettingsKeys.h"

#include <QComboBox>
#include <QCursor>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace veltrane {
namespace {

constexpr char kWatchlistDefaultListName[] = "Default";
// The place takes the symbols joined by commas, each already percent-encoded.
constexpr char kWatchlistQuotePath[] = "/api/panels/batch-quote?symbols=%1";
constexpr char kWatchlistBadJson[] = "bad json";
constexpr char kWatchlistTitleStyle[] = "font-size: 13pt; font-weight: 600; color: #a0a5aa;";
constexpr char kWatchlistStatusStyle[] =
    "color: #a0a5aa; font-family:'Tahoma','Verdana','Segoe UI','Arial',sans-serif; font-size: 9pt;";
constexpr char kWatchlistSignInHint[] = " — sign in for futures, crypto streams free";
// keepReadingsWhole splits this text at the bars and looks for %2 and %3, so a translation has to
// keep the bars and the place numbers.
constexpr char kWatchlistStatusFormat[] = "%1   |   as of %2   |   Ticks: %3";
constexpr char kWatchlistStaleFormat[] = "   |   Quotes STALE — %1";
// Bar times at or below this are seconds, larger ones milliseconds.
constexpr int64_t kWatchlistSecondsCeiling = 100'000'000'000;

// The list "Default" is stored under watchlist/list/Default. A slash in a name would add a level
// to the key, which is why newList and renameActiveList refuse one.
QString watchlistListKey(const QString& name)
{
    return QString::fromLatin1(kWatchlistListKey).arg(name);
}

// 1,700,000,000 is taken as seconds and multiplied by 1000; 1,700,000,000,000 is already
// milliseconds and is returned unchanged.
int64_t watchlistBarMs(int64_t time)
{
    return time > kWatchlistSecondsCeiling ? time : time * 1000;
}

// Days are cut in UTC, so the previous close found in the bars does not depend on the time zone of
// the machine.
QDate watchlistUtcDate(int64_t ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).date();
}

// A higher rank may replace the price of a lower one; acceptsUpdate compares these numbers, so
// only their order matters.
int watchlistFreshnessRank(FreshnessKind kind)
{
    switch (kind) {
    case FreshnessKind::LiveTick: return 4;
    case FreshnessKind::LiveBook: return 3;
    case FreshnessKind::Polled: return 2;
    case FreshnessKind::EngineBars: return 1;
    default: return 0;
    }
}

bool watchlistLiveKind(FreshnessKind kind)
{
    return kind == FreshnessKind::LiveTick || kind == FreshnessKind::LiveBook;
}

// Numeric columns sort by their raw numbers; the symbol column, or anything not a
// number, by the display text.
class WatchlistSortProxy : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override
    {
        // By text, 10.25 would come before 9.5. Both sides must convert to a number, otherwise the
        // base class compares the display text.
        if (left.column() != 0 && sourceModel()) {
            bool leftOk = false;
            bool rightOk = false;
            const double a = sourceModel()->data(left, WatchlistModel::SortValueRole).toDouble(&leftOk);
            const double b = sourceModel()->data(right, WatchlistModel::SortValueRole).toDouble(&rightOk);
            if (leftOk && rightOk)
                return a < b;
        }
        return QSortFilterProxyModel::lessThan(left, right);
    }
};

} // namespace

// Fills the first list when neither list names nor the older single list are stored.
QStringList WatchlistWindow::defaultSymbols()
{
    return {QStringLiteral("ES"),       QStringLiteral("NQ"),       QStringLiteral("YM"),   QStringLiteral("RTY"),
            QStringLiteral("CL"),       QStringLiteral("GC"),       QStringLiteral("NG"),   QStringLiteral("SI"),
            QStringLiteral("BTC-PERP"), QStringLiteral("ETH-PERP"), QStringLiteral("SOL-PERP"),
            QStringLiteral("AAPL"),     QStringLiteral("MSFT"),     QStringLiteral("NVDA"), QStringLiteral("AMZN"),
            QStringLiteral("GOOGL"),    QStringLiteral("META"),     QStringLiteral("TSLA"), QStringLiteral("SPY"),
            QStringLiteral("QQQ"),      QStringLiteral("IWM")};
}

// The order matters: loadLists fills the selector that buildLayout creates, and refreshQuotes
// needs the fetcher and the loaded rows. A null engine is allowed and just means that no bars are
// read.
WatchlistWindow::WatchlistWindow(EngineHandle* engine, QWidget* parent)
    : QWidget(parent), engine_(engine), model_(new WatchlistModel(this)), proxy_(new WatchlistSortProxy(this))
{
    setWindowTitle(QStringLiteral("Watchlist"));
    // Small enough for the desk's dock to hold the whole panel: the table gives up rows and
    // scrolls sideways, while the add row and the status row stay in view.
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    proxy_->setSourceModel(model_);
    // Otherwise each price change could move rows while the user is reading or clicking them. Rows
    // are sorted when a header is clicked.
    proxy_->setDynamicSortFilter(false);
    buildLayout();
    loadLists();

    fetcher_ = new PanelDataFetcher(this);
    connect(fetcher_, &PanelDataFetcher::fetched, this, &WatchlistWindow::onQuotes);
    // A failed request leaves the prices in place and only marks the quotes as stale; the next
    // readable reply clears the reason.
    connect(fetcher_, &PanelDataFetcher::failed, this, [this](const QString& reason) {
        quoteError = reason;
        rebuildStatusLine();
    });
    pollTimer_ = new QTimer(this);
    pollTimer_->setInterval(kPollIntervalMs);
    connect(pollTimer_, &QTimer::timeout, this, &WatchlistWindow::refreshQuotes);
    pollTimer_->start();
    refreshQuotes();

    statusTimer_ = new QTimer(this);
    statusTimer_->setInterval(kStatusIntervalMs);
    // A hidden panel skips this work, since showEvent rebuilds the line when the panel comes back.
    // The quote poll has no such check and runs on while hidden.
    connect(statusTimer_, &QTimer::timeout, this, [this] {
        if (isVisible())
            rebuildStatusLine();
    });
    statusTimer_->start();
    rebuildStatusLine();
}

WatchlistWindow::~WatchlistWindow() = default;

void WatchlistWindow::buildLayout()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(4);

    auto* header = new QHBoxLayout;
    header->setSpacing(4);
    auto* title = new QLabel(QStringLiteral("Watchlist"), this);
    title->setStyleSheet(QString::fromLatin1(kWatchlistTitleStyle));
    header->addWidget(title);
    header->addStretch();
    listSelector_ = new QComboBox(this);
    listSelector_->setToolTip(QStringLiteral("Switch watchlist"));
    listSelector_->setMinimumWidth(110);
    // Connected while the box is still empty; rebuildListSelector blocks its signals whenever it
    // refills the box.
    connect(listSelector_, &QComboBox::currentTextChanged, this, &WatchlistWindow::switchList);
    header->addWidget(listSelector_);
    auto* newButton = new QPushButton(QStringLiteral("+"), this);
    newButton->setToolTip(QStringLiteral("New list"));
    newButton->setFixedWidth(28);
    connect(newButton, &QPushButton::clicked, this, &WatchlistWindow::newList);
    header->addWidget(newButton);
    auto* moreButton = new QPushButton(QStringLiteral("…"), this);
    moreButton->setToolTip(QStringLiteral("Rename or delete this list"));
    moreButton->setFixedWidth(28);
    connect(moreButton, &QPushButton::clicked, this, &WatchlistWindow::showListMenu);
    header->addWidget(moreButton);
    layout->addLayout(header);

    table_ = new QTableView(this);
    // Prices change many times a second; only one that outgrows its column fits them at once.
    new ContentFitHeader(table_);
    table_->setModel(proxy_);
    table_->setSortingEnabled(true);
    // No section is marked as sorted at first, so the rows start in the order of the stored list.
    table_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setAlternatingRowColors(true);
    table_->setShowGrid(false);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setMinimumSectionSize(40);
    // The view does not own its delegates; the table as parent frees them. One delegate can serve
    // both change columns because it is told to colour by sign.
    auto* changeDelegate = new ColoredPnlDelegate(table_);
    changeDelegate->setColorBySign(true);
    table_->setItemDelegateForColumn(WatchlistModel::ChangeColumn, changeDelegate);
    table_->setItemDelegateForColumn(WatchlistModel::ChangePctColumn, changeDelegate);
    auto* lastDelegate = new ColoredPnlDelegate(table_);
    lastDelegate->setColorBySign(false);
    table_->setItemDelegateForColumn(WatchlistModel::LastColumn, lastDelegate);
    installFrozenColumn(table_);
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table_, &QWidget::customContextMenuRequested, this, &WatchlistWindow::showContextMenu);
    // Must follow setModel, which gives the table a new selection model; a connection made earlier
    // would listen to the old one.
    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) { onCurrentRowChanged(current); });
    // The table alone has a stretch factor and takes the spare height.
    layout->addWidget(table_, 1);

    auto* addRow = new QHBoxLayout;
    addRow->setSpacing(4);
    addEdit_ = new QLineEdit(this);
    addEdit_->setPlaceholderText(QStringLiteral("Add symbol  (e.g. AAPL)"));
    addEdit_->setMaxLength(16);
    connect(addEdit_, &QLineEdit::returnPressed, this, &WatchlistWindow::onAddClicked);
    addRow->addWidget(addEdit_, 1);
    auto* addButton = new QPushButton(QStringLiteral("+ Add"), this);
    addButton->setMinimumWidth(60);
    connect(addButton, &QPushButton::clicked, this, &WatchlistWindow::onAddClicked);
    addRow->addWidget(addButton);
    layout->addLayout(addRow);

    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(8);
    statusLabel_ = new QLabel(QStringLiteral("—"), this);
    statusLabel_->setStyleSheet(QString::fromLatin1(kWatchlistStatusStyle));
    // A long status line wraps rather than widen the panel past its dock.
    statusLabel_->setWordWrap(true);
    statusRow->addWidget(statusLabel_, 1);
    auto* refreshButton = new QPushButton(QStringLiteral("Refresh"), this);
    refreshButton->setMinimumWidth(90);
    connect(refreshButton, &QPushButton::clicked, this, &WatchlistWindow::onRefreshClicked);
    statusRow->addWidget(refreshButton);
    layout->addLayout(statusRow);
}

// -- the lists --

void WatchlistWindow::loadLists()
{
    // Without stored names, a first list is created from the older single list or from the default
    // symbols, and the reads further down then find it like any other list.
    QStringList names = settingValue(QLatin1String(kWatchlistListNamesKey)).toStringList();
    if (names.isEmpty()) {
        // A first start's list is written by the settings writer; read back through
        // settingValue, which sees it on its way.
        const QString first = QString::fromLatin1(kWatchlistDefaultListName);
        names = {first};
        QStringList legacy = settingValue(QLatin1String(kWatchlistLegacySymbolsKey)).toStringList();
        if (legacy.isEmpty())
            legacy = defaultSymbols();
        // The symbols, the names and the active name are handed over together, so that the names
        // do not list something without its symbols.
        writeSettingsBehind({{watchlistListKey(first), legacy},
                             {QLatin1String(kWatchlistListNamesKey), names},
                             {QLatin1String(kWatchlistActiveListKey), first}});
    }
    activeList_ = settingValue(QLatin1String(kWatchlistActiveListKey)).toString();
    // A stored active name may be missing or no longer among the names; the first list then takes
    // its place.
    if (!names.contains(activeList_))
        activeList_ = names.first();
    const QStringList stored = settingValue(watchlistListKey(activeList_)).toStringList();
    const QStringList cleaned = setWatchlistSymbols(stored);
    // This runs inside the constructor, before anyone can connect to symbolAdded, so the starting
    // symbols are kept here instead of being announced.
    initialSymbols = cleaned;
    // Written back only when cleaning has changed something, such as a dropped duplicate.
    if (cleaned != stored)
        writeSettingBehind(watchlistListKey(activeList_), cleaned);
    rebuildListSelector();
}

void WatchlistWindow::rebuildListSelector()
{
    // Clearing and refilling the box changes its current text, which would call switchList and
    // make the first list active by accident.
    const QSignalBlocker blocker(listSelector_);
    listSelector_->clear();
    for (const QString& name : listNames())
        listSelector_->addItem(name, name);
    const int at = listSelector_->findData(activeList_);
    if (at >= 0)
        listSelector_->setCurrentIndex(at);
}

QStringList WatchlistWindow::listNames()
{
    // The lists are written by the settings writer: read as last set.
    return settingValue(QLatin1String(kWatchlistListNamesKey)).toStringList();
}

// Replaces all rows, so prices start empty again. Of repeated symbols the first keeps its place,
// and entries with an empty canonical form are dropped: canonical entries ES, NQ, ES become ES,
// NQ. The cleaned list is returned for the caller to announce or save.
QStringList WatchlistWindow::setWatchlistSymbols(const QStringList& list)
{
    QStringList cleaned;
    QList<WatchlistRow> rows;
    for (const QString& entry : list) {
        const QString symbol = canonicalSymbol(entry);
        if (symbol.isEmpty() || cleaned.contains(symbol))
            continue;
        cleaned.append(symbol);
        rows.append(WatchlistRow{symbol});
    }
    model_->setRows(std::move(rows));
    return cleaned;
}

// Called by the selector and also directly. The early returns ignore an empty name, the list
// already shown, and names that are not stored. The selector itself is not updated here, so direct
// callers rebuild it afterwards.
void WatchlistWindow::switchList(const QString& name)
{
    if (name.isEmpty() || name == activeList_)
        return;
    if (!listNames().contains(name))
        return;
    activeList_ = name;
    writeSettingBehind(QLatin1String(kWatchlistActiveListKey), name);
    // The new rows start without prices. An entry left from the old list could make acceptsUpdate
    // refuse the first poll for a symbol that is in both lists.
    freshness.clear();
    const QStringList cleaned = setWatchlistSymbols(settingValue(watchlistListKey(name)).toStringList());
    // The engine's bars are read at once for each symbol, while the quote request that follows
    // covers the whole list and is answered later.
    for (const QString& symbol : cleaned) {
        emit symbolAdded(symbol);
        refreshFromEngine(symbol);
    }
    refreshQuotes();
    rebuildStatusLine();
}

// A cancelled prompt, a blank name or a slash changes nothing. A new list starts empty and becomes
// active at once, so there is nothing to fetch yet.
void WatchlistWindow::newList()
{
    bool ok = false;
    const QString name = askText(QStringLiteral("New watchlist"), QStringLiteral("List name:"), QString(), &ok)
                             .trimmed();
    if (!ok || name.isEmpty() || name.contains(QLatin1Char('/')))
        return;
    QStringList names = listNames();
    // Typing the name of an existing list opens that list instead of overwriting it with an empty
    // one.
    if (names.contains(name)) {
        switchList(name);
        rebuildListSelector();
        return;
    }
    names.append(name);
    writeSettingsBehind({{QLatin1String(kWatchlistListNamesKey), names},
                         {watchlistListKey(name), QStringList()},
                         {QLatin1String(kWatchlistActiveListKey), name}});
    activeList_ = name;
    freshness.clear();
    model_->setRows({});
    rebuildListSelector();
    rebuildStatusLine();
}

void WatchlistWindow::renameActiveList()
{
    const QString current = activeList_;
    bool ok = false;
    const QString name =
        askText(QStringLiteral("Rename watchlist"), QStringLiteral("New name:"), current, &ok).trimmed();
    // Read after the prompt has closed, so the checks see the names as they are now. The old name
    // has to be there still, and the new one must not be taken.
    QStringList names = listNames();
    if (!ok || name.isEmpty() || name == current || name.contains(QLatin1Char('/')) || names.contains(name)
        || !names.contains(current))
        return;
    std::replace(names.begin(), names.end(), current, name);
    // The symbols are copied to the new key in the same batch that changes the names and the
    // active name. Rows and freshness stay, since the symbols on show are the same.
    writeSettingsBehind({{watchlistListKey(name), settingValue(watchlistListKey(current)).toStringList()},
                         {watchlistListKey(current), QVariant()},
                         {QLatin1String(kWatchlistListNamesKey), names},
                         {QLatin1String(kWatchlistActiveListKey), name}});
    activeList_ = name;
    rebuildListSelector();
}

void WatchlistWindow::deleteActiveList()
{
    QStringList names = listNames();
    // At least one list must remain; the menu greys out the delete entry by the same count.
    if (names.size() <= 1)
        return;
    names.removeAll(activeList_);
    writeSettingsBehind({{watchlistListKey(activeList_), QVariant()}, {QLatin1String(kWatchlistListNamesKey), names}});
    // While the active name is empty, saveActiveList writes nothing, so the removed list cannot be
    // stored again before switchList has set a new name.
    activeList_.clear();
    if (!names.isEmpty())
        switchList(names.first());
    rebuildListSelector();
}

// The menu belongs to the given parent. The entries show the active list's name as it is when the
// menu is built, but the slots they call act on the list that is active when clicked.
QMenu* WatchlistWindow::makeListMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    const QString rename = translate(QStringLiteral("Rename \"%1\"…")).arg(literalMenuText(activeList_));
    const QString remove = translate(QStringLiteral("Delete \"%1\"")).arg(literalMenuText(activeList_));
    connect(menu->addAction(rename), &QAction::triggered, this, &WatchlistWindow::renameActiveList);
    QAction* deleteAction = menu->addAction(remove);
    deleteAction->setEnabled(listNames().size() > 1);
    connect(deleteAction, &QAction::triggered, this, &WatchlistWindow::deleteActiveList);
    return menu;
}

void WatchlistWindow::showListMenu()
{
    QMenu* menu = makeListMenu(this);
    // popup() returns at once, so the menu cannot live on the stack; it deletes itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(QCursor::pos());
}

// Symbols are stored in the order of the model, so sorting the table by a column does not reorder
// the saved list.
void WatchlistWindow::saveActiveList()
{
    if (!model_ || activeList_.isEmpty())
        return;
    writeSettingBehind(watchlistListKey(activeList_), symbols());
}

void WatchlistWindow::setTextPrompt(TextPrompt prompt)
{
    textPrompt_ = std::move(prompt);
}

// A function given to setTextPrompt replaces the dialog; without one, the real dialog opens.
// Either way, ok tells a cancelled prompt from an empty answer.
QString WatchlistWindow::askText(const QString& title, const QString& label, const QString& text, bool* ok)
{
    if (textPrompt_)
        return textPrompt_(title, label, text, ok);
    return prompt::getText(this, title, label, QLineEdit::Normal, text, ok);
}

// -- symbols --

QStringList WatchlistWindow::symbols() const
{
    return model_ ? model_->symbols() : QStringList();
}

// Serves both the Enter key and the button. A symbol already in the list is not added twice, but
// the field is cleared all the same. The engine's bars are read immediately; the polled quote
// comes with the next request.
void WatchlistWindow::onAddClicked()
{
    const QString symbol = canonicalSymbol(addEdit_->text());
    if (!symbol.isEmpty() && model_->rowForSymbol(symbol) < 0) {
        // The new row has no price, so an old entry under this key must not hold back its first
        // update. Keys in the map are trimmed and upper case.
        freshness.remove(symbol.trimmed().toUpper());
        model_->appendSymbol(symbol);
        saveActiveList();
        emit symbolAdded(symbol);
        refreshFromEngine(symbol);
    }
    addEdit_->clear();
    addEdit_->setFocus();
}

// Takes a row of the model, not of the sorted table. A row of -1 is ignored, which showContextMenu
// relies on when the symbol has gone in the meantime.
void WatchlistWindow::removeModelRow(int modelRow)
{
    if (modelRow < 0 || modelRow >= model_->rowCount())
        return;
    // Has to come before the removal, because the symbol is read from the row itself.
    freshness.remove(model_->row(modelRow).symbol.trimmed().toUpper());
    model_->removeRowAt(modelRow);
    saveActiveList();
}

void WatchlistWindow::onRemoveSelected()
{
    const QModelIndex current = table_->currentIndex();
    if (!current.isValid())
        return;
    // The table shows the proxy's order, so its row number must be mapped back or a different
    // symbol would be removed.
    removeModelRow(proxy_->mapToSource(current).row());
}

void WatchlistWindow::showContextMenu(const QPoint& position)
{
    const QModelIndex at = table_->indexAt(position);
    // A click beneath the last row hits no cell and opens no menu.
    if (!at.isValid())
        return;
    const int modelRow = proxy_->mapToSource(at).row();
    const QString symbol = model_->row(modelRow).symbol;
    QMenu menu(this);
    QAction* remove = menu.addAction(translate(QStringLiteral("Remove %1")).arg(literalMenuText(symbol)));
    if (menu.exec(table_->viewport()->mapToGlobal(position)) == remove) {
        // The rows may have changed while the menu was open.
        removeModelRow(model_->rowForSymbol(symbol));
    }
}

void WatchlistWindow::keyPressEvent(QKeyEvent* event)
{
    const bool removeKey = event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace;
    // The focus test matters: a key that the add field leaves unhandled travels up to this widget
    // and must not delete a row.
    if (removeKey && table_->hasFocus() && table_->currentIndex().isValid()) {
        onRemoveSelected();
        return;
    }
    QWidget::keyPressEvent(event);
}

void WatchlistWindow::onCurrentRowChanged(const QModelIndex& current)
{
    // The current index becomes invalid when the rows are reset, for example on a list switch;
    // nothing is announced then.
    if (!current.isValid())
        return;
    // Any cell of the row can be current, but only column 0 holds the symbol.
    const QModelIndex first = current.column() == 0 ? current : current.sibling(current.row(), 0);
    const QVariant text = first.data(Qt::DisplayRole);
    if (text.isValid())
        emit currentSymbolChanged(text.toString());
}

// -- quotes and bars --

void WatchlistWindow::refreshQuotes()
{
    // With no rows there is nothing to ask for, so an empty list sends no request.
    if (!model_ || !fetcher_ || model_->rowCount() == 0)
        return;
    QStringList encoded;
    for (const QString& symbol : symbols())
        encoded.append(QString::fromLatin1(QUrl::toPercentEncoding(symbol)));
    fetcher_->fetch(QString::fromLatin1(kWatchlistQuotePath).arg(encoded.join(QLatin1Char(','))), kQuoteTimeoutMs);
}

void WatchlistWindow::onQuotes(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    // Only the status line reports an unreadable reply; the rows keep their last values.
    if (!document.isObject()) {
        quoteError = QString::fromLatin1(kWatchlistBadJson);
        rebuildStatusLine();
        return;
    }
    quoteError.clear();
    const QJsonArray quotes = document.object().value(QLatin1String("quotes")).toArray();
    // An empty quotes array clears the error but does not move the "as of" time forward.
    if (!quotes.isEmpty())
        lastQuoteMs = depthClockMs();
    for (const QJsonValue& value : quotes) {
        const QJsonObject quote = value.toObject();
        const QString symbol = quote.value(QLatin1String("symbol")).toString();
        // The list may have changed since the request was sent, so quotes without a row are
        // skipped.
        const int row = model_->rowForSymbol(symbol);
        if (row < 0)
            continue;
        const double last = quote.value(QLatin1String("last")).toDouble();
        const double prev = quote.value(QLatin1String("prev_close")).toDouble();
        const bool fed = engineFedSymbols.contains(symbol);
        // Set before the last price, so a first price is measured against the real close: with a
        // close of 100, a last price of 102 shows +2 % straight away, not 0 %.
        if (prev > 0 && !fed)
            model_->setPrevClose(row, prev);
        const int64_t now = depthClockMs();
        const int64_t cadence = pollTimer_ ? pollTimer_->interval() : kPollIntervalMs;
        if (last > 0) {
            // When a better source holds the price, the poll is still reported to the shared
            // freshness record, but neither the row nor this panel's own entry changes.
            if (acceptsUpdate(symbol, FreshnessKind::Polled, now)) {
                model_->setLastPrice(row, last);
                noteSymbolData(symbol, FreshnessKind::Polled, now, cadence);
            } else {
                noteSymbolUpdate(symbolFreshness(), symbol, FreshnessKind::Polled, now, cadence);
            }
        }
        // For a symbol fed by the engine, these figures would overwrite those taken from its bars.
        // Fields absent from the quote read as 0, which the price cells show as a dash; the delta
        // is passed as 0.
        if (!fed) {
            model_->setBarStats(row, quote.value(QLatin1String("open")).toDouble(),
                                quote.value(QLatin1String("high")).toDouble(),
                                quote.value(QLatin1String("low")).toDouble(),
                                quote.value(QLatin1String("volume")).toDouble(), 0);
        }
    }
    rebuildStatusLine();
}

void WatchlistWindow::onRefreshClicked()
{
    refreshQuotes();
    for (const QString& symbol : symbols())
        refreshFromEngine(symbol);
    rebuildStatusLine();
}

// Fills a row from the engine's recent bars, oldest first and newest last. If the engine throws or
// has no bars, the row stays as it is and the symbol is not marked as fed, so polls go on filling
// it.
void WatchlistWindow::refreshFromEngine(const QString& symbol)
{
    if (!engine_ || !model_)
        return;
    const int row = model_->rowForSymbol(symbol);
    if (row < 0)
        return;
    std::vector<EngineBar> bars;
    try {
        bars = engine_->getRecentBars(kRecentBarCount, fnv1a64(symbol));
    } catch (const EngineError&) {
        return;
    }
    if (bars.empty())
        return;
    engineFedSymbols.insert(symbol);

    const EngineBar& newest = bars.back();
    model_->setBarStats(row, newest.open, newest.high, newest.low, newest.volume, newest.aux1 - newest.aux2);

    const int64_t newestMs = watchlistBarMs(newest.time);
    const QDate newestDate = watchlistUtcDate(newestMs);
    // Walks back from the newest bar to the first one on an earlier UTC day and takes its close.
    // If the day before closed at 101, every bar of the newest day is passed over and 101 is used.
    // Without an earlier day, or with a close that is not positive, the newest bar's open stands
    // in.
    double prevClose = newest.open;
    for (auto it = bars.rbegin(); it != bars.rend(); ++it) {
        if (watchlistUtcDate(watchlistBarMs(it->time)) < newestDate) {
            if (it->close > 0)
                prevClose = it->close;
            break;
        }
    }
    // Goes in before the last price, so that the change is measured against this close.
    model_->setPrevClose(row, prevClose);

    // The gap between the two newest bars: times of 60000 and 120000 ms give 60000. A single bar,
    // or times running backwards, gives 0.
    const int64_t cadence =
        bars.size() >= 2 ? std::max<int64_t>(0, newestMs - watchlistBarMs(bars[bars.size() - 2].time)) : 0;
    // The bar's own time is compared, not the present time, so reading the same bar again is
    // refused as no newer.
    if (newest.close > 0 && acceptsUpdate(symbol, FreshnessKind::EngineBars, newestMs)) {
        model_->setLastPrice(row, newest.close);
        noteSymbolData(symbol, FreshnessKind::EngineBars, newestMs, cadence);
    } else {
        noteSymbolUpdate(symbolFreshness(), symbol, FreshnessKind::EngineBars, newestMs, cadence);
    }
}

// Decides whether a source may set the last price. A poll replaces a price from bars whatever the
// times, and bars never replace a polled one. Between equal sources the time must be strictly
// later: after a poll at 1000, another at 1000 is refused and one at 1001 is accepted.
bool WatchlistWindow::acceptsUpdate(const QString& symbol, FreshnessKind kind, int64_t timeMs) const
{
    if (timeMs < 1)
        return false;
    const FreshnessEntry entry = freshness.value(symbol.trimmed().toUpper());
    // Nothing has set a price for this symbol yet, so any source may.
    if (entry.kind == FreshnessKind::None || entry.lastUpdateMs <= 0)
        return true;
    // Once a live tick set the price, polls and bars never set it again.
    if (watchlistLiveKind(entry.kind))
        return false;
    const int rank = watchlistFreshnessRank(kind);
    const int held = watchlistFreshnessRank(entry.kind);
    return rank > held || (rank == held && timeMs > entry.lastUpdateMs);
}

// Called after a price was set: it records the source and time that acceptsUpdate will compare
// next, and passes the same update on to the shared record. Live ticks follow no fixed rhythm, so
// their stored cadence is 0.
void WatchlistWindow::noteSymbolData(const QString& symbol, FreshnessKind kind, int64_t timeMs, int64_t cadenceMs)
{
    const QString key = symbol.trimmed().toUpper();
    if (key.isEmpty() || timeMs <= 0)
        return;
    const bool noCadence = kind == FreshnessKind::LiveTick || cadenceMs <= 0;
    freshness.insert(key, FreshnessEntry{timeMs, kind, noCadence ? 0 : cadenceMs});
    noteSymbolUpdate(symbolFreshness(), symbol, kind, timeMs, cadenceMs);
}

// -- the status line --

namespace {

// The time and the tick count each keep their words and value on one line, so the footer
// wraps only between its readings ("Ticks:" never ends a line without its count).
QString keepReadingsWhole(QString format)
{
    // Works on the format before the values go in, so the symbol count at the front can still
    // wrap. In "   as of %2   " only the spaces inside the reading become no-break spaces; the
    // outer ones stay as places to wrap.
    QStringList fields = format.split(u'|');
    for (QString& field : fields) {
        if (!field.contains(QLatin1String("%2")) && !field.contains(QLatin1String("%3")))
            continue;
        const QString reading = field.trimmed();
        field.replace(field.indexOf(reading), reading.size(), QString(reading).replace(u' ', QChar(0x00A0)));
    }
    return fields.join(u'|');
}

} // namespace

// The same line with ordinary spaces; the label itself gets the variant with no-break spaces.
QString WatchlistWindow::statusText() const
{
    return statusLine(false);
}

QString WatchlistWindow::statusLine(bool readingsWhole) const
{
    const qsizetype count = model_ ? model_->rowCount() : 0;
    QString head = count == 0 ? translate(QStringLiteral("No symbols"))
                              : translateCount(QStringLiteral("%1 symbol"), QStringLiteral("%1 symbols"), count);
    if (count > 0) {
        bool anyLive = false;
        // One symbol whose price came from a live source is enough to drop the sign-in hint.
        for (const QString& symbol : symbols())
            anyLive = anyLive || watchlistLiveKind(freshness.value(symbol.trimmed().toUpper()).kind);
        if (!anyLive)
            head += translate(QString::fromUtf8(kWatchlistSignInHint));
    }
    const QString time = lastQuoteMs < 1 ? QStringLiteral("—")
                                         : toDisplayTime(QDateTime::fromMSecsSinceEpoch(lastQuoteMs, Qt::UTC))
                                               .toString(QStringLiteral("HH:mm:ss.zzz"));
    const QString format = translate(QString::fromLatin1(kWatchlistStatusFormat));
    // The three values go in with one call, so a percent sign inside one of them is not taken for
    // a place.
    QString text = (readingsWhole ? keepReadingsWhole(format) : format).arg(head, time, QString::number(tickCount));
    // Shown for as long as a failure reason is held, next to the time of the last good quotes.
    if (!quoteError.isEmpty()) {
        // The fetch's own reasons as templates; the network's words, and the panel's own, as before.
        const TraderText told = replyFailureTold(quoteError);
        text += translate(QString::fromUtf8(kWatchlistStaleFormat))
                    .arg(told.asIs ? translateOrKeep(quoteError) : told.filled(translate));
    }
    return text;
}

void WatchlistWindow::rebuildStatusLine()
{
    statusLabel_->setText(statusLine(true));
}

// The bars are read again each time the panel is shown. The constructor does not read them, so
// this is where the starting list gets its first bars.
void WatchlistWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    for (const QString& symbol : symbols())
        refreshFromEngine(symbol);
    rebuildStatusLine();
}

} // namespace veltrane
