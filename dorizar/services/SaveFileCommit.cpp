/*
 * Reports and sweeps first, then returns QSaveFile's own commit result.
 */
#include "services/SaveFileCommit.h"

#include "services/GuiThreadWork.h"
#include "services/WriteLeftovers.h"

#include <QSaveFile>

namespace veltrane {

bool commitSaveFile(QSaveFile& file, const char* caller)
{
    noteGuiThreadWork(BlockingWork::FileWrite, file.size(), caller);
    // Must precede commit(), which closes the handle passed here.
    sweepWriteLeftoversOnce(file.fileName(), file.handle());
    return file.commit();
}

} // namespace veltrane
