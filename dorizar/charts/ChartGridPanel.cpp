#include "charts/ChartGridPanel.h"

#include "charts/ChartCanvasV3.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace veltrane {

ChartGridPanel::ChartGridPanel(EngineHandle* engine, QWidget* parent)
    : PendingPanel(QStringLiteral("Chart Grid"), parent), engine_(engine)
{
}

void ChartGridPanel::setActiveCell(ChartCanvasV3* cell)
{
    if (cell && !cells_.contains(cell))
        return;
    activeCell_ = cell;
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

void ChartGridPanel::restoreCellsJson(const QByteArray& json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isArray())
        return;
    activeCell_ = nullptr;
    for (ChartCanvasV3* cell : std::as_const(cells_))
        cell->deleteLater();
    cells_.clear();
    for (const QJsonValue& value : document.array()) {
        const QJsonObject saved = value.toObject();
        ChartCanvasV3* cell = addCell();
        cell->setTimeframe(saved.value(QStringLiteral("timeframe")).toString());
        cell->setSymbol(saved.value(QStringLiteral("symbol")).toString());
        const QJsonValue studies = saved.value(QStringLiteral("studies"));
        if (studies.isArray())
            cell->restoreStudiesJson(QJsonDocument(studies.toArray()).toJson(QJsonDocument::Compact));
    }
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
