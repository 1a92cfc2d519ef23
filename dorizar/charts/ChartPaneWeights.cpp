/*
 * Reads and writes the pane weights stored in the study list's entries, holding no copy of its
 * own. Drags and resets both go through setWeightOf, so its checks cover each write.
 */
#include "charts/ChartPaneWeights.h"

#include "studies/ChartStudyList.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace veltrane {

ChartPaneWeights::ChartPaneWeights(ChartStudyList* list)
    : list_(list)
{
}

double ChartPaneWeights::weightOf(quint64 studyId) const
{
    // The const method does not make the list behind the pointer const; std::as_const picks the
    // const lookup.
    const ChartStudyList::Entry* entry = list_ != nullptr ? std::as_const(*list_).entry(studyId) : nullptr;
    return entry != nullptr ? entry->paneWeight : 1.0;
}

bool ChartPaneWeights::setWeightOf(quint64 studyId, double weight)
{
    ChartStudyList::Entry* entry = list_ != nullptr ? list_->entry(studyId) : nullptr;
    if (entry == nullptr || !std::isfinite(weight))
        return false;
    // Clamped before the comparison, so asking for 9 on a pane already at the maximum reports no
    // change.
    const double kept = std::clamp(weight, kMinStudyPaneWeight, kMaxStudyPaneWeight);
    if (entry->paneWeight == kept)
        return false;
    entry->paneWeight = kept;
    return true;
}

QList<StudyPaneRequest> ChartPaneWeights::requests() const
{
    QList<StudyPaneRequest> out;
    if (list_ == nullptr)
        return out;
    for (const ChartStudyList::Entry* entry : list_->paneEntries())
        out.append({entry->id, entry->paneWeight});
    return out;
}

bool ChartPaneWeights::resetAll(const StudyPaneLayout& panes)
{
    bool changed = false;
    // The setter stands left of ||, so it still runs for the panes after the first change.
    for (const StudyPaneRect& pane : panes.rects)
        changed = setWeightOf(pane.studyId, 1.0) || changed;
    return changed;
}

} // namespace veltrane
