#pragma once

// The hotkey cheat sheet as the shell runs it: a modal dialog whose command list comes
// with the duza tools.

#include <QDialog>

namespace veltrane {

class HotkeyCheatSheet : public QDialog {
    Q_OBJECT
public:
    explicit HotkeyCheatSheet(QWidget* parent = nullptr) : QDialog(parent)
    {
        setWindowTitle(QStringLiteral("Hotkey Cheat Sheet"));
    }
};

} // namespace veltrane
