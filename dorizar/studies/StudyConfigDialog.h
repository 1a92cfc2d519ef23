// The settings of one study on a chart: one editor per declared input, showing its current
// value. Every change is stored in the chart's study list and recomputed at once; there is
// nothing to confirm and closing undoes nothing.
#pragma once

#include "studies/ChartStudyList.h"

#include <QDialog>
#include <QPointer>
#include <QtGlobal>

#include <cstdint>
#include <map>
#include <string>

class QFormLayout;
class QPushButton;

namespace veltrane {

class StudyListHost;

class StudyConfigDialog : public QDialog {
    Q_OBJECT
public:
    // `chart` may be null: the dialog then shows no inputs and applies nothing.
    StudyConfigDialog(StudyListHost* chart, quint64 studyId, QWidget* parent = nullptr);

    StudyListHost* chart() const { return chart_; }
    quint64 studyId() const { return studyId_; }
    // The colour each Color input's button shows, by input key.
    const std::map<std::string, uint32_t>& colors() const { return colors_; }

private:
    void addEditor(QFormLayout* form, const ChartStudyList::InputRow& row);
    void apply(const QPointer<QWidget>& editor, const std::string& key, studies::InputKind kind);
    void chooseColor(QPushButton* button, const std::string& key);

    StudyListHost* chart_ = nullptr;
    quint64 studyId_ = 0;
    std::map<std::string, uint32_t> colors_;
};

} // namespace veltrane
