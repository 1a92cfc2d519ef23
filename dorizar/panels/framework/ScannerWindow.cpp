/*
 * Scans either the market movers or the active watchlist, shows the rows in a filtered table and
 * alerts when a symbol newly meets the user's conditions. A timer, the refresh button or showing
 * the window leads to fetchUniverse; the reply is normalised to one JSON shape and put into
 * SnapshotStore, whose scannerIngested signal brings it back through the engine into the model.
 * Each change of rows, filters or conditions must call pushFilterState before evaluateHits,
 * because hits are counted over the proxy's rows. previousMatches, lastAlertMs and primed carry
 * the alert state from one scan to the next.
 */
#include "panels/framework/ScannerWindow.h"

#include "services/SettingsBehind.h"
#include "settings/AlertPrefs.h"
#include "audio/SoundEngine.h"
#include "engine/EngineError.h"
#include "engine/ScannerV2Workspace.h"
#include "marketdata/PanelDataFetcher.h"
#include "marketdata/SnapshotStore.h"
#include "marketdata/SymbolBus.h"
#include "services/Logger.h"
#include "services/ReplyBodyCap.h"
#include "ui/TabularNumericDelegate.h"
#include "ui/ToastManager.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "zorevav/WatchlistSettingsKeys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace veltrane {

// Filters by minimum |Chg%|, minimum volume and sector, and tints the rows that meet
// every scan condition. Named in the window's header, so not file-local.
class ScannerFilterProxy : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    ~ScannerFilterProxy() override = default;

    // Adds only the background tint; the other roles, and rows that miss a condition, fall through
    // to the base class.
    QVariant data(const QModelIndex& index, int role) const override;
    bool rowMatchesConditions(int sourceRow) const;

    // pushFilterState writes these four and then calls invalidate. Assigning them alone leaves the
    // rows filtered by the old values.
    double minChange = 0.0;
    double minVolume = 0.0;
    QString sector;
    std::vector<ScanCondition> conditions;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    // The pointer leads into the model's own vector, so it is good only until the next setRows;
    // null when the source is no ScannerModel or the row is out of range.
    const ScannerRow* sourceRowAt(int sourceRow) const;
};

namespace {

constexpr char kScannerMoversPath[] = "/api/panels/market-movers";
constexpr char kScannerQuotesPath[] = "/api/panels/batch-quote?symbols=%1";
constexpr char kScannerBadJson[] = "STALE — bad json";
constexpr char kScannerStale[] = "STALE — %1";
constexpr char kScannerEmptyWatchlist[] = "watchlist is empty — add symbols in Watchlist";
constexpr char kScannerQuoteFeedError[] = "STALE — quote feed error";
constexpr char kScannerNoQuotes[] = "no quotes for these symbols";
constexpr char kScannerHitText[] = "HIT  %1  [%2]";
constexpr char kScannerNoSectorTip[] =
    "The watchlist quote feed carries no sector, so this filter is unavailable while scanning it.";
constexpr char kScannerAlertTip[] = "Toast + alert cue when a symbol newly matches every condition on a live "
                                    "refresh. An armed scan keeps polling while the panel is hidden.";
constexpr int kScannerTintAlpha = 38;
constexpr int kScannerHitToastLevel = 2;
constexpr int kScannerSymbolsShown = 3;
constexpr int kScannerColumnWidths[] = {62, 66, 84, 70, 72, 62};

// The constants hold em dashes as UTF-8, hence fromUtf8. Templates are translated with their %1
// still in place and filled afterwards, so the text looked up stays the same whatever the reason
// is.
QString scannerText(const char* text)
{
    return translate(QString::fromUtf8(text));
}

// The ids 0 to 3 are also the item data of the condition combo box and are written to the
// settings, so renumbering them would change the meaning of saved conditions.
double scannerFieldValue(const ScannerRow& row, int field)
{
    switch (field) {
    case 0:
        return row.last;
    case 1:
        return row.changePct;
    case 2:
        return row.volume;
    case 3:
        return row.gapPct;
    default:
        return 0.0;
    }
}

bool scanConditionHolds(const ScannerRow& row, const ScanCondition& condition)
{
    const double value = scannerFieldValue(row, condition.field);
    // A row without a gap meets no gap condition, whichever operator is used.
    if (condition.field == 3 && std::isnan(value))
        return false;
    switch (condition.op) {
    case 0:
        return value >= condition.value;
    case 1:
        return value <= condition.value;
    // Compares the size of the move: -3.2 meets a threshold of 2 here, though it would fail under
    // operator 0.
    case 2:
        return std::abs(value) >= condition.value;
    default:
        return false;
    }
}

QString scannerFieldName(int field)
{
    switch (field) {
    case 0:
        return QStringLiteral("Last");
    case 1:
        return QStringLiteral("Chg%");
    case 2:
        return QStringLiteral("Vol");
    case 3:
        return QStringLiteral("Gap%");
    default:
        return {};
    }
}

// Formats by field, so volume 1,000,000 reads "1.0M", a change of 2 reads "2.0%" and a price of
// 100 reads "100.00".
QString scannerThresholdText(int field, double value)
{
    if (field == 2)
        return scannerVolumeText(value);
    if (field == 1 || field == 3)
        return QStringLiteral("%1%").arg(QString::number(value, 'f', 1));
    return QString::number(value, 'f', 2);
}

// An answer number the engine could not read back (an overflowed product) voids its row.
bool scannerNumbersReadable(std::initializer_list<double> values)
{
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// Both feeds end in these keys, which onScannerIngested hands to the engine, so the engine sees
// the same shape for movers and quotes. Here gap_pct 0 stands for "no gap".
QJsonObject scannerRowJson(const QString& symbol, const QString& sector, double last, double changeAbs,
                           double changePct, double volume, double gapPct, qint64 updatedMs)
{
    return {{QStringLiteral("symbol"), symbol},         {QStringLiteral("sector"), sector},
            {QStringLiteral("last"), last},             {QStringLiteral("change_abs"), changeAbs},
            {QStringLiteral("change_pct"), changePct},  {QStringLiteral("volume"), volume},
            {QStringLiteral("gap_pct"), gapPct},        {QStringLiteral("updated_ms"), updatedMs}};
}

// The movers feed gives change and gap as fractions, so they are multiplied by 100: 0.025 becomes
// 2.5 percent. Absent or mistyped fields read 0 and keep the row; a product that overflows to
// infinity drops it. The count is added to *dropped, so the caller must start it at zero.
QJsonArray normaliseScannerMoverRows(const QJsonArray& answerRows, qint64 nowMs, int* dropped)
{
    QJsonArray rows;
    for (const QJsonValue& element : answerRows) {
        const QJsonObject mover = element.toObject();
        const double last = mover.value(QStringLiteral("last_price")).toDouble();
        const double changePct = mover.value(QStringLiteral("change_pct")).toDouble() * 100;
        const double changeAbs = changePct * last / 100;
        const double volume = mover.value(QStringLiteral("volume")).toDouble();
        const double gapPct = mover.value(QStringLiteral("gap_pct")).toDouble() * 100;
        if (!scannerNumbersReadable({last, changePct, changeAbs, volume, gapPct})) {
            ++*dropped;
            continue;
        }
        rows.append(scannerRowJson(mover.value(QStringLiteral("symbol")).toString(),
                                   mover.value(QStringLiteral("sector")).toString(), last, changeAbs, changePct,
                                   volume, gapPct, nowMs));
    }
    return rows;
}

// An open of 105 after a previous close of 100 gives 5. A missing, zero or negative price gives 0,
// which scannerRowFromEngine later turns into NaN and the table shows as a dash.
double scannerQuoteGapPct(const QJsonObject& quote)
{
    const double open = quote.value(QStringLiteral("open")).toDouble();
    const double previous = quote.value(QStringLiteral("prev_close")).toDouble();
    if (!(std::isfinite(open) && std::isfinite(previous) && open > 0 && previous > 0))
        return 0.0;
    const double gap = (open - previous) / previous * 100;
    // A previous close near zero overflows: no usable gap either.
    return std::isfinite(gap) ? gap : 0.0;
}

// Unlike the movers feed, change_pct is taken as it stands, with no factor of 100. The sector is
// left empty, so any chosen sector would hide these rows; that is why the window disables the
// sector box for the watchlist.
QJsonArray normaliseScannerQuoteRows(const QJsonArray& quotes, qint64 nowMs, int* dropped)
{
    QJsonArray rows;
    for (const QJsonValue& element : quotes) {
        const QJsonObject quote = element.toObject();
        const double last = quote.value(QStringLiteral("last")).toDouble();
        const double changeAbs = quote.value(QStringLiteral("change")).toDouble();
        const double changePct = quote.value(QStringLiteral("change_pct")).toDouble();
        const double volume = quote.value(QStringLiteral("volume")).toDouble();
        if (!scannerNumbersReadable({last, changeAbs, changePct, volume})) {
            ++*dropped;
            continue;
        }
        rows.append(scannerRowJson(quote.value(QStringLiteral("symbol")).toString(), QString(), last, changeAbs,
                                   changePct, volume, scannerQuoteGapPct(quote), nowMs));
    }
    return rows;
}

// One log line with the total for the whole reply, and none when nothing was dropped.
void logDroppedScannerRows(int dropped)
{
    if (dropped > 0)
        logFormat(LogLevel::Warn, "ScannerWindow: dropped {} row(s) with unreadable numbers", dropped);
}

// Stops at the first NUL or after N bytes, so a field filled to its last byte without a terminator
// is not read past its end.
template <std::size_t N>
QString scannerFixedText(const char (&bytes)[N])
{
    return QString::fromUtf8(bytes, qsizetype(qstrnlen(bytes, N)));
}

// Copies the texts and numbers out of the engine's row, so the result no longer depends on the
// workspace. A gap of exactly 0 becomes NaN: it is shown as a dash, sorts below all gaps and meets
// no gap condition.
ScannerRow scannerRowFromEngine(const ScannerV2Row& in)
{
    ScannerRow row;
    row.symbol = scannerFixedText(in.symbol);
    row.sector = scannerFixedText(in.sector);
    row.last = in.last;
    row.changeAbs = in.change_abs;
    row.changePct = in.change_pct;
    row.volume = in.volume;
    row.atrPct = in.atr_pct;
    row.rsi = in.rsi;
    // The normalised rows write 0 for "no gap".
    row.gapPct = in.gap_pct == 0.0 ? std::nan("") : in.gap_pct;
    return row;
}

// Falls back to the first item for an unknown id, so a saved condition with a strange field turns
// into Chg% and one with a strange operator into ">=".
void selectScannerItemWithData(QComboBox* box, int id)
{
    const int index = box->findData(id);
    box->setCurrentIndex(index >= 0 ? index : 0);
}

struct ScannerValueBoxSetup {
    double minimum;
    double maximum;
    int decimals;
    double step;
    const char* suffix;
    bool groupSeparator;
    double defaultValue;
};

// The default case covers Chg%, which is field 1, together with any unknown id.
ScannerValueBoxSetup scannerValueBoxSetupFor(int field)
{
    switch (field) {
    case 0:
        return {0, 1'000'000, 2, 1, "", true, 100};
    case 2:
        return {0, 1'000'000'000'000, 0, 100'000, "", true, 1'000'000};
    case 3:
        return {-100, 100, 1, 0.5, "%", false, 1};
    default:
        return {-100, 100, 1, 0.5, "%", false, 2};
    }
}

void configureConditionValueBox(QDoubleSpinBox* box, int field, bool reset)
{
    const ScannerValueBoxSetup setup = scannerValueBoxSetupFor(field);
    // Changing the decimals or the range can round or clamp the current value and emit
    // valueChanged. Without the blocker, switching a field would save and evaluate a
    // half-configured condition.
    const QSignalBlocker blocker(box);
    // Decimals come before the range because the spin box rounds its limits and value to the
    // decimals in force.
    box->setDecimals(setup.decimals);
    box->setRange(setup.minimum, setup.maximum);
    box->setSingleStep(setup.step);
    box->setSuffix(QString::fromLatin1(setup.suffix));
    box->setGroupSeparatorShown(setup.groupSeparator);
    // A new row passes false and sets its own value right after; a change of field passes true,
    // since a price threshold means nothing as a percentage.
    if (reset)
        box->setValue(setup.defaultValue);
}

} // namespace

bool rowMeetsScanConditions(const ScannerRow& row, const std::vector<ScanCondition>& conditions)
{
    // all_of is true for an empty list, so without this test each row would count as a hit when no
    // condition is set.
    if (conditions.empty())
        return false;
    return std::all_of(conditions.begin(), conditions.end(),
                       [&](const ScanCondition& condition) { return scanConditionHolds(row, condition); });
}

// -- proxy --

const ScannerRow* ScannerFilterProxy::sourceRowAt(int sourceRow) const
{
    const auto* scanner = qobject_cast<const ScannerModel*>(sourceModel());
    if (!scanner || sourceRow < 0 || sourceRow >= int(scanner->rows().size()))
        return nullptr;
    return &scanner->rows()[std::size_t(sourceRow)];
}

bool ScannerFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex& /*sourceParent*/) const
{
    // With some other source model there is nothing to filter by, so its rows all pass.
    if (!qobject_cast<const ScannerModel*>(sourceModel()))
        return true;
    const ScannerRow* row = sourceRowAt(sourceRow);
    if (!row)
        return false;
    // Written so that a NaN change or volume passes.
    if (minChange > std::abs(row->changePct) || minVolume > row->volume)
        return false;
    // Compares the raw sector name exactly, case included; an empty filter lets each sector
    // through.
    return sector.isEmpty() || row->sector == sector;
}

bool ScannerFilterProxy::rowMatchesConditions(int sourceRow) const
{
    const ScannerRow* row = sourceRowAt(sourceRow);
    return row && rowMeetsScanConditions(*row, conditions);
}

QVariant ScannerFilterProxy::data(const QModelIndex& index, int role) const
{
    // Cells are tinted when asked for rather than marked in advance. The index belongs to the
    // proxy, so it is mapped back first: after sorting, proxy row 0 may be source row 17.
    if (role == Qt::BackgroundRole && !conditions.empty() && index.isValid()
        && rowMatchesConditions(mapToSource(index).row())) {
        QColor tint = uiPalette().accent;
        tint.setAlpha(kScannerTintAlpha);
        return QBrush(tint);
    }
    return QSortFilterProxyModel::data(index, role);
}

// -- window --

ScannerWindow::ScannerWindow(SymbolBus* bus, QWidget* parent)
    : QWidget(parent)
    , clock([] { return QDateTime::currentMSecsSinceEpoch(); })
    , symbolBus(bus)
{
    setWindowTitle(QStringLiteral("Scanner"));
    model = new ScannerModel(this);
    proxy = new ScannerFilterProxy(this);
    proxy->setSourceModel(model);
    // Without this role the proxy would sort by display text, where "9.00" comes after "10.00".
    proxy->setSortRole(kScannerSortRole);
    // The order matters: the table needs the proxy, connectControls needs the widgets, and because
    // the signals are connected after the layout is built, the starting values do not run the edit
    // slots. startData then relies on both.
    buildLayout();
    connectControls();
    startData();
}

ScannerWindow::~ScannerWindow() = default;

QString ScannerWindow::statusText() const
{
    return statusLabel->text();
}

QString ScannerWindow::hitText() const
{
    return hitLabel->text();
}

void ScannerWindow::buildLayout()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);

    universeBox = new QComboBox(this);
    universeBox->setObjectName(QStringLiteral("scannerUniverse"));
    // The item data, not the position, is the universe id: 0 for movers, 1 for the watchlist.
    universeBox->addItem(translate(QStringLiteral("Top movers")), 0);
    universeBox->addItem(translate(QStringLiteral("My watchlist")), 1);
    minChangeBox = new QDoubleSpinBox(this);
    minChangeBox->setObjectName(QStringLiteral("scannerMinChange"));
    minChangeBox->setRange(0, 50);
    minChangeBox->setDecimals(1);
    minChangeBox->setSingleStep(0.5);
    minChangeBox->setSuffix(QStringLiteral("%"));
    minChangeBox->setFixedWidth(76);
    minVolumeBox = new QComboBox(this);
    minVolumeBox->setObjectName(QStringLiteral("scannerMinVolume"));
    // Each item carries its threshold as a double, which onMinVolumeChanged reads; 0 lets any
    // non-negative volume pass.
    minVolumeBox->addItem(translate(QStringLiteral("Any")), 0.0);
    minVolumeBox->addItem(QStringLiteral("100K+"), 100000.0);
    minVolumeBox->addItem(QStringLiteral("1M+"), 1000000.0);
    minVolumeBox->addItem(QStringLiteral("10M+"), 10000000.0);
    sectorBox = new QComboBox(this);
    sectorBox->setObjectName(QStringLiteral("scannerSector"));
    // These texts are themselves the filter values that onSectorChanged compares with the sector
    // in the rows, so translating them here would break the filter.
    for (const char* sector :
         {"All", "Index", "Vol", "Tech", "Auto", "Media", "Crypto", "Energy", "Metal", "Rates", "FX", "Grains"})
        sectorBox->addItem(QString::fromLatin1(sector));
    statusLabel = new QLabel(this);
    statusLabel->setObjectName(QStringLiteral("scannerStatus"));
    statusLabel->setStyleSheet(QStringLiteral("color:#ff6b35; font-size:9pt;"));
    refreshButton = new QPushButton(QStringLiteral("Refresh"), this);

    auto* filters = new QHBoxLayout;
    filters->setContentsMargins(0, 0, 0, 0);
    filters->addWidget(new QLabel(QStringLiteral("Universe:"), this));
    filters->addWidget(universeBox);
    filters->addSpacing(8);
    filters->addWidget(new QLabel(QStringLiteral("Min |Chg%|:"), this));
    filters->addWidget(minChangeBox);
    filters->addSpacing(8);
    filters->addWidget(new QLabel(QStringLiteral("Min Vol:"), this));
    filters->addWidget(minVolumeBox);
    filters->addSpacing(8);
    filters->addWidget(new QLabel(QStringLiteral("Sector:"), this));
    filters->addWidget(sectorBox);
    filters->addStretch();
    filters->addWidget(statusLabel);
    filters->addWidget(refreshButton);
    outer->addLayout(filters);

    addConditionButton = new QPushButton(QStringLiteral("+ Condition"), this);
    addConditionButton->setObjectName(QStringLiteral("scannerAddCondition"));
    alertOnHitBox = new QCheckBox(QStringLiteral("Alert on hit"), this);
    alertOnHitBox->setObjectName(QStringLiteral("scannerAlertOnHit"));
    alertOnHitBox->setToolTip(scannerText(kScannerAlertTip));
    hitLabel = new QLabel(this);
    hitLabel->setObjectName(QStringLiteral("scannerHits"));
    auto* scan = new QHBoxLayout;
    scan->setContentsMargins(0, 0, 0, 0);
    scan->addWidget(new QLabel(QStringLiteral("Scan:"), this));
    scan->addWidget(addConditionButton);
    scan->addSpacing(8);
    scan->addWidget(alertOnHitBox);
    scan->addStretch();
    scan->addWidget(hitLabel);
    outer->addLayout(scan);

    // Holds one line per condition, added by addConditionRow; empty until the first condition
    // exists.
    conditionLayout = new QVBoxLayout;
    conditionLayout->setContentsMargins(0, 0, 0, 0);
    conditionLayout->setSpacing(2);
    outer->addLayout(conditionLayout);

    table = new QTableView(this);
    table->setObjectName(QStringLiteral("scannerTable"));
    table->setModel(proxy);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setAlternatingRowColors(true);
    table->setSortingEnabled(true);
    // Column 3 is Chg%, so the largest gains come first until the user picks another column.
    table->sortByColumn(3, Qt::DescendingOrder);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(22);
    table->horizontalHeader()->setStretchLastSection(false);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    for (int column = 0; column < int(std::size(kScannerColumnWidths)); ++column)
        table->setColumnWidth(column, kScannerColumnWidths[column]);
    for (int column : {2, 3, 5})
        table->setItemDelegateForColumn(column, new TabularNumericDelegate(table, 2));
    table->setItemDelegateForColumn(4, new TabularNumericDelegate(table, 0));
    outer->addWidget(table, 1);
}

void ScannerWindow::connectControls()
{
    connect(minChangeBox, &QDoubleSpinBox::valueChanged, this, &ScannerWindow::onMinChangeChanged);
    connect(minVolumeBox, &QComboBox::currentIndexChanged, this, &ScannerWindow::onMinVolumeChanged);
    connect(sectorBox, &QComboBox::currentTextChanged, this, &ScannerWindow::onSectorChanged);
    connect(universeBox, &QComboBox::currentIndexChanged, this, &ScannerWindow::onUniverseChanged);
    connect(refreshButton, &QPushButton::clicked, this, &ScannerWindow::onRefresh);
    connect(table, &QTableView::clicked, this, &ScannerWindow::onRowClicked);
    connect(addConditionButton, &QPushButton::clicked, this, &ScannerWindow::onAddCondition);
    connect(alertOnHitBox, &QCheckBox::toggled, this, &ScannerWindow::onAlertToggled);
}

void ScannerWindow::startData()
{
    moversFetcher = new PanelDataFetcher(this);
    quotesFetcher = new PanelDataFetcher(this);
    connect(moversFetcher, &PanelDataFetcher::fetched, this, &ScannerWindow::onMoversFetched);
    connect(quotesFetcher, &PanelDataFetcher::fetched, this, &ScannerWindow::onQuotesFetched);
    connect(moversFetcher, &PanelDataFetcher::failed, this, &ScannerWindow::onFetchFailed);
    connect(quotesFetcher, &PanelDataFetcher::failed, this, &ScannerWindow::onFetchFailed);

    // Anything but a stored 1 counts as the movers, so a damaged setting cannot select an unknown
    // universe.
    universe = settingValue(QLatin1String(kScannerUniverseKey), 0).toInt() == 1 ? 1 : 0;
    if (universe == 1) {
        // The controls are already connected, so the blockers keep the restoring of a saved choice
        // from running the slots meant for user edits.
        const QSignalBlocker blockUniverse(universeBox);
        const QSignalBlocker blockSector(sectorBox);
        universeBox->setCurrentIndex(universeBox->findData(1));
        sectorBox->setCurrentIndex(0);
        sectorBox->setEnabled(false);
        sectorBox->setToolTip(scannerText(kScannerNoSectorTip));
    }

    pollTimer = new QTimer(this);
    pollTimer->setInterval(kPollMs);
    connect(pollTimer, &QTimer::timeout, this, &ScannerWindow::onRefresh);
    // Runs from construction on, hidden or not; onRefresh decides at each tick whether a request
    // goes out.
    pollTimer->start();

    // Conditions have to be back before the store's rows are read, or the first evaluation would
    // find none and clear the hit state.
    restoreScanSettings();
    connect(&SnapshotStore::instance(), &SnapshotStore::scannerIngested, this, &ScannerWindow::onScannerIngested);
    // Shows what the store already holds without waiting for the network. The evaluation inside
    // may set primed, so it is reset afterwards: the next scan with rows then only sets a new
    // baseline, and alerts can start with the one after it.
    onScannerIngested();
    // What the store held before this window existed is no fresh scan.
    primed = false;
    fetchUniverse();
    pushFilterState();
}

// -- data --

// As last set: the watchlist window hands its edits to the settings writer, and a scan
// straight after one lists what the trader sees there.
QStringList ScannerWindow::readActiveWatchlistSymbols()
{
    QString name = settingValue(QLatin1String(kWatchlistActiveListKey)).toString();
    // With no active list chosen, the first named list is used; with no lists at all the result is
    // empty, and fetchUniverse reports that as an empty watchlist.
    if (name.isEmpty()) {
        const QStringList names = settingValue(QLatin1String(kWatchlistListNamesKey)).toStringList();
        if (names.isEmpty())
            return {};
        name = names.first();
    }
    return settingValue(QString::fromLatin1(kWatchlistListKey).arg(name)).toStringList();
}

void ScannerWindow::fetchUniverse()
{
    if (universe == 0) {
        moversFetcher->fetch(QString::fromLatin1(kScannerMoversPath), kFetchTimeoutMs);
        return;
    }
    const QStringList symbols = readActiveWatchlistSymbols();
    // No request goes out for an empty list. The old rows are cleared so that they do not pass for
    // the watchlist.
    if (symbols.isEmpty()) {
        statusLabel->setText(scannerText(kScannerEmptyWatchlist));
        model->setRows({});
        pushFilterState();
        // With no rows left this also unsets primed, so the first rows after symbols are added
        // form a baseline and raise no alert.
        evaluateHits(true);
        return;
    }
    // Each symbol is encoded, so a "&" or "," inside one cannot change the query.
    QStringList encoded;
    for (const QString& symbol : symbols)
        encoded.append(QString::fromLatin1(QUrl::toPercentEncoding(symbol)));
    // The separating commas are added after encoding: symbols "A&B" and "C" give
    // "symbols=A%26B,C".
    quotesFetcher->fetch(QString::fromLatin1(kScannerQuotesPath).arg(encoded.join(QLatin1Char(','))), kFetchTimeoutMs);
}

void ScannerWindow::onMoversFetched(const QByteArray& body)
{
    // The universe may have changed while the request was out; a late movers reply must not
    // replace the watchlist rows.
    if (universe != 0)
        return;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject()) {
        statusLabel->setText(scannerText(kScannerBadJson));
        return;
    }
    statusLabel->clear();
    // A missing or mistyped "rows" reads as an empty array. The status is already cleared by then,
    // and the table keeps what it shows.
    const QJsonArray answerRows = document.object().value(QStringLiteral("rows")).toArray();
    if (answerRows.isEmpty())
        return;
    int dropped = 0;
    const QJsonArray rows = normaliseScannerMoverRows(answerRows, clock(), &dropped);
    logDroppedScannerRows(dropped);
    // Still published when all rows were dropped, as an empty scan.
    publishScannerRows(rows);
}

void ScannerWindow::onQuotesFetched(const QByteArray& body)
{
    // The counterpart of the test in onMoversFetched: quotes count only while the watchlist is
    // selected.
    if (universe != 1)
        return;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject()) {
        statusLabel->setText(scannerText(kScannerBadJson));
        return;
    }
    const QJsonObject answer = document.object();
    const QJsonArray quotes = answer.value(QStringLiteral("quotes")).toArray();
    if (quotes.isEmpty()) {
        // An empty quote list has two causes: the feed itself reported an error, or it knows none
        // of the symbols. The label tells them apart, and the table keeps its rows in both cases.
        const bool upstream = answer.value(QStringLiteral("data_state")).toString() == QLatin1String("upstream_error");
        statusLabel->setText(scannerText(upstream ? kScannerQuoteFeedError : kScannerNoQuotes));
        return;
    }
    statusLabel->clear();
    int dropped = 0;
    const QJsonArray rows = normaliseScannerQuoteRows(quotes, clock(), &dropped);
    logDroppedScannerRows(dropped);
    publishScannerRows(rows);
}

void ScannerWindow::onFetchFailed(const QString& reason)
{
    // Only the label changes; rows from the last good scan stay in the table, which is why the
    // text says STALE. Serves both fetchers.
    statusLabel->setText(scannerText(kScannerStale).arg(replyFailureTold(reason).filled(translate)));
}

void ScannerWindow::publishScannerRows(const QJsonArray& rows)
{
    // The rows go to the store and not straight into the model. The table is filled in
    // onScannerIngested, so replies fetched here and other scans announced by the store take the
    // same path.
    const QJsonObject body{{QStringLiteral("scanner"), rows}};
    SnapshotStore::instance().ingestScanner(QJsonDocument(body).toJson(QJsonDocument::Compact));
}

void ScannerWindow::onScannerIngested()
{
    const QByteArray body = SnapshotStore::instance().scannerJson();
    // Nothing has been scanned yet, so the table and the hit state stay untouched.
    if (body.isEmpty())
        return;
    try {
        // The result is reached through the workspace, which has to stay in scope until the rows
        // are copied. A throw here comes before setRows, so the model is changed only by a
        // complete result.
        const ScannerV2Workspace workspace = ScannerV2Workspace::computeFromJson(body);
        const ScannerV2Result& result = *workspace.result();
        std::vector<ScannerRow> rows;
        rows.reserve(std::size_t(result.row_count));
        for (uint64_t i = 0; i < result.row_count; ++i)
            rows.push_back(scannerRowFromEngine(result.rows[i]));
        // The order matters: evaluateHits walks the proxy and must see the new rows under the
        // current filters. It is called with true because this is fresh data, the one case besides
        // an emptied watchlist.
        model->setRows(std::move(rows));
        pushFilterState();
        evaluateHits(true);
        logFormat(LogLevel::Info,
                  "ScannerWindow::rebuildFromWorkspace — rows={} up={} down={} oversold={} overbought={}",
                  result.row_count, result.up, result.down, result.oversold, result.overbought);
    } catch (const EngineError&) {
        // The table keeps its rows; the next scan replaces the refused one.
    }
}

void ScannerWindow::onUniverseChanged(int idx)
{
    const int next = universeBox->itemData(idx).toInt() == 1 ? 1 : 0;
    // Picking the current universe again must not clear the table or forget the alert state.
    if (next == universe)
        return;
    universe = next;
    writeSettingBehind(QLatin1String(kScannerUniverseKey), universe);
    model->setRows({});
    statusLabel->clear();
    // Matches and alert times belong to the old universe. Kept, they would suppress alerts for
    // symbols that appear in both, and the first scan of the new one would report its matches as
    // new.
    previousMatches.clear();
    lastAlertMs.clear();
    primed = false;
    if (universe == 1) {
        // Signals are left on here, unlike in startData: going back to "All" runs onSectorChanged,
        // which empties sectorFilter. A sector left set would hide all watchlist rows, as they
        // have none.
        sectorBox->setCurrentIndex(0);
        sectorBox->setEnabled(false);
        sectorBox->setToolTip(QString::fromUtf8(kScannerNoSectorTip));
    } else {
        sectorBox->setEnabled(true);
        sectorBox->setToolTip(QString());
    }
    pushFilterState();
    // The table is empty at this point, so the label drops to zero hits, or to blank without
    // conditions, until the fetch below is answered.
    evaluateHits(false);
    fetchUniverse();
}

void ScannerWindow::onRefresh()
{
    // Armed means the alert box is ticked and at least one condition exists. A hidden window that
    // is not armed skips the poll, since nobody would see or hear the outcome.
    const bool armed = alertOnHitBox->isChecked() && !conditionRows.empty();
    if (isVisible() || armed)
        fetchUniverse();
}

void ScannerWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Polls may have been skipped while hidden, so ask at once and do not leave old rows up until
    // the next tick.
    fetchUniverse();
}

// -- filters and conditions --

void ScannerWindow::pushFilterState()
{
    // The proxy gets copies, so a changed control has no effect until this runs. invalidate then
    // filters and sorts again, also when only the conditions behind the tint have changed.
    proxy->minChange = minChange;
    proxy->minVolume = minVolume;
    proxy->sector = sectorFilter;
    proxy->conditions = collectConditions();
    proxy->invalidate();
}

void ScannerWindow::onMinChangeChanged(double v)
{
    minChange = v;
    pushFilterState();
    // Passing false updates the count and the baseline without an alert: lowering the minimum from
    // 5 to 2 may reveal ten more matches, but they are the user's doing and not a market move.
    evaluateHits(false);
}

void ScannerWindow::onMinVolumeChanged(int /*idx*/)
{
    minVolume = minVolumeBox->currentData().toDouble();
    pushFilterState();
    evaluateHits(false);
}

void ScannerWindow::onSectorChanged(const QString& sector)
{
    // "All" is stored as an empty string, which the proxy takes as no sector filter.
    sectorFilter = sector == QLatin1String("All") ? QString() : sector;
    pushFilterState();
    evaluateHits(false);
}

std::vector<ScanCondition> ScannerWindow::collectConditions() const
{
    // The widgets are the only store of the conditions, so they are read afresh on each call and
    // there is no second copy to keep in step.
    std::vector<ScanCondition> conditions;
    for (const ConditionRow& entry : conditionRows) {
        if (!entry.field || !entry.op || !entry.value)
            continue;
        conditions.push_back({entry.field->currentData().toInt(), entry.op->currentData().toInt(), entry.value->value()});
    }
    return conditions;
}

void ScannerWindow::addConditionRow(int field, int op, double value)
{
    // Silently ignores a row beyond the limit. The button is disabled by then, so this mainly
    // guards the restoring of a longer saved list.
    if (int(conditionRows.size()) >= kMaxConditions)
        return;
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* fieldBox = new QComboBox(row);
    fieldBox->setObjectName(QStringLiteral("scannerConditionField"));
    // The order shown differs from the ids, with Chg% first under id 1, so code must use
    // currentData and not currentIndex.
    fieldBox->addItem(translate(QStringLiteral("Chg%")), 1);
    fieldBox->addItem(translate(QStringLiteral("Gap%")), 3);
    fieldBox->addItem(translate(QStringLiteral("Last")), 0);
    fieldBox->addItem(translate(QStringLiteral("Vol")), 2);
    auto* opBox = new QComboBox(row);
    opBox->setObjectName(QStringLiteral("scannerConditionOp"));
    opBox->addItem(QStringLiteral(">="), 0);
    opBox->addItem(QStringLiteral("<="), 1);
    opBox->addItem(QStringLiteral("|x| >="), 2);
    auto* valueBox = new QDoubleSpinBox(row);
    valueBox->setObjectName(QStringLiteral("scannerConditionValue"));
    valueBox->setFixedWidth(104);
    auto* remove = new QPushButton(QString(QChar(0x00D7)), row);
    remove->setObjectName(QStringLiteral("scannerConditionRemove"));
    remove->setFixedWidth(22);
    remove->setToolTip(translate(QStringLiteral("Remove this condition")));
    layout->addWidget(fieldBox);
    layout->addWidget(opBox);
    layout->addWidget(valueBox);
    layout->addWidget(remove);
    layout->addStretch();

    selectScannerItemWithData(fieldBox, field);
    selectScannerItemWithData(opBox, op);
    // The range has to be set before the value. A new QDoubleSpinBox stops at 99.99, so a saved
    // volume of 1,000,000 would be clamped to that if the value came first.
    configureConditionValueBox(valueBox, fieldBox->currentData().toInt(), false);
    valueBox->setValue(value);

    // Connected only after the starting values are in place, so building a row neither saves nor
    // evaluates; callers do that themselves when they need it.
    connect(fieldBox, &QComboBox::currentIndexChanged, this, [this, fieldBox, valueBox] {
        // The box is reconfigured with its signals blocked, so the edit below runs once, with the
        // new field and its default value together.
        configureConditionValueBox(valueBox, fieldBox->currentData().toInt(), true);
        onConditionsEdited();
    });
    connect(opBox, &QComboBox::currentIndexChanged, this, &ScannerWindow::onConditionsEdited);
    connect(valueBox, &QDoubleSpinBox::valueChanged, this, &ScannerWindow::onConditionsEdited);
    connect(remove, &QPushButton::clicked, this, [this, row] { removeConditionRow(row); });

    // The entry only points at the widgets; the row widget is their parent and deletes them along
    // with itself.
    conditionRows.push_back({row, fieldBox, opBox, valueBox});
    conditionLayout->addWidget(row);
    addConditionButton->setEnabled(int(conditionRows.size()) < kMaxConditions);
}

void ScannerWindow::removeConditionRow(QWidget* row)
{
    const auto found = std::find_if(conditionRows.begin(), conditionRows.end(),
                                    [row](const ConditionRow& entry) { return entry.row == row; });
    if (found == conditionRows.end())
        return;
    // Taken off the list first, so collectConditions no longer reads the widgets of a row that is
    // about to go.
    conditionRows.erase(found);
    // The call comes from the clicked signal of a button inside this row. Deleting the row at once
    // would destroy the sender while it is still emitting.
    row->deleteLater();
    addConditionButton->setEnabled(int(conditionRows.size()) < kMaxConditions);
    onConditionsEdited();
}

void ScannerWindow::onAddCondition()
{
    // Starts as Chg% >= 2. addConditionRow announces nothing, so the new condition is saved and
    // applied by the call below.
    addConditionRow(1, 0, 2);
    onConditionsEdited();
}

void ScannerWindow::onConditionsEdited()
{
    // Nothing may be written or evaluated while the saved conditions are still being read back.
    if (loading)
        return;
    saveConditions();
    pushFilterState();
    evaluateHits(false);
}

void ScannerWindow::saveConditions()
{
    // Stored as an array of ids and a number: Chg% >= 2 becomes [{"field":1,"op":0,"value":2}].
    // Removing the last condition stores an empty array, so it does not return at the next start.
    QJsonArray stored;
    for (const ScanCondition& condition : collectConditions())
        stored.append(QJsonObject{{QStringLiteral("field"), condition.field},
                                  {QStringLiteral("op"), condition.op},
                                  {QStringLiteral("value"), condition.value}});
    writeSettingBehind(QLatin1String(kScannerConditionsKey), QJsonDocument(stored).toJson(QJsonDocument::Compact));
}

void ScannerWindow::restoreScanSettings()
{
    // Ticking the box below fires onAlertToggled; this flag stops it from writing the value just
    // read straight back to the settings.
    loading = true;
    alertOnHitBox->setChecked(settingValue(QLatin1String(kScannerAlertOnHitKey), false).toBool());
    const QJsonDocument stored = QJsonDocument::fromJson(settingValue(QLatin1String(kScannerConditionsKey)).toByteArray());
    // Damaged or absent JSON gives an empty array and so no conditions.
    for (const QJsonValue& element : stored.array()) {
        const QJsonObject condition = element.toObject();
        if (!element.isObject() || !condition.contains(QStringLiteral("field")))
            continue;
        // A missing operator reads 0, which is ">=", and a missing value reads 0. The conditions
        // reach the proxy later, when startData calls pushFilterState.
        addConditionRow(condition.value(QStringLiteral("field")).toInt(), condition.value(QStringLiteral("op")).toInt(),
                        condition.value(QStringLiteral("value")).toDouble());
    }
    loading = false;
}

void ScannerWindow::onAlertToggled(bool on)
{
    if (!loading)
        writeSettingBehind(QLatin1String(kScannerAlertOnHitKey), on);
}

// Chg% with operator 2 and threshold 2 reads "|Chg%| >= 2.0%", and several conditions are joined
// by " & ". The three texts are filled in by one arg call, so the percent sign in a name is not
// taken for a place marker.
QString ScannerWindow::describeConditions(bool inLanguageShown) const
{
    QStringList parts;
    for (const ScanCondition& condition : collectConditions()) {
        const QString english = scannerFieldName(condition.field);
        const QString name = inLanguageShown ? translate(english) : english;
        parts.append(QStringLiteral("%1 %2 %3")
                         .arg(condition.op == 2 ? QStringLiteral("|%1|").arg(name) : name,
                              condition.op == 1 ? QStringLiteral("<=") : QStringLiteral(">="),
                              scannerThresholdText(condition.field, condition.value)));
    }
    return parts.join(QStringLiteral(" & "));
}

// -- hits --

void ScannerWindow::evaluateHits(bool live)
{
    // live is true for newly arrived data and false for an edit of filters, conditions or
    // universe; only a live call can raise an alert.
    const std::vector<ScanCondition> conditions = collectConditions();
    if (conditions.empty()) {
        // Without conditions the hit state is forgotten, so conditions added later begin from a
        // new baseline.
        previousMatches.clear();
        lastAlertMs.clear();
        primed = false;
        hitLabel->clear();
        return;
    }
    // A set of symbols, so a symbol listed in two rows counts as one hit.
    QSet<QString> matches;
    // Walks the filtered rows only: a symbol hidden by minimum change, volume or sector is neither
    // counted nor alerted, even if it meets the conditions.
    for (int r = 0; r < proxy->rowCount(); ++r) {
        const int source = proxy->mapToSource(proxy->index(r, 0)).row();
        if (source < 0 || source >= int(model->rows().size()))
            continue;
        const ScannerRow& row = model->rows()[std::size_t(source)];
        if (rowMeetsScanConditions(row, conditions))
            matches.insert(row.symbol);
    }

    hitLabel->setText(translate(QStringLiteral("%1 HIT")).arg(matches.size()));
    QPalette palette = hitLabel->palette();
    palette.setColor(QPalette::WindowText, matches.isEmpty() ? uiPalette().textMuted : uiPalette().accent);
    hitLabel->setPalette(palette);
    QFont font = hitLabel->font();
    font.setPointSize(9);
    hitLabel->setFont(font);

    // Example: the first scan finds A, and as primed is false A only becomes the baseline. The
    // next scan finds A and B, and the alert names B alone.
    if (live && primed && alertOnHitBox->isChecked()) {
        const int64_t now = clock();
        QStringList newly;
        for (const QString& symbol : matches) {
            // A symbol that drops out and returns before kRealertMs has passed stays silent, and
            // since it joins previousMatches it also stays silent for as long as it keeps
            // matching. One never alerted reads time 0 and passes on any normal clock.
            if (!previousMatches.contains(symbol) && now - lastAlertMs.value(symbol, 0) >= kRealertMs)
                newly.append(symbol);
        }
        if (!newly.isEmpty())
            raiseHitAlert(std::move(newly), now);
    }

    // Replaced only after the comparison above, and on edits too, so matches revealed by an edit
    // do not count as new at the next scan.
    previousMatches = matches;
    // A live scan with rows arms the comparison and an empty one disarms it. An edit can disarm it
    // but never arm it, as it brings no new data.
    if (live)
        primed = model->rowCount() > 0;
    else if (model->rowCount() == 0)
        primed = false;
}

void ScannerWindow::raiseHitAlert(QStringList newly, int64_t now)
{
    // The names come from a QSet, which has no fixed order; sorting gives a stable choice of the
    // ones shown.
    newly.sort();
    // Each symbol gets its time stored, including those the text below shortens to a count.
    for (const QString& symbol : newly)
        lastAlertMs.insert(symbol, now);
    // Five symbols A to E become "A B C +2"; three or fewer are listed in full.
    QString symbols = newly.mid(0, kScannerSymbolsShown).join(QLatin1Char(' '));
    if (newly.size() > kScannerSymbolsShown)
        symbols += QStringLiteral(" +%1").arg(newly.size() - kScannerSymbolsShown);
    // The log keeps English; the trader reads the hit in the language shown.
    const QString logged = QString::fromLatin1(kScannerHitText).arg(symbols, describeConditions());
    logFormat(LogLevel::Info, "ScannerWindow scan hit — {}", logged.toStdString());
    const QString label = translate(QString::fromLatin1(kScannerHitText)).arg(symbols, describeConditions(true));
    // The setting silences only the sound; the toast, the log line and scanHit go out regardless.
    if (alertAudioEnabled()) {
        SoundEngine& sound = SoundEngine::instance();
        if (!sound.settingsLoaded())
            sound.reloadSettings();
        sound.prepareFactoryPackInBackground();
        // Falls back to the general alert cue when no file is found for alert_info.
        sound.play(sound.resolveCuePath(SoundEvent::alert_info).isEmpty() ? SoundEvent::alert : SoundEvent::alert_info);
    }
    ToastManager::instance().showToast(kScannerHitToastLevel, translate(QStringLiteral("Scanner")), label);
    // Carries the shortened symbol text, not the full list, so a receiver cannot split it into all
    // the symbols that hit.
    emit scanHit(symbols, label);
}

void ScannerWindow::onRowClicked(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    // The clicked row counts in the sorted and filtered order, so it is mapped back before
    // indexing the model's rows; unmapped, it would pick another symbol.
    const int source = proxy->mapToSource(index).row();
    // The window also works without a bus; a click then selects the row and does nothing more.
    if (source < 0 || source >= int(model->rows().size()) || !symbolBus)
        return;
    symbolBus->setSymbol(model->rows()[std::size_t(source)].symbol);
}

} // namespace veltrane
