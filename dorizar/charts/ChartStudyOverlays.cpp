/*
 * Turns the list's entries into a flat plan of overlays for one paint. Each visible entry with a
 * study is matched by its type id, which picks the overlay's kind and decides which of the study's
 * inputs are copied into it. Nothing is drawn or changed here, and the fields a kind does not use
 * keep their defaults. Types without an overlay drop out.
 */
#include "charts/ChartStudyOverlays.h"

#include "studies/ChartStudyList.h"
#include "studies/TrendArchitectStudy.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace veltrane {

namespace {

// The highest index the "structure" input may hold, counted from 0.
constexpr int kStudyOverlayStructureMax = 6;
// Unlike the option overlays, these follow the pointer: they are left out during drags.
constexpr const char* kStudyOverlayDragSkipped[] = {"greeks", "deltacone", "vegacone", "cone", "algocone"};

bool studyOverlaySkippedWhileDragging(const std::string& typeId)
{
    return std::any_of(std::begin(kStudyOverlayDragSkipped), std::end(kStudyOverlayDragSkipped),
                       [&typeId](const char* skipped) { return typeId == skipped; });
}

// The greeks study reads its flags while it declares them; until then delta is shown.
bool studyOverlayGreeksFlag(const studies::Study& study, const char* key, bool fallback)
{
    // The value is read only when the study has declared a Bool input under this key; a key not
    // yet declared, or one of another kind, gives the fallback.
    for (const studies::InputSpec& spec : study.inputs()) {
        if (spec.key == key && spec.defaultValue.kind == studies::InputKind::Bool)
            return study.inputValue(spec.key).b;
    }
    return fallback;
}

int studyOverlayStructure(const studies::Study& study)
{
    // Clamped while still 64 bits wide, so narrowing to int cannot wrap. A stored 0 gives 1, 6
    // gives 7, and an out-of-range 9 also gives 7.
    return int(std::clamp<int64_t>(study.inputValue("structure").i, 0, kStudyOverlayStructureMax)) + 1;
}

} // namespace

std::vector<ChartStudyOverlays::Overlay> ChartStudyOverlays::plan(const ChartStudyList& list, bool dragging)
{
    std::vector<Overlay> overlays;
    for (const ChartStudyList::Entry& entry : list.entries()) {
        if (!entry.visible || !entry.study)
            continue;
        const studies::Study& study = *entry.study;
        const std::string type = study.typeId();
        if (dragging && studyOverlaySkippedWhileDragging(type))
            continue;
        Overlay overlay;
        overlay.id = entry.id;
        overlay.study = &study;
        if (type == "greeks") {
            overlay.kind = Kind::Greeks;
            overlay.delta = studyOverlayGreeksFlag(study, "delta", true);
            overlay.vega = studyOverlayGreeksFlag(study, "vega", false);
        } else if (type == "payoff" || type == "deltacone" || type == "vegacone") {
            overlay.kind = type == "payoff" ? Kind::Payoff : type == "deltacone" ? Kind::DeltaCone : Kind::VegaCone;
            overlay.structure = studyOverlayStructure(study);
        } else if (type == "cone") {
            overlay.kind = Kind::VolCone;
        } else if (type == "algocone") {
            overlay.kind = Kind::ForecastCone;
            overlay.model = int(study.inputValue("model").i);
        } else if (type == "sigma") {
            overlay.kind = Kind::Sigma;
        } else if (type == "rr") {
            overlay.kind = Kind::RiskReward;
            // A "dir" of 0 is a long plan; any other value makes longPlan false.
            overlay.longPlan = study.inputValue("dir").i == 0;
            overlay.ratio = study.inputValue("ratio").d;
        } else if (type == "swings" || type == "srzones" || type == "sessions") {
            overlay.kind = Kind::Structure;
        } else if (type == "trendarchitect") {
            // The type id alone does not prove the class, so an entry whose study is not a
            // TrendArchitectStudy is passed over and trend is never null in a TrendPanel overlay.
            overlay.trend = dynamic_cast<const studies::TrendArchitectStudy*>(&study);
            if (overlay.trend == nullptr)
                continue;
            overlay.kind = Kind::TrendPanel;
        } else {
            continue;
        }
        overlays.push_back(overlay);
    }
    return overlays;
}

} // namespace veltrane
