// One install for every hosted model: the checked archive is extracted into a staging folder
// beside the model, checked, and moved in while the model already there waits aside, to be
// put back whenever the moved one fails its check or the move fails.
#pragma once

#include <QString>

#include <atomic>
#include <functional>

namespace veltrane {

// Where a model goes and what makes it usable.
struct ModelInstallPlace {
    // The folder that holds the model folder, its staging folders and its markers.
    QString hostedDir;
    // The model folder's name, in the hosted folder and at the archive's top.
    QString folderName;
    // Whether a folder holds a usable model; asked of the extracted tree and of the moved one.
    std::function<bool(const QString& dir)> isValid;
    // Why an extracted tree that is no model is refused.
    QString notAModelReason;
};

// Moves `stagedRoot` in as `folderName` of the hosted folder. A model already there is kept
// aside until the moved one passes `committedIsValid`, and is put back when it does not or
// the move fails; any thread.
bool commitModelFolder(const QString& hostedDir, const QString& stagedRoot, const QString& folderName,
                       const std::function<bool(const QString&)>& committedIsValid, QString* reason);

// Extracts the archive that landed at `archiveFile` (already checked against its digest),
// checks it, commits it and removes the archive; the markers are the caller's. A minimum of
// 0 or less checks no size; `cancel` is read between steps; any thread.
bool installModelArchiveFile(const QString& archiveFile, const ModelInstallPlace& place, qint64 minBytes,
                             QString* reason, const std::atomic_bool* cancel);

} // namespace veltrane
