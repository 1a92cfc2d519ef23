// The families of answers the stand-in gives beyond its fixed routes, asked in turn for every
// GET: each answers the paths it serves and gives nothing for any other.
#pragma once

#include "CommodityReplies.h"
#include "DirectFeedReplies.h"
#include "FilingsReplies.h"
#include "HttpMessage.h"
#include "MacroSheetReplies.h"
#include "Market.h"
#include "RatesCreditReplies.h"
#include "UsMacroReplies.h"
#include "WorldMacroReplies.h"
#include "WorldMapReplies.h"
#include "FxFlowsReplies.h"
#include "GammaOptionsReplies.h"
#include "MediaReplies.h"
#include "PositioningFlowReplies.h"
#include "ScannerQuantReplies.h"
#include "VixReplies.h"

#include <optional>

namespace veltrane::standin {

using FamilyReply = std::optional<HttpReply> (*)(const HttpRequest& request, Market& market);

// A family's answer and the paths it answers.
struct PanelFamily {
    FamilyReply reply;
    QStringList (*paths)();
};

// One line per family, in the order they are asked.
inline constexpr PanelFamily kPanelFamilies[] = {
    {macroSheetReply, macroSheetPaths},
    {worldMacroReply, worldMacroPaths},
    {usMacroReply, usMacroPaths},
    {ratesCreditReply, ratesCreditPaths},
    {filingsFamilyReply, filingsFamilyPaths},
    {commodityReply, commodityPaths},
    {worldMapReply, worldMapPaths},
    {fxFlowsReply, fxFlowsPaths},
    {gammaOptionsReply, gammaOptionsPaths},
    {positioningFlowReply, positioningFlowPaths},
    {scannerQuantReply, scannerQuantPaths},
    {mediaReply, mediaPaths},
    {directFeedFileReply, directFeedFilePaths},
    {vixReply, vixPaths},
};

// Every path whose answer is a series document or a sheet of them, across the families.
inline QStringList seriesRoutePaths()
{
    return usMacroPaths() + ratesCreditSeriesPaths() + ratesCreditTablePaths() + macroSheetPaths() +
           worldMacroSeriesPaths() + commoditySeriesPaths() + fxFlowsSeriesPaths();
}

}  // namespace veltrane::standin
