#pragma once

// The one way product code commits a QSaveFile: the write (its temporary file, fsync and
// rename) is told to the GUI-thread watcher when it happens on the GUI thread.

class QSaveFile;

namespace veltrane {

// QSaveFile::commit, after telling the watcher of a file write of the file's size when
// called on the GUI thread. The first commit of a file in the run first removes the
// temporaries a killed run left beside it (services/WriteLeftovers.h). `caller` is a static string naming the function that writes.
bool commitSaveFile(QSaveFile& file, const char* caller = __builtin_FUNCTION());

} // namespace veltrane
