// What the trader has set the ladder to: following the price or holding it centred, the
// the footprint's bars, the size emphasis, the tape's fade and style, the
// statistics box's place and the optional right-edge columns in their order.
#pragma once

#include <QList>
#include <QString>

namespace veltrane {

// One optional right-edge column, in the user's order.
struct DomColumn {
    QString key;
    bool on = false;

    friend bool operator==(const DomColumn&, const DomColumn&) = default;
};

// The recon tape's styles, as DomLadderSettings::reconTapeStyle holds them.
inline constexpr int kReconTapePhosphorEtch = 0;
inline constexpr int kReconTapeBlocks = 1;
inline constexpr int kReconTapeComets = 2;

struct DomLadderSettings {
    bool followPrice = true;
    bool keepCentered = false;
    int fpTimeframeMin = 1;
    double fpBrick = 0;
    int sizePct = 90;
    bool tapePacedFade = false;
    // A DomV2Window::ReconTapeStyle.
    int reconTapeStyle = kReconTapeBlocks;
    int statsBoxPlacement = 1;
    QList<DomColumn> columns;
};

} // namespace veltrane
