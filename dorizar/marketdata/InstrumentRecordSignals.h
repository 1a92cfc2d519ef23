// Tells every holder of an instrument's tick that the catalogue's answer for it changed (a
// master record came, named none, or failed), so none keeps the tick it read first. The
// one object of the process lives on the application's thread; its signal may be emitted
// from any thread and reaches each receiver on its own.
#pragma once

#include <QObject>
#include <QString>

namespace veltrane {

class InstrumentRecordSignals : public QObject {
    Q_OBJECT
public:
    static InstrumentRecordSignals& instance();

signals:
    void recordSettled(const QString& symbol);

private:
    InstrumentRecordSignals() = default;
};

} // namespace veltrane
