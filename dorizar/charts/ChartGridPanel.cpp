#include "charts/ChartGridPanel.h"

#include "charts/ChartCanvasV3.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace veltrane {

namespace {

// Fields of one saved grid cell.
constexpr char kGridCellSymbolField[] = "symbol";
constexpr char kGridCellTimeframeField[] = "timeframe";
constexpr char kGridCellStudiesField[] = "studies";

} // namespace

ChartGridPanel::ChartGridPanel(EngineHandle* engine, QWidget* parent)
    : PendingPanel(QStringLiteral("Chart Grid"), parent), engine_(engine)
{
}

void ChartGridPanel::setActiveCell(ChartCanvasV3* cell)
{
    if (cell && !cells_.contains(cell))
        return;
    if (activeCell_)
        activeCell_->setGridActive(false);
    activeCell_ = cell;
    if (cell)
        cell->setGridActive(true);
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
    theme_ = theme;
    for (ChartCanvasV3* cell : std::as_const(cells_))
        cell->setTheme(theme);
}

ChartCanvasV3* ChartGridPanel::addCell()
{
    auto* cell = new ChartCanvasV3(engine_, this);
    cell->hide();
    cell->setTheme(theme_);
    connect(cell, &ChartCanvasV3::historyRequested, this, &ChartGridPanel::historyRequested);
    connect(cell, &ChartCanvasV3::olderHistoryRequested, this, &ChartGridPanel::olderHistoryRequested);
    connect(cell, &ChartCanvasV3::symbolChanged, this, [this, cell](const QString& symbol) {
        if (cell == activeCell_)
            emit activeSymbolChanged(symbol);
    });
    cells_.append(cell);
    return cell;
}

QByteArray ChartGridPanel::cellsJson() const
{
    QJsonArray saved;
    for (const ChartCanvasV3* cell : cells_) {
        saved.append(
            QJsonObject{{QLatin1String(kGridCellSymbolField), cell->symbol()},
                        {QLatin1String(kGridCellTimeframeField), cell->timeframe()},
                        {QLatin1String(kGridCellStudiesField), QJsonDocument::fromJson(cell->studiesJson()).array()}});
    }
    return QJsonDocument(saved).toJson(QJsonDocument::Compact);
}

void ChartGridPanel::restoreCellsJson(const QByteArray& json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isArray())
        return;
    const QJsonArray saved = document.array();
    // A list with an entry that is no cell was not written by the grid: keep the cells.
    if (!std::all_of(saved.begin(), saved.end(), [](const QJsonValue& value) { return value.isObject(); }))
        return;
    activeCell_ = nullptr;
    for (ChartCanvasV3* cell : std::as_const(cells_))
        cell->deleteLater();
    cells_.clear();
    for (const QJsonValue& value : saved) {
        const QJsonObject fields = value.toObject();
        ChartCanvasV3* cell = addCell();
        cell->setTimeframe(fields.value(QLatin1String(kGridCellTimeframeField)).toString());
        cell->setSymbol(fields.value(QLatin1String(kGridCellSymbolField)).toString());
        const QJsonValue studies = fields.value(QLatin1String(kGridCellStudiesField));
        if (studies.isArray())
            cell->restoreStudiesJson(QJsonDocument(studies.toArray()).toJson(QJsonDocument::Compact));
        emit cellAdded(cell);
    }
}

void ChartGridPanel::setLastTrades(const QList<TradeTick>& batch)
{
    for (ChartCanvasV3* cell : std::as_const(cells_))
        cell->setLastTrades(batch);
}

void ChartGridPanel::setActiveTimeframe(const QString& tf)
{
    if (tf.isEmpty())
        return;
    if (ChartCanvasV3* cell = targetCell())
        cell->setTimeframe(tf);
}

void ChartGridPanel::applyTimeframeToAll(const QString& tf)
{
    for (ChartCanvasV3* cell : std::as_const(cells_))
        cell->setTimeframe(tf);
}

void ChartGridPanel::onOlderHistoryDone(const QString& symbol, const QString& timeframe, int added)
{
    for (ChartCanvasV3* cell : std::as_const(cells_)) {
        if (cell->symbol().compare(symbol, Qt::CaseInsensitive) == 0 && cell->timeframe() == timeframe)
            cell->noteOlderHistoryResult(added);
    }
}

} // namespace veltrane
