// A sheet of macro rows under a big title, as the shell docks it: a left click on a row
// that names its own panel asks for that panel. The fetch and the painted sheet come
// with the economic indicator panels.
#pragma once

#include "panels/economy/MacroSheetSeries.h"
#include "ui/PendingPanel.h"

#include <QList>

namespace veltrane {

class MacroSheetWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    MacroSheetWindow(EngineHandle* engine, const QString& bigTitle, const QString& source,
                     const QList<MacroSheetSeries>& series, QWidget* parent = nullptr)
        : PendingEnginePanel(bigTitle, engine, parent), source_(source), series_(series)
    {
    }

    // The table form: rows come from the endpoint and carry no catalog key.
    MacroSheetWindow(EngineHandle* engine, const QString& bigTitle, const QString& source, const QString& endpoint,
                     QWidget* parent = nullptr)
        : PendingEnginePanel(bigTitle, engine, parent), source_(source), endpoint_(endpoint)
    {
    }

    const QString& source() const { return source_; }
    const QString& endpoint() const { return endpoint_; }
    const QList<MacroSheetSeries>& series() const { return series_; }

    // As a left click on the row does.
    void activateRow(int row)
    {
        if (row < 0 || row >= series_.size() || series_[row].catalogKey.isEmpty())
            return;
        emit seriesActivated(series_[row].catalogKey);
    }

signals:
    void seriesActivated(const QString& catalogKey);

private:
    QString source_;
    QString endpoint_;
    QList<MacroSheetSeries> series_;
};

} // namespace veltrane
