// One dealer-gamma level as the charts, ladders and footprint draw it: a price line
// with its label, coloured by its type.
#pragma once

#include <QString>

#include <cstdint>

namespace veltrane {

struct DorizarGexLevel {
    // 0 call wall, 1 put wall, 2 gamma flip, 3 max pain, 4 vol trigger, 5 expected move up,
    // 6 expected move down, 7 vanna, 8 charm.
    enum Type : int32_t {
        CallWall = 0,
        PutWall = 1,
        GammaFlip = 2,
        MaxPain = 3,
        VolTrigger = 4,
        ExpectedMoveUp = 5,
        ExpectedMoveDown = 6,
        Vanna = 7,
        Charm = 8,
    };

    double price = 0.0;
    QString label;
    int32_t type = CallWall;

    friend bool operator==(const DorizarGexLevel&, const DorizarGexLevel&) = default;
};

} // namespace veltrane
