// The build's date and time, in a file of its own: it changes with every compile, so it
// shares no batch and the rest of the shell stays cached.
#include "shell/ShellHelpers.h"

namespace veltrane {

QString buildStamp()
{
    return QStringLiteral(__DATE__ " " __TIME__);
}

} // namespace veltrane
