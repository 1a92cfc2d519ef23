// Choosing, changing or stopping the watched import folder, as the journal window's
// AUTO-IMPORT… button and the Journal menu's Auto-Import Folder… both offer it: a box while
// a folder is watched (change, stop or cancel), then the folder chooser.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace veltrane {

enum AutoImportChoice { AutoImportCancel = 0, AutoImportChange = 1, AutoImportStop = 2 };

// Stand-ins for the two questions; unset, the real message box and folder chooser run.
struct AutoImportPrompts {
    // What to do with the folder watched now: an AutoImportChoice.
    std::function<int(const QString& folder)> choice;
    // The chosen folder, empty when cancelled.
    std::function<QString(const QString& caption, const QString& start)> folder;
};

// Runs the questions against WatchedFolderImport and returns the line to tell the user,
// empty when nothing changed.
QString runAutoImportFolderFlow(QWidget* parent, const AutoImportPrompts& prompts = {});

// The tooltip of an auto-import button for the folder watched now.
QString autoImportTooltip();

} // namespace veltrane
