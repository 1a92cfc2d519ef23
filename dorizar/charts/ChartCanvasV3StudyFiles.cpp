// A chart's studies as saved with the workspace, and as study templates a trader exports and
// imports; the formats are ChartStudyFiles'.
#include "charts/ChartCanvasV3.h"

#include "charts/ChartStudyFiles.h"
#include "studies/ChartStudyList.h"

#include <QTimer>

namespace veltrane {

void ChartCanvasV3::restoreStudiesJson(const QByteArray& json)
{
    // The list is made only for bytes that can be read.
    auto made = studyList_ ? nullptr : std::make_unique<ChartStudyList>();
    if (!restoreChartStudies(studyList_ ? *studyList_ : *made, json))
        return;
    if (made)
        studyList_ = std::move(made);
    if (ChartOptionsChain::wantedBy(studyList_.get())) {
        chain_.reparse(identity_.symbol, ChartOptionOverlays::referencePrice(live_.lastPrice, build_));
        chain_.fetch(identity_.symbol);
        chain_.timer->start();
    }
    invalidateStudies();
    rebuildStudiesAsync();
}

QByteArray ChartCanvasV3::studiesJson() const
{
    return studyList_ ? chartStudiesJson(*studyList_) : QByteArrayLiteral("[]");
}

QByteArray ChartCanvasV3::exportStudyTemplate() const
{
    return studyList_ ? chartStudyTemplate(*studyList_, identity_.symbol, identity_.timeframe) : QByteArray();
}

// Every check comes before the chart is touched.
bool ChartCanvasV3::importStudyTemplate(const QByteArray& bytes, QString& error)
{
    const std::optional<QByteArray> studies = readChartStudyTemplate(bytes, error);
    if (!studies)
        return false;
    clearStudies();
    restoreStudiesJson(*studies);
    return true;
}

} // namespace veltrane
