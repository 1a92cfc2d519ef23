/*
 * Builds the one signal object on the first call, from whichever thread, and never deletes it, so
 * it outlasts static destruction.
 */
#include "marketdata/InstrumentRecordSignals.h"

#include <QCoreApplication>

namespace veltrane {

InstrumentRecordSignals& InstrumentRecordSignals::instance()
{
    static InstrumentRecordSignals* signals_ = [] {
        auto* made = new InstrumentRecordSignals;
        if (QCoreApplication* app = QCoreApplication::instance())
            made->moveToThread(app->thread());
        return made;
    }();
    return *signals_;
}

} // namespace veltrane
