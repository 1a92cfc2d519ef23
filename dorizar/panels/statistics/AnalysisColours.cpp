/*
 * Looks up a role's colour through a table of pointers to palette members, so the answer comes
 * from whatever palette uiPalette() returns at the moment of the call.
 */
#include "panels/statistics/AnalysisColours.h"

#include "ui/UiPalette.h"

#include <array>

namespace veltrane {

namespace {

using PaletteMember = QColor UiPalette::*;

// Indexed by AnalysisRole; the palette holds both themes' values of each.
constexpr std::array<PaletteMember, 17> kRoleMembers{
    &UiPalette::appBackground,    &UiPalette::panelBackground, &UiPalette::insetBackground, &UiPalette::raisedBackground,
    &UiPalette::hairline,         &UiPalette::border,          &UiPalette::textPrimary,     &UiPalette::textSecondary,
    &UiPalette::textMuted,        &UiPalette::textDim,         &UiPalette::accent,          &UiPalette::positive,
    &UiPalette::negative,         &UiPalette::magenta,         &UiPalette::statusOk,        &UiPalette::series5,
    &UiPalette::statusWarn,
};

} // namespace

QColor analysisColour(AnalysisRole role)
{
    // The enum's order is the table's index, so a role added or moved there needs the same change
    // in kRoleMembers: Border, value 4, reads hairline.
    return uiPalette().*kRoleMembers[static_cast<size_t>(role)];
}

} // namespace veltrane
