// The world map as the shell docks it: made with the symbol bus it will follow, nothing
// drawn yet. A look change asks for a whole new picture at the next paint.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class SymbolBus;

class WorldMapWindow : public PendingPanel {
    Q_OBJECT
public:
    explicit WorldMapWindow(SymbolBus* symbolBus = nullptr, QWidget* parent = nullptr)
        : PendingPanel(QStringLiteral("World Map"), parent), symbolBus_(symbolBus)
    {
    }

    SymbolBus* symbolBus() const { return symbolBus_; }

    // Set by the theme switch; the next paint rebuilds the whole picture and clears it.
    bool rebuildPicture = false;
    int pictureRebuilds() const { return pictureRebuilds_; }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        if (rebuildPicture) {
            rebuildPicture = false;
            ++pictureRebuilds_;
        }
        PendingPanel::paintEvent(event);
    }

private:
    SymbolBus* symbolBus_ = nullptr;
    int pictureRebuilds_ = 0;
};

} // namespace veltrane
