#pragma once

// What the shell keeps for its workspace beside the window's named members: the saved
// workspace's version, the restore's dock staging, the market board a board wall
// retargets, the template sketch's delay, the stream state a wall board starts from, the
// screens of the multi-monitor layouts and the stand-ins of the name and file prompts. Held
// by the main window; read by its save, restore, preset, template, desk, wall and
// workspace file sources.

#include "shell/DockPlacement.h"

#include <QPointer>
#include <QString>
#include <QThreadPool>

#include <cstdint>
#include <functional>
#include <optional>

namespace veltrane {

class MarketBoardWindow;
class RestoreDockStaging;

struct ShellWorkspaceState {
    ShellWorkspaceState() { commitThread.setMaxThreadCount(1); }

    // The version of the saved workspace; a saved one of another version is backed up, not
    // restored.
    static constexpr int kWorkspaceVersion = 3;
    // The screens the multi-monitor layouts are laid over; the connected ones when empty.
    std::function<ScreenAreas()> screenAreasSource;
    // Holds the docks the reopened panels make until the saved dock state places them;
    // set only while the restore reopens them.
    RestoreDockStaging* restoreStaging = nullptr;
    // The market board a board wall retargets; null while its dock is not made.
    QPointer<MarketBoardWindow> marketBoardWindow;
    // A template's layout is sketched this long after it was applied.
    static constexpr int kTemplateCaptureDelayMs = 700;
    int templateCaptureDelayMs = kTemplateCaptureDelayMs;
    // The market stream's state as last reported, which a wall board opened later starts from.
    bool streamConnectedNow = false;
    bool streamFlowingNow = false;
    // Stand-in for the one-line name prompt (nullopt when cancelled); unset, the real one runs.
    std::function<std::optional<QString>(const QString& title, const QString& label, const QString& text)> textPrompt;
    // Stand-ins for the workspace file dialogs (empty when cancelled); unset, the real ones run.
    std::function<QString(const QString& caption)> saveFilePrompt;
    std::function<QString(const QString& caption)> openFilePrompt;
    // Background saves commit the settings store here, one at a time in order (three syncs
    // of the whole store); gone with the window only after the last has landed.
    QThreadPool commitThread;
    // Counts commits; a background one whose outcome comes after a newer commit leaves the
    // newer hash.
    uint64_t commitSerial = 0;
};

} // namespace veltrane
