#include "journal/JournalBackup.h"

#include <QStandardPaths>
#include <QtGlobal>

namespace veltrane {

bool applyStagedRestore(const QString&)
{
    // Nothing can be staged until the archives exist.
    return false;
}

JournalBackup& JournalBackup::instance()
{
    static JournalBackup* backup = new JournalBackup;
    return *backup;
}

void JournalBackup::arm()
{
    if (armed_ || QStandardPaths::isTestModeEnabled() || qEnvironmentVariableIsSet("VELTRANE_NO_JOURNAL_BACKUP"))
        return;
    armed_ = true;
}

} // namespace veltrane
