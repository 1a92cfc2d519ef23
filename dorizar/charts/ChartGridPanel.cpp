/*
 * Keeps a flat list of charts and hangs them into a splitter tree that is rebuilt at each layout
 * change. The constructor and the layout buttons go through setGridLayout, which grows or trims
 * the list at its end and then builds the tree from list positions. A chart is wired once, at
 * creation, so its symbol and crosshair changes travel to the link bus and from there to the
 * charts of the same group. Calls meant for the current chart go to the active cell, with the
 * first cell as fallback.
 */
#include "charts/ChartGridPanel.h"
#include "services/SettingsBehind.h"

#include "charts/ChartCanvasV3.h"
#include "charts/ChartLinkBus.h"
#include "marketdata/TradeBatchSymbols.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QVBoxLayout>

#include <array>

namespace veltrane {

namespace {

constexpr char kGridCellSymbolField[] = "symbol";
constexpr char kGridCellStudiesField[] = "studies";

// The position in this array is the layout code, shared with the cell counts below and the switch
// in buildSplitters.
constexpr std::array<const char*, ChartGridPanel::kLayoutCount> kGridLayoutButtons{"1",   "2H",  "2V", "3",
                                                                                    "2x2", "3x2", "6x3"};
// Each count must cover the list positions buildSplitters reads for that code, since QList::at
// needs a valid index. Code 6, for example, takes 6 columns of 3 cells, 18 in all.
constexpr std::array<int, ChartGridPanel::kLayoutCount> kGridLayoutCells{1, 2, 2, 3, 4, 6, 18};
constexpr std::array<const char*, 6> kGridDefaultSymbols{"ES", "NQ", "AAPL", "SPY", "ES", "NQ"};

constexpr int kGridButtonMaxWidth = 44;
constexpr int kGridCellMinWidth = 220;
constexpr int kGridCellMinHeight = 160;
// Every column of the 6x3 layout and every cell in it start equally wide and high.
constexpr int kGridEvenShare = 1000;

// The overlay switches every cell reads at creation, all on unless switched off.
constexpr char kGridHeatmapKey[] = "overlays/heatmap";
constexpr char kGridVolumeProfileKey[] = "overlays/vp";
constexpr char kGridBubblesKey[] = "overlays/bubbles";
constexpr char kGridGexKey[] = "overlays/gex";

} // namespace

ChartGridPanel::ChartGridPanel(EngineHandle* engine, QWidget* parent)
    : QWidget(parent), engine_(engine), linkBus_(new ChartLinkBus(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* buttons = new QWidget(this);
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(6, 3, 6, 3);
    row->setSpacing(4);
    for (int code = 0; code < kLayoutCount; ++code) {
        auto* button = new QPushButton(QString::fromLatin1(kGridLayoutButtons[size_t(code)]), buttons);
        button->setCursor(Qt::PointingHandCursor);
        button->setMaximumWidth(kGridButtonMaxWidth);
        connect(button, &QPushButton::clicked, this, [this, code] { setGridLayout(code); });
        row->addWidget(button);
    }
    row->addStretch();
    layout->addWidget(buttons);

    gridHost_ = new QWidget(this);
    auto* hostLayout = new QVBoxLayout(gridHost_);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    hostLayout->setSpacing(0);
    layout->addWidget(gridHost_, 1);

    // Comes last because it creates cells, which connect to linkBus_, and puts the splitter tree
    // into gridHost_'s layout.
    setGridLayout(kDefaultLayout);
}

int ChartGridPanel::cellCountOf(int code)
{
    return code >= 0 && code < kLayoutCount ? kGridLayoutCells[size_t(code)] : 1;
}

QString ChartGridPanel::defaultCellSymbol(int index)
{
    // The symbols repeat after six: index 6 starts on ES again and index 7 on NQ.
    return QString::fromLatin1(kGridDefaultSymbols[size_t(index) % kGridDefaultSymbols.size()]);
}

// The order matters: cells are taken out of the old tree before it is deleted, the list reaches
// its new length, an active cell is settled, and only then is the new tree built from the list.
void ChartGridPanel::setGridLayout(int code)
{
    const int n = cellCountOf(code);
    // The cells outlive the old tree.
    for (ChartCanvasV3* cell : std::as_const(cells_))
        cell->setParent(this);
    // Deleting a splitter deletes its children, which is why the cells were moved to the panel
    // first. The pointer is cleared by hand because deleteLater() runs later and a QPointer stays
    // set until the object is really gone.
    if (rootSplitter_) {
        gridHost_->layout()->removeWidget(rootSplitter_);
        rootSplitter_->setParent(nullptr);
        rootSplitter_->deleteLater();
        rootSplitter_ = nullptr;
    }
    while (cells_.size() < n)
        createCell(defaultCellSymbol(int(cells_.size())));
    while (cells_.size() > n) {
        ChartCanvasV3* dropped = cells_.takeLast();
        // The dropped cell lives on until its deferred deletion, so activeCell_ would keep
        // pointing at it without this.
        if (dropped == activeCell_)
            activeCell_ = nullptr;
        dropped->setParent(nullptr);
        dropped->deleteLater();
    }
    // Needed when the active cell was among those dropped. When the list grows from empty,
    // createCell has already activated the first one.
    if (!activeCell_ && !cells_.isEmpty())
        activateCell(cells_.first());
    rootSplitter_ = buildSplitters(code);
    gridHost_->layout()->addWidget(rootSplitter_);
    // Qt hides a widget when its parent changes, so the cells kept from the former layout must be
    // shown again.
    for (ChartCanvasV3* cell : std::as_const(cells_))
        cell->show();
    layoutCode_ = code;
}

QSplitter* ChartGridPanel::makeSplitter(Qt::Orientation orientation, QWidget* parent) const
{
    auto* splitter = new QSplitter(orientation, parent);
    splitter->setHandleWidth(1);
    // Dragging a handle stops at a chart's minimum size instead of folding the chart away.
    splitter->setChildrenCollapsible(false);
    splitter->setOpaqueResize(true);
    return splitter;
}

QSplitter* ChartGridPanel::buildSplitters(int code)
{
    // Puts `count` cells, starting at list position `first`, into one splitter. Without a parent
    // it is the root under gridHost_; with one it is appended there, so the order of calls is the
    // order on screen. addWidget also reparents each cell.
    const auto row = [this](Qt::Orientation orientation, QSplitter* parent, int first, int count) {
        QSplitter* splitter = makeSplitter(orientation, parent ? static_cast<QWidget*>(parent) : gridHost_);
        for (int i = first; i < first + count; ++i)
            splitter->addWidget(cells_.at(i));
        if (parent)
            parent->addWidget(splitter);
        return splitter;
    };
    switch (code) {
    case 1:
        return row(Qt::Horizontal, nullptr, 0, 2);
    case 2:
        return row(Qt::Vertical, nullptr, 0, 2);
    case 3:
        return row(Qt::Horizontal, nullptr, 0, 3);
    case 4:
    case 5: {
        // For 2x2 the upper row holds cells 0 and 1 and the lower one 2 and 3; for 3x2 they hold 0
        // to 2 and 3 to 5.
        const int perRow = code == 4 ? 2 : 3;
        QSplitter* root = makeSplitter(Qt::Vertical, gridHost_);
        row(Qt::Horizontal, root, 0, perRow);
        row(Qt::Horizontal, root, perRow, perRow);
        return root;
    }
    case 6: {
        QSplitter* root = makeSplitter(Qt::Horizontal, gridHost_);
        // This layout fills by column, unlike the others with two rows: cell 7 sits in the third
        // column (cells 6 to 8), second from the top.
        for (int column = 0; column < 6; ++column)
            row(Qt::Vertical, root, column * 3, 3)->setSizes({kGridEvenShare, kGridEvenShare, kGridEvenShare});
        // QSplitter spreads the real width in proportion to these numbers, so only their equality
        // counts.
        root->setSizes(QList<int>(6, kGridEvenShare));
        return root;
    }
    default:
        // Also serves codes outside the table, for which cellCountOf gives one cell.
        return row(Qt::Horizontal, nullptr, 0, 1);
    }
}

ChartCanvasV3* ChartGridPanel::createCell(const QString& symbol)
{
    auto* cell = new ChartCanvasV3(engine_, this);
    cell->setMinimumSize(kGridCellMinWidth, kGridCellMinHeight);
    const SettingsBatch settings;
    cell->setHeatmapEnabled(settings.value(QLatin1String(kGridHeatmapKey), true).toBool());
    cell->setVolumeProfileEnabled(settings.value(QLatin1String(kGridVolumeProfileKey), true).toBool());
    cell->setClusterBubblesEnabled(settings.value(QLatin1String(kGridBubblesKey), true).toBool());
    cell->setGexEnabled(settings.value(QLatin1String(kGridGexKey), true).toBool());
    cell->setTheme(theme_);
    cells_.append(cell);
    // Wired before its symbol is set, so what the cell emits meanwhile already reaches the panel
    // and the bus. It is not active yet at that point, so its starting symbol is not passed on as
    // activeSymbolChanged.
    wireCell(cell);
    cell->setSymbol(symbol);
    cell->setTimeframe(timeframe_);
    if (!activeCell_)
        activateCell(cell);
    emit cellAdded(cell);
    return cell;
}

void ChartGridPanel::wireCell(ChartCanvasV3* cell)
{
    connect(cell, &ChartCanvasV3::activated, this, [this, cell] {
        if (cell != activeCell_)
            activateCell(cell);
    });
    connect(cell, &ChartCanvasV3::historyRequested, this, &ChartGridPanel::historyRequested);
    connect(cell, &ChartCanvasV3::olderHistoryRequested, this, &ChartGridPanel::olderHistoryRequested);
    connect(cell, &ChartCanvasV3::symbolChanged, this, [this, cell](const QString& symbol) {
        // Tag 0 means the cell belongs to no group, and its symbol stays its own.
        if (cell->parts().identity.linkTag() != 0)
            linkBus_->publishSymbol(cell->parts().identity.linkTag(), symbol);
        if (cell == activeCell_)
            emit activeSymbolChanged(symbol);
    });
    // Published for tag 0 too; the receiving side below drops group 0.
    connect(cell, &ChartCanvasV3::crosshairFractionChanged, this,
            [this, cell](double frac) { linkBus_->publishCrosshair(cell->parts().identity.linkTag(), frac); });
    connect(cell, &ChartCanvasV3::crosshairTimeChanged, this,
            [this, cell](qint64 ms) { linkBus_->publishCrosshairTime(cell->parts().identity.linkTag(), ms); });
    // The symbol comparison ends the echo: a cell that follows to NQ publishes NQ again, but the
    // cells already on NQ ignore it. With the cell as context object, Qt drops the connection when
    // the cell is destroyed.
    connect(linkBus_, &ChartLinkBus::symbolChanged, cell, [cell](int group, const QString& symbol) {
        if (group != 0 && group == cell->parts().identity.linkTag() && cell->symbol() != symbol)
            cell->setSymbol(symbol);
    });
    connect(linkBus_, &ChartLinkBus::crosshairChanged, cell, [cell](int group, double frac) {
        if (group != 0 && group == cell->parts().identity.linkTag())
            cell->setCrosshairFraction(frac);
    });
    connect(linkBus_, &ChartLinkBus::crosshairTimeChanged, cell, [cell](int group, qlonglong ms) {
        if (group != 0 && group == cell->parts().identity.linkTag())
            cell->setExternalCrosshairTime(ms);
    });
}

void ChartGridPanel::activateCell(ChartCanvasV3* cell)
{
    activeCell_ = cell;
    for (ChartCanvasV3* each : std::as_const(cells_))
        each->setGridActive(each == cell);
}

ChartCanvasV3* ChartGridPanel::cellAt(int index) const
{
    return index >= 0 && index < cells_.size() ? cells_.at(index) : nullptr;
}

void ChartGridPanel::setActiveCell(ChartCanvasV3* cell)
{
    // Null passes on purpose: it takes the frame off all cells, and targetCell then falls back to
    // the first one.
    if (cell && !cells_.contains(cell))
        return;
    activateCell(cell);
    if (cell && !cell->symbol().isEmpty())
        emit activeSymbolChanged(cell->symbol());
}

ChartCanvasV3* ChartGridPanel::targetCell() const
{
    if (activeCell_)
        return activeCell_;
    return cells_.isEmpty() ? nullptr : cells_.first();
}

void ChartGridPanel::setTheme(const ChartTheme& theme)
{
    // Stored first, because createCell hands theme_ to cells added later.
    theme_ = theme;
    const uint64_t fingerprint = chartThemeFingerprint(theme);
    // Cells whose fingerprint already matches are left alone, which spares them a needless theme
    // change.
    for (ChartCanvasV3* cell : std::as_const(cells_))
        if (cell->parts().look.fingerprint != fingerprint)
            cell->setTheme(theme);
}

QByteArray ChartGridPanel::cellsJson() const
{
    QJsonArray saved;
    for (const ChartCanvasV3* cell : cells_) {
        // The studies are parsed and embedded as a real JSON array, not as a quoted string; text
        // that holds no array is saved as an empty one.
        saved.append(QJsonObject{
            {QLatin1String(kGridCellSymbolField), cell ? cell->symbol() : QString()},
            {QLatin1String(kGridCellStudiesField),
             cell ? QJsonDocument::fromJson(cell->studiesJson()).array() : QJsonArray()}});
    }
    return QJsonDocument(saved).toJson(QJsonDocument::Compact);
}

void ChartGridPanel::restoreCellsJson(const QByteArray& json)
{
    if (json.isEmpty())
        return;
    const QJsonDocument document = QJsonDocument::fromJson(json);
    // Malformed text parses to a null document, which is not an array, so it ends here as well.
    if (!document.isArray())
        return;
    const QJsonArray saved = document.array();
    for (qsizetype i = 0; i < saved.size() && i < cells_.size(); ++i) {
        // An element without a studies array yields an empty one, and the cell is then restored
        // from "[]" rather than skipped.
        const QJsonArray studies = saved.at(i).toObject().value(QLatin1String(kGridCellStudiesField)).toArray();
        cells_.at(i)->restoreStudiesJson(QJsonDocument(studies).toJson(QJsonDocument::Compact));
    }
}

void ChartGridPanel::setCellSymbols(const QStringList& symbols)
{
    // Surplus symbols are ignored, and cells beyond the list keep theirs. The comparison is
    // case-sensitive, so a change of case alone is applied.
    for (qsizetype i = 0; i < symbols.size() && i < cells_.size(); ++i)
        if (cells_.at(i)->symbol() != symbols.at(i))
            cells_.at(i)->setSymbol(symbols.at(i));
}

void ChartGridPanel::setLastTrades(const QList<TradeTick>& batch)
{
    // The batch is grouped by symbol once and shared, instead of being searched again for each of
    // up to 18 cells.
    const TradeBatchSymbols grouped(batch);
    for (ChartCanvasV3* cell : std::as_const(cells_))
        cell->setGroupedTrades(grouped);
}

void ChartGridPanel::setActiveSymbol(const QString& symbol)
{
    // Set through the cell, so its change signal also carries the symbol to the linked cells.
    if (ChartCanvasV3* cell = targetCell())
        cell->setSymbol(symbol);
}

void ChartGridPanel::setActiveTimeframe(const QString& tf)
{
    if (tf.isEmpty())
        return;
    // Remembered even though only one cell changes: cells created later start on it, while the
    // other existing cells keep their timeframe.
    timeframe_ = tf;
    if (ChartCanvasV3* cell = targetCell())
        cell->setTimeframe(tf);
}

void ChartGridPanel::applyTimeframeToAll(const QString& tf)
{
    if (tf.isEmpty())
        return;
    timeframe_ = tf;
    for (ChartCanvasV3* cell : std::as_const(cells_)) {
        cell->setTimeframe(tf);
        // Asked for once per cell, also when the cell was on this timeframe already; two cells on
        // the same symbol cause two requests.
        emit historyRequested(cell->symbol(), tf);
    }
}

void ChartGridPanel::onOlderHistoryDone(const QString& symbol, const QString& timeframe, int added)
{
    for (ChartCanvasV3* cell : std::as_const(cells_)) {
        // Several cells can match, and each is told the same count.
        if (cell->symbol().compare(symbol, Qt::CaseInsensitive) == 0 && cell->parts().identity.timeframe == timeframe)
            cell->noteOlderHistoryResult(added);
    }
}

} // namespace veltrane
