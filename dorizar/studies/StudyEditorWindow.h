#pragma once

// The in-app study source editor. Its editing, build and load come later; until then it
// stands open as a placeholder. The shell listens to both signals already.

#include <QWidget>

namespace veltrane {

class StudyEditorWindow : public QWidget {
    Q_OBJECT
public:
    explicit StudyEditorWindow(QWidget* parent = nullptr);

signals:
    // A study of this type was built and loaded into the registry.
    void studyLoaded(const QString& typeId);
    // The user asked to test the study of this type on recorded tape.
    void windTunnelRequested(const QString& typeId);
};

} // namespace veltrane
