// The study panes' weights as the chart's study list holds them: what each pane asks of
// the layout, what a divider drag writes back, and the reset to even panes.
#pragma once

#include "charts/ChartFrameLayout.h"

#include <QList>
#include <QtGlobal>

namespace veltrane {

class ChartStudyList;

class ChartPaneWeights {
public:
    // Without a list every pane weighs 1 and nothing is written.
    explicit ChartPaneWeights(ChartStudyList* list);

    // 1 for a study not on the list.
    double weightOf(quint64 studyId) const;
    // Kept within 0.35..5; a weight that is not a number is refused. False when nothing
    // changed.
    bool setWeightOf(quint64 studyId, double weight);
    // The pane studies in list order with their weights, as the layout takes them.
    QList<StudyPaneRequest> requests() const;
    // Every laid-out pane back to weight 1; true when any weight changed.
    bool resetAll(const StudyPaneLayout& panes);

private:
    ChartStudyList* list_ = nullptr;
};

} // namespace veltrane
