#pragma once

// The stand-ins for the window's modal prompts, dialogs and the desktop's URL opener: tests
// set them in place of the user; unset, the real prompt or dialog runs. Held by the main
// window; read by the handlers that would otherwise ask the user.

#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class QUrl;
class QWidget;

namespace veltrane {

class ChartThemeEditor;
class SimGymDialog;
struct UpdateInfo;

struct ShellPromptState {
    // The desktop's URL opener (true when it opened).
    std::function<bool(const QUrl& url)> urlOpener;
    // The modal confirm (true when OK was pressed) and message prompts of the workspace
    // commands.
    std::function<bool(const QString& title, const QString& text, const QString& okText)> confirmPrompt;
    std::function<void(const QString& title, const QString& text)> infoPrompt;
    // The update offer box: true when "Download" was pressed.
    std::function<bool(const UpdateInfo& info)> updateOfferPrompt;
    // Runs a modal box the handlers built (exec when unset); tests look at it instead.
    std::function<void(QWidget* box)> runModalBox;
    // The ladder's symbol search: the picked symbol, empty when cancelled. Unset runs
    // SymbolSearchDialog.
    std::function<QString(const QString& current)> symbolSearch;
    // The folder chooser (empty when cancelled) and the box shown while a folder is watched
    // (0 cancel, 1 change, 2 stop).
    std::function<QString(const QString& caption, const QString& start)> folderPrompt;
    std::function<int(const QString& folder)> autoImportChoicePrompt;
    // The study choice (true in *ok when a study was chosen); unset, the styled prompt runs.
    std::function<QString(const QString& title, const QString& label, const QStringList& items, bool* ok)>
        studyChoicePrompt;
    // The layout managers' pick from a list (true in *ok when one was picked); unset, the styled
    // prompt runs.
    std::function<QString(const QString& title, const QString& label, const QStringList& items, bool* ok)>
        layoutChoicePrompt;
    // Where the actions' file dialogs get their path; unset runs the standard dialog.
    // Arguments: save (true) or open, caption, proposed name, filter; empty is a cancel.
    std::function<QString(bool save, const QString& caption, const QString& proposed, const QString& filter)>
        chooseActionFilePath;
    // The sim gym's set-up dialog: whether the user accepted.
    std::function<bool(SimGymDialog& dialog)> runSimGymDialog;
    // Runs the Appearance dialog modally.
    std::function<int(QDialog&, ChartThemeEditor&)> runChartAppearanceDialog;
};

} // namespace veltrane
