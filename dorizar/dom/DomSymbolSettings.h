// What the ladder keeps per symbol (the rows' tick grouping, the footprint's minutes and
// its brick) and the ladder-wide feel read with them, as last set: a change may still be
// on its way to the file.
#pragma once

#include <QString>

namespace veltrane {

struct DomLadderSettings;

// The footprint's timeframes are 1, 3 and 5 minutes; anything else reads as 1.
int clampFootprintTimeframe(int minutes);

// Holds: the grouping is at least 1, the minutes 1, 3 or 5, and the brick 1, 2 or 4 points,
// else 0 (time bars), whatever the file says.
class DomSymbolSettings {
public:
    static DomSymbolSettings read(const QString& symbol);
    static void writeTickGroup(const QString& symbol, int group);
    static void writeFootprintMinutes(const QString& symbol, int minutes);

    int tickGroup() const { return tickGroup_; }
    int footprintMinutes() const { return footprintMinutes_; }
    double footprintBrick() const { return footprintBrick_; }

    // The tape's paced fade, the recon tape's style (0..2) and whether the ladder keeps the
    // price centred, into the ladder's settings.
    static void readFeelInto(DomLadderSettings& settings);
    static constexpr auto kKeepCenteredKey = "dom/keep_centered";

private:
    int tickGroup_ = 1;
    int footprintMinutes_ = 1;
    double footprintBrick_ = 0;
};

} // namespace veltrane
