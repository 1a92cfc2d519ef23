/*
 * Shows headlines in a table over a detail pane and keeps the two in step. Rows flow from
 * NewsModel through NewsFilterProxy to the table, and a change of current row makes onRowSelected
 * fill the pane. The buttons and the symbol bus change filter values, which applyFilter copies to
 * the proxy before it filters again. Around a model reset the window first saves the headline
 * being read, then looks for it among the new rows. Table indexes belong to the proxy and must be
 * mapped to the source before they index items().
 */
#include "panels/framework/NewsPanelWindow.h"

#include "marketdata/SymbolBus.h"
#include "settings/DisplayZone.h"
#include "ui/InterfaceTexts.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>

#include <iterator>
#include <utility>

namespace veltrane {

// Decides row by row from the NewsItem itself, because data() gives display text and not the
// importance number. Its fields are plain values: setting one changes nothing on screen until
// invalidate() runs, which applyFilter does.
class NewsFilterProxy : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    int minImportance = 0;
    bool activeOnly = false;
    QString symbol;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex&) const override
    {
        const auto* news = qobject_cast<const NewsModel*>(sourceModel());
        if (!news)
            return true;
        if (sourceRow < 0 || sourceRow >= int(news->items().size()))
            return false;
        const NewsItem& item = news->items()[size_t(sourceRow)];
        if (item.importance < minImportance)
            return false;
        // With no symbol known, the active-symbol filter lets rows through instead of emptying the
        // table.
        if (!activeOnly || symbol.isEmpty())
            return true;
        // Compares whole list entries, not parts of them: "es" matches "ES", while "ES" does not
        // match "MES".
        return item.symbols.contains(symbol, Qt::CaseInsensitive);
    }
};

namespace {

constexpr int kNewsRowHeight = 22;
constexpr int kNewsButtonGap = 12;
constexpr int kNewsMargin = 4;
// Widths of the first four columns; the headline is the last section and stretches over the rest.
constexpr int kNewsColumnWidths[] = {54, 52, 50, 90};

// Headlines carry no id, so time, source and headline text stand in for one. A story that returns
// with a changed summary, importance or symbol list still counts as the same.
bool sameNewsItem(const NewsItem& a, const NewsItem& b)
{
    return a.time == b.time && a.source == b.source && a.headline == b.headline;
}

QPushButton* newsButton(const QString& label, bool checkable, bool checked, QWidget* parent)
{
    auto* button = new QPushButton(label, parent);
    button->setCheckable(checkable);
    button->setChecked(checked);
    return button;
}

} // namespace

// The bus may be null. The proxy's symbol then stays empty, and the active-symbol button filters
// nothing out.
NewsPanelWindow::NewsPanelWindow(SymbolBus* bus, QWidget* parent) : QWidget(parent), symbolBus(bus)
{
    setWindowTitle(translate(QStringLiteral("News")));
    model = new NewsModel(this);
    proxy = new NewsFilterProxy(this);
    // This connects the proxy to the model's reset signals before the window connects its own
    // handlers below. Qt calls slots in connection order, so the proxy already maps the new rows
    // when keepReadingAfterReset runs.
    proxy->setSourceModel(model);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    allButton = newsButton(QStringLiteral("All"), true, true, this);
    medButton = newsButton(QStringLiteral("Med+"), true, false, this);
    highButton = newsButton(QStringLiteral("High"), true, false, this);
    activeButton = newsButton(QStringLiteral("Active sym only"), true, false, this);
    refreshButton = newsButton(QStringLiteral("Refresh"), false, false, this);
    buttons->addWidget(allButton);
    buttons->addWidget(medButton);
    buttons->addWidget(highButton);
    buttons->addSpacing(kNewsButtonGap);
    buttons->addWidget(activeButton);
    buttons->addStretch();
    buttons->addWidget(refreshButton);

    splitter = new QSplitter(Qt::Vertical, this);
    table = new QTableView(splitter);
    detail = new QTextEdit(splitter);
    detail->setReadOnly(true);
    splitter->addWidget(table);
    splitter->addWidget(detail);
    // The indexes follow the order of the addWidget calls: 0 is the table, 1 the detail pane.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kNewsMargin, kNewsMargin, kNewsMargin, kNewsMargin);
    layout->addLayout(buttons);
    layout->addWidget(splitter, 1);

    // Must come before the column widths, since a width set for a column the header does not have
    // yet is dropped, and before selectionModel() is connected, since setModel installs a new
    // selection model.
    table->setModel(proxy);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setAlternatingRowColors(true);
    table->setSortingEnabled(false);
    table->verticalHeader()->setVisible(false);
    table->verticalHeader()->setDefaultSectionSize(kNewsRowHeight);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table->horizontalHeader()->setStretchLastSection(true);
    for (int column = 0; column < int(std::size(kNewsColumnWidths)); ++column)
        table->setColumnWidth(column, kNewsColumnWidths[column]);

    const UiPalette& colors = uiPalette();
    const QString surface = colors.panelBackground.name();
    const QString body = colors.textSecondary.name();
    const QString hairline = colors.hairline.name();
    detail->setStyleSheet(QStringLiteral("QTextEdit { background: %1; color: %2; border: 1px solid %3; padding: 6px; }")
                              .arg(surface, body, hairline));
    table->setStyleSheet(QStringLiteral("QTableView { background: %1; color: %2; border: 1px solid %3; } "
                                        "QTableView::item { padding: 0 4px; }")
                             .arg(surface, body, hairline));

    connect(table->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &NewsPanelWindow::onRowSelected);
    // These use clicked, which setChecked does not emit, so onImportanceFilterChanged can set the
    // buttons without calling itself again.
    for (QPushButton* button : {allButton, medButton, highButton})
        connect(button, &QPushButton::clicked, this, &NewsPanelWindow::onImportanceFilterChanged);
    connect(activeButton, &QPushButton::toggled, this, &NewsPanelWindow::onActiveSymbolToggled);
    connect(refreshButton, &QPushButton::clicked, this, &NewsPanelWindow::onRefresh);
    if (symbolBus)
        connect(symbolBus, &SymbolBus::symbolChanged, this, &NewsPanelWindow::onSymbolChanged);
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        // Runs while the old rows and the proxy's mapping still exist. The item is copied, not
        // referenced, because its row is about to be replaced; with no current row nothing is
        // remembered.
        const QModelIndex current = proxy->mapToSource(table->currentIndex());
        readingBeforeReset.reset();
        if (current.isValid() && current.row() < int(model->items().size()))
            readingBeforeReset = model->items()[size_t(current.row())];
    });
    connect(model, &QAbstractItemModel::modelReset, this, &NewsPanelWindow::keepReadingAfterReset);

    if (proxy->rowCount() == 0)
        showEmptyDetail();
    else
        table->selectRow(0);
}

void NewsPanelWindow::applyFilter()
{
    proxy->minImportance = minImportance;
    proxy->activeOnly = activeOnly;
    // Asking the bus here also picks up a symbol chosen before this window existed, for which no
    // symbolChanged arrived. Without a bus the proxy keeps the symbol it has.
    if (symbolBus)
        proxy->symbol = symbolBus->symbol();
    proxy->invalidate();
}

void NewsPanelWindow::showEmptyDetail()
{
    const UiPalette& colors = uiPalette();
    // The placeholder is the panel's own wording and not backend text, so the property is set to
    // false before the html goes in.
    detail->setProperty(kShownAsDataProperty, false);
    detail->setHtml(QStringLiteral("<div style='color:%1; padding:6px'><b style='color:%2'>No headlines</b><br>"
                                   "Awaiting news feed&hellip;</div>")
                        .arg(colors.textMuted.name(), colors.textSecondary.name()));
}

void NewsPanelWindow::onRowSelected(const QModelIndex& current, const QModelIndex&)
{
    if (!current.isValid() || !model || !detail) {
        showEmptyDetail();
        return;
    }
    // Proxy rows and model rows differ once something is filtered out: if model row 0 is hidden,
    // table row 0 is model row 1.
    const int row = proxy->mapToSource(current).row();
    if (row < 0 || row >= int(model->items().size())) {
        showEmptyDetail();
        return;
    }
    const NewsItem& item = model->items()[size_t(row)];
    const UiPalette& colors = uiPalette();
    // Every field is the backend's text: escaped, and filled in one pass, so a "%5" in a
    // headline stays text.
    const QString head = QStringLiteral("<b style='color:%1'>%2</b><br><span style='color:%3'>%4  -  %5  -  %6</span>"
                                        "<hr style='border:none; border-top:1px solid %7'>")
                             .arg(colors.textPrimary.name(), item.headline.toHtmlEscaped(), colors.textMuted.name(),
                                  toDisplayTime(item.time).toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                                  item.source.toHtmlEscaped(), item.symbols.join(QStringLiteral(", ")).toHtmlEscaped(),
                                  colors.hairline.name());
    // Both values go into one arg call for the same reason as above: a "%2" inside the summary is
    // not filled in.
    const QString body =
        QStringLiteral("<p style='color:%2'>%1</p>").arg(item.summary.toHtmlEscaped(), colors.textSecondary.name());
    // A story reads as the wire sent it.
    markShownAsData(*detail);
    detail->setHtml(head + body);
}

// Filters the headlines already held again and goes to the top one. If that row is already
// current, no row change is signalled and the pane keeps its text.
void NewsPanelWindow::onRefresh()
{
    applyFilter();
    if (proxy->rowCount() == 0)
        showEmptyDetail();
    else
        table->selectRow(0);
}

void NewsPanelWindow::onActiveSymbolToggled(bool on)
{
    activeOnly = on;
    applyFilter();
}

void NewsPanelWindow::onImportanceFilterChanged()
{
    const QObject* from = sender();
    // sender() is null when this is called directly rather than by a signal; the level is then -1,
    // and the filter runs again with the old importance.
    const int level = from == allButton ? 0 : from == medButton ? 1 : from == highButton ? 2 : -1;
    if (level >= 0) {
        // A click on a checkable button flips it, so clicking the lit one would leave none lit.
        // Setting the three keeps exactly one on: for "Med+" the level is 1, giving off, on, off.
        allButton->setChecked(level == 0);
        medButton->setChecked(level == 1);
        highButton->setChecked(level == 2);
        minImportance = level;
    }
    applyFilter();
}

void NewsPanelWindow::onSymbolChanged(const QString& symbol)
{
    // The symbol is stored even while the filter is off, but the rows are filtered again only when
    // they depend on it.
    proxy->symbol = symbol;
    if (activeOnly)
        applyFilter();
}

void NewsPanelWindow::keepReadingAfterReset()
{
    // Takes the saved headline and empties the member, so a later reset cannot find an old one.
    const std::optional<NewsItem> reading = std::exchange(readingBeforeReset, std::nullopt);
    if (proxy->rowCount() == 0) {
        showEmptyDetail();
        return;
    }
    int row = 0;
    if (reading) {
        // Searches the proxy's rows, not the model's, because a headline that is still present may
        // be filtered out. If row 1 was being read and three headlines arrive above it, it is
        // found at row 4; with duplicates the first match wins.
        for (int i = 0; i < proxy->rowCount(); ++i) {
            const int source = proxy->mapToSource(proxy->index(i, 0)).row();
            if (sameNewsItem(model->items()[size_t(source)], *reading)) {
                row = i;
                break;
            }
        }
    }
    // The reset cleared the current row, so this selection counts as a change and onRowSelected
    // refills the pane from the new item.
    table->selectRow(row);
}

} // namespace veltrane
