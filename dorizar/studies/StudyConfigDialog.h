// The settings dialog of one study on a chart, as the shell opens it. Until the study
// inputs can be edited it names the study and closes.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QtGlobal>

namespace veltrane {

class ChartCanvasV3;

class StudyConfigDialog : public QDialog {
    Q_OBJECT
public:
    StudyConfigDialog(ChartCanvasV3* chart, quint64 studyId, QWidget* parent = nullptr);

    ChartCanvasV3* chart() const { return chart_; }
    quint64 studyId() const { return studyId_; }

private:
    ChartCanvasV3* chart_ = nullptr;
    quint64 studyId_ = 0;
};

} // namespace veltrane
