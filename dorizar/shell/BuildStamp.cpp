// The build stamp's texts are written by the build into a source of their own
// (cmake/VeltraneBuildStamp.cmake), so nothing here changes from build to build.
#include "shell/ShellHelpers.h"

namespace veltrane {

namespace build_stamp {
extern const char kDateTime[];
extern const char kCommit[];
} // namespace build_stamp

QString buildStamp()
{
    return QString::fromLatin1(build_stamp::kDateTime);
}

QString buildCommit()
{
    return QString::fromLatin1(build_stamp::kCommit);
}

} // namespace veltrane
