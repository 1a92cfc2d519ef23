// The dealer-gamma levels that carry automatic alerts, and the note that marks such an alert.
#pragma once

#include "marketdata/DorizarGexLevel.h"

#include <QString>

#include <array>
#include <cstdint>

namespace veltrane {

struct GammaAutoAlertKind {
    int32_t kind;
    const char* name;  // fixed ASCII, not the level's own label
};

// In the order they are placed and retired.
inline constexpr std::array<GammaAutoAlertKind, 5> kGammaAutoAlertKinds{{
    {DorizarGexLevel::CallWall, "CALL WALL"},
    {DorizarGexLevel::PutWall, "PUT WALL"},
    {DorizarGexLevel::GammaFlip, "ZERO-G"},
    {DorizarGexLevel::ExpectedMoveUp, "EM+"},
    {DorizarGexLevel::ExpectedMoveDown, "EM-"},
}};

// Every automatic alert's note begins with this.
inline QString gammaAutoAlertPrefix()
{
    return QString::fromUtf8("γ-auto");
}

inline QString gammaAutoAlertNote(const QString& kindName)
{
    return QString::fromUtf8("γ-auto %1").arg(kindName);
}

} // namespace veltrane
