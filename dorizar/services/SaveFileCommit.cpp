#include "services/SaveFileCommit.h"

#include "services/GuiThreadWork.h"

#include <QSaveFile>

namespace veltrane {

bool commitSaveFile(QSaveFile& file, const char* caller)
{
    noteGuiThreadWork(BlockingWork::FileWrite, file.size(), caller);
    return file.commit();
}

} // namespace veltrane
