/*
 * Screens a fixed set of symbols against user-built conditions on six bar metrics and tables the
 * ones that meet them all. Adding a condition writes it both to predicates_ and to the list
 * widget, whose rows must match that vector index for index. A scan pulls each symbol's bars from
 * the engine, reduces them to a ScreenMetrics, tests that against the conditions and appends a
 * coloured row when it passes. The metric index ties the parts together: chooser entry, kMetrics,
 * ScreenMetrics::values, metricCell and, shifted by one, the table column share one order.
 */
#include "panels/planning/WatchlistFilterWindow.h"

#include "engine/EngineError.h"
#include "engine/EngineHandle.h"
#include "marketdata/SymbolBus.h"
#include "ui/Fnv1a64.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

struct MetricInfo {
    const char* chooser;
    const char* listName;
    const char* column;
};

// Entry i names values[i] of ScreenMetrics, and a combo index from this order is what
// FilterPredicate::metric stores. Reordering it alone would put one metric's name on another's
// numbers.
constexpr std::array<MetricInfo, 6> kMetrics{{
    {"RSI(14)", "RSI(14)", "RSI"},
    {"%change_5", "%chg5", "%5"},
    {"vol_z", "vol_z", "vol z"},
    {"dist_MA20 %", "dist_MA20%", "MA20%"},
    {"dist_MA50 %", "dist_MA50%", "MA50%"},
    {"ATR %", "ATR%", "ATR%"},
}};

const QColor kSymbolColor(255, 107, 53);
const QColor kNeutralColor(160, 164, 170);
const QColor kPlainColor(208, 208, 208);

// The English text is the key given to translate. Escaping comes after translation, so a '<' or
// '&' in the translated text shows as itself.
QString captionMarkup(const QString& english)
{
    return QStringLiteral("<b style='color:#888;font-size:10pt'>%1</b>").arg(translate(english).toHtmlEscaped());
}

// Mean of the newest count closes. count must lie between 1 and bars.size(), since a larger one
// would wrap the unsigned start index.
double closeMean(const std::vector<EngineBar>& bars, size_t count)
{
    double sum = 0;
    for (size_t i = bars.size() - count; i < bars.size(); ++i)
        sum += bars[i].close;
    return sum / double(count);
}

// A close of 55 against a mean of 50 gives 10. A mean at or near zero gives 0 instead of dividing
// by it.
double distancePct(double close, double mean)
{
    return mean > 1e-6 ? (close - mean) / mean * 100.0 : 0.0;
}

// The text and colour a metric's value is shown in.
std::pair<QString, QColor> metricCell(int metric, double v)
{
    const UiPalette& palette = uiPalette();
    switch (metric) {
    // Exactly 30 and exactly 70 stay neutral; only values beyond them are coloured.
    case 0: return {QString::number(v, 'f', 1), v < 30 ? palette.positive : v > 70 ? palette.negative : kNeutralColor};
    case 1: return {QStringLiteral("%1%").arg(v, 0, 'f', 2), v >= 0 ? palette.positive : palette.negative};
    case 2: return {QString::number(v, 'f', 2), std::abs(v) > 2 ? kSymbolColor : kNeutralColor};
    case 3:
    case 4: return {QStringLiteral("%1%").arg(v, 0, 'f', 1), kPlainColor};
    default: return {QStringLiteral("%1%").arg(v, 0, 'f', 2), kPlainColor};
    }
}

// With no predicates all_of is true, so the scan then lists each symbol whose metrics are valid.
bool passes(const std::vector<FilterPredicate>& predicates, const ScreenMetrics& metrics)
{
    return std::all_of(predicates.begin(), predicates.end(), [&](const FilterPredicate& p) {
        const double x = metrics.values[size_t(std::clamp(p.metric, 0, 5))];
        // An RSI of exactly 30 passes neither "< 30" nor "> 30".
        return p.op == 0 ? x < p.value : x > p.value;
    });
}

} // namespace

// The longest look-back is the 50-bar mean, so the minimum length keeps each n - k below from
// wrapping. A shorter series returns zeros with valid false; callers must test valid, because 0 is
// also an ordinary metric value.
ScreenMetrics computeScreenMetrics(const std::vector<EngineBar>& bars)
{
    ScreenMetrics out;
    const size_t n = bars.size();
    if (n < size_t(kScreenMinBars))
        return out;
    const auto close = [&](size_t i) { return bars[i].close; };
    const double last = close(n - 1);

    // RSI from plain sums over the last 14 close-to-close changes, without smoothing. Gains of 28
    // and losses of 14 give rs = 2 and an RSI of 66.7.
    double gains = 0;
    double losses = 0;
    for (size_t i = n - 14; i < n; ++i) {
        const double d = close(i) - close(i - 1);
        (d > 0 ? gains : losses) += std::abs(d);
    }
    // With practically no losses rs is set to 100, which caps this case at 100 - 100 / 101, about
    // 99.0.
    const double rs = losses / 14 > 1e-9 ? (gains / 14) / (losses / 14) : 100.0;
    out.values[0] = 100.0 - 100.0 / (rs + 1.0);

    // Index n - 6 is five bars before the last one: 100 then and 103 now gives 3.0.
    const double reference = close(n - 6);
    out.values[1] = reference > 1e-6 ? (last / reference - 1.0) * 100.0 : 0.0;

    // The volume baseline is the 19 bars before the last. The last bar is left out so that a spike
    // does not raise the mean it is measured against.
    double sum = 0;
    double squares = 0;
    for (size_t i = n - 20; i < n - 1; ++i) {
        sum += bars[i].volume;
        squares += bars[i].volume * bars[i].volume;
    }
    const double mean = sum / 19;
    // Rounding can leave a tiny negative variance for near-constant volume, and the max keeps sqrt
    // from returning NaN. With a mean of 1000 and a deviation of 200, a last volume of 1500 scores
    // 2.5.
    const double sd = std::sqrt(std::max(0.0, squares / 19 - mean * mean));
    out.values[2] = sd > 1e-9 ? (bars[n - 1].volume - mean) / sd : 0.0;

    out.values[3] = distancePct(last, closeMean(bars, 20));
    out.values[4] = distancePct(last, closeMean(bars, 50));

    // True range takes the previous close into account, so a gap between bars counts. Ranges
    // summing to 28 average 2, which is 4.0 percent of a last close of 50.
    double ranges = 0;
    for (size_t i = n - 14; i < n; ++i) {
        const double previous = close(i - 1);
        ranges += std::max({bars[i].high - bars[i].low, std::abs(bars[i].high - previous),
                            std::abs(bars[i].low - previous)});
    }
    out.values[5] = last > 1e-6 ? ranges / 14 / last * 100.0 : 0.0;
    out.valid = true;
    return out;
}

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid.
const QStringList& watchlistFilterUniverse()
{
    static const QStringList universe{
        QStringLiteral("AAPL"), QStringLiteral("MSFT"), QStringLiteral("NVDA"), QStringLiteral("GOOGL"),
        QStringLiteral("META"), QStringLiteral("AMZN"), QStringLiteral("TSLA"), QStringLiteral("AMD"),
        QStringLiteral("JPM"),  QStringLiteral("BAC"),  QStringLiteral("GS"),   QStringLiteral("XOM"),
        QStringLiteral("CVX"),  QStringLiteral("JNJ"),  QStringLiteral("PFE"),  QStringLiteral("UNH"),
        QStringLiteral("KO"),   QStringLiteral("PEP"),  QStringLiteral("SPY"),  QStringLiteral("QQQ"),
    };
    return universe;
}

// Both pointers are borrowed and may be null: without an engine a scan finds nothing, and without
// a bus a double-click does nothing. Non-null ones must outlive the window.
WatchlistFilterWindow::WatchlistFilterWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent)
    : QWidget(parent), engine_(engine), symbolBus_(symbolBus)
{
    setMinimumSize(720, 480);
    buildUi();
}

void WatchlistFilterWindow::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(6);

    auto* title = new QLabel(
        QStringLiteral("<b style=\"font-family:'Tahoma','Verdana','Segoe UI','Arial',sans-serif;color:#FF6B35;"
                       "font-size:12pt\">%1</b>  <span style='color:#888'>%2</span>")
            .arg(translate(QStringLiteral("Watchlist Filter")).toHtmlEscaped(),
                 translate(QStringLiteral("AND-stacked predicate scanner")).toHtmlEscaped()),
        this);
    title->setTextFormat(Qt::RichText);
    layout->addWidget(title);

    auto* controls = new QHBoxLayout;
    metricBox_ = new QComboBox(this);
    for (const MetricInfo& metric : kMetrics)
        metricBox_->addItem(QString::fromLatin1(metric.chooser));
    metricBox_->setFixedWidth(140);
    opBox_ = new QComboBox(this);
    opBox_->addItems({QStringLiteral("<"), QStringLiteral(">")});
    opBox_->setFixedWidth(60);
    thresholdBox_ = new QDoubleSpinBox(this);
    thresholdBox_->setRange(-1000, 1000);
    thresholdBox_->setDecimals(2);
    // Both combo boxes start at index 0, so pressing Add at once yields "RSI(14) < 30.00".
    thresholdBox_->setValue(30);
    thresholdBox_->setFixedWidth(100);
    auto* add = new QPushButton(QStringLiteral("+ Add"), this);
    add->setStyleSheet(QStringLiteral(
        "QPushButton { background:#1e1e25; color:#ff6b35; padding:4px 12px; border:1px solid #2a2a33; }"));
    auto* remove = new QPushButton(QStringLiteral("Delete"), this);
    remove->setStyleSheet(
        QStringLiteral("QPushButton { color:%1; padding:4px 8px; }").arg(uiPalette().negative.name()));
    auto* scan = new QPushButton(QStringLiteral("Scan ▶"), this);
    scan->setStyleSheet(QStringLiteral("QPushButton { background:#1e1e25; color:#ff6b35; padding:4px 14px; "
                                       "border:1px solid #2a2a33; font-weight:bold; }"));
    controls->addWidget(metricBox_);
    controls->addWidget(opBox_);
    controls->addWidget(thresholdBox_);
    controls->addWidget(add);
    controls->addWidget(remove);
    controls->addStretch(1);
    controls->addWidget(scan);
    layout->addLayout(controls);

    auto* body = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* predicatesCaption = new QLabel(captionMarkup(QStringLiteral("Predicates (all must match)")), this);
    predicatesCaption->setTextFormat(Qt::RichText);
    predicateList_ = new QListWidget(this);
    left->addWidget(predicatesCaption);
    left->addWidget(predicateList_, 1);
    auto* right = new QVBoxLayout;
    resultsCaption_ = new QLabel(captionMarkup(QStringLiteral("Results — click Scan to populate")), this);
    resultsCaption_->setTextFormat(Qt::RichText);
    // Seven columns: the symbol in column 0, then the six metrics.
    results_ = new QTableWidget(0, 7, this);
    QStringList headers{QStringLiteral("Symbol")};
    for (const MetricInfo& metric : kMetrics)
        headers << QString::fromLatin1(metric.column);
    results_->setHorizontalHeaderLabels(headers);
    results_->verticalHeader()->hide();
    results_->horizontalHeader()->setStretchLastSection(true);
    results_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    results_->setAlternatingRowColors(true);
    // Sorting must stay off while rows are filled, because a sorted table may move a row as soon
    // as one of its cells is set, and appendResult goes on using the same row number.
    results_->setSortingEnabled(false);
    right->addWidget(resultsCaption_);
    right->addWidget(results_, 1);
    body->addLayout(left, 2);
    body->addLayout(right, 3);
    layout->addLayout(body, 1);

    connect(add, &QPushButton::clicked, this, &WatchlistFilterWindow::onAddPredicate);
    connect(remove, &QPushButton::clicked, this, &WatchlistFilterWindow::onRemovePredicate);
    connect(scan, &QPushButton::clicked, this, &WatchlistFilterWindow::onScan);
    connect(predicateList_, &QListWidget::currentRowChanged, this, &WatchlistFilterWindow::onPredicateSelected);
    connect(results_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { onResultActivated(row); });
}

void WatchlistFilterWindow::onAddPredicate()
{
    const FilterPredicate predicate{metricBox_->currentIndex(), opBox_->currentIndex(), thresholdBox_->value()};
    predicates_.push_back(predicate);
    predicateList_->addItem(QStringLiteral("%1 %2 %3")
                                .arg(QString::fromLatin1(kMetrics[size_t(predicate.metric)].listName),
                                     predicate.op == 0 ? QStringLiteral("<") : QStringLiteral(">"),
                                     QString::number(predicate.value, 'f', 2)));
}

// Does nothing without a current row.
void WatchlistFilterWindow::onRemovePredicate()
{
    const int row = predicateList_->currentRow();
    if (row < 0 || row >= int(predicates_.size()))
        return;
    predicates_.erase(predicates_.begin() + row);
    // takeItem only detaches the item and passes its ownership to the caller, hence the delete.
    delete predicateList_->takeItem(row);
}

// Copies the chosen condition back into the controls as a starting point for a new one; changing
// them does not edit the stored condition. The row is -1 when the list has no current row.
void WatchlistFilterWindow::onPredicateSelected(int row)
{
    if (row < 0 || row >= int(predicates_.size()))
        return;
    const FilterPredicate& predicate = predicates_[size_t(row)];
    metricBox_->setCurrentIndex(predicate.metric);
    opBox_->setCurrentIndex(predicate.op);
    thresholdBox_->setValue(predicate.value);
}

// Replaces the previous results. If 2 of 20 symbols fail to load, 3 have too few bars and 6 pass,
// the caption reads "6 / 18 match": short series count as scanned, failed ones do not.
void WatchlistFilterWindow::onScan()
{
    results_->setRowCount(0);
    if (!engine_)
        return;
    int matched = 0;
    int scanned = 0;
    for (const QString& symbol : watchlistFilterUniverse()) {
        std::vector<EngineBar> bars;
        try {
            bars = engine_->getDecimatedBars(kScanPoints, fnv1a64(symbol));
        } catch (const EngineError&) {
            // One symbol's failure must not end the scan for the rest.
            continue;
        }
        ++scanned;
        const ScreenMetrics metrics = computeScreenMetrics(bars);
        if (!metrics.valid || !passes(predicates_, metrics))
            continue;
        ++matched;
        appendResult(symbol, metrics);
    }
    // The counts go in after translation, so the lookup key stays the same for any numbers.
    resultsCaption_->setText(
        QStringLiteral("<b style='color:#FF6B35'>%1</b> · <span style='color:#888'>%2</span>")
            .arg(translate(QStringLiteral("%1 / %2 match"))
                     .arg(QString::number(matched), QString::number(scanned))
                     .toHtmlEscaped(),
                 translate(QStringLiteral("double-click row to route symbol")).toHtmlEscaped()));
}

void WatchlistFilterWindow::appendResult(const QString& symbol, const ScreenMetrics& metrics)
{
    const int row = results_->rowCount();
    results_->insertRow(row);
    auto* symbolItem = new QTableWidgetItem(symbol);
    symbolItem->setForeground(kSymbolColor);
    results_->setItem(row, 0, symbolItem);
    for (int metric = 0; metric < 6; ++metric) {
        const auto [text, colour] = metricCell(metric, metrics.values[size_t(metric)]);
        auto* item = new QTableWidgetItem(text);
        item->setForeground(colour);
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        results_->setItem(row, metric + 1, item);
    }
}

// Reads the symbol back from column 0, where appendResult put it.
void WatchlistFilterWindow::onResultActivated(int row)
{
    const QTableWidgetItem* symbol = results_->item(row, 0);
    if (symbolBus_ && symbol)
        symbolBus_->setSymbol(symbol->text());
}

} // namespace veltrane
