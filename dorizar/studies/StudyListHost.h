// What a study editor needs of the chart whose studies it edits: the chart's study list
// and its recompute. The chart implements it; the studies area cannot include the chart.
#pragma once

namespace veltrane {

class ChartStudyList;

class StudyListHost {
public:
    virtual ~StudyListHost() = default;
    // Null until the chart has a study list.
    virtual ChartStudyList* studyList() const = 0;
    virtual void invalidateStudies() = 0;
    // Recomputes the studies away from the GUI thread.
    virtual void rebuildStudiesAsync() = 0;
};

} // namespace veltrane
