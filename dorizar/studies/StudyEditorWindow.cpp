#include "studies/StudyEditorWindow.h"

#include "ui/PendingPanel.h"

#include <QVBoxLayout>

namespace veltrane {

namespace {
constexpr char kStudyEditorTitle[] = "Study Editor";
}

StudyEditorWindow::StudyEditorWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("studyEditorWindow"));
    setWindowTitle(QString::fromLatin1(kStudyEditorTitle));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new PendingPanel(QString::fromLatin1(kStudyEditorTitle), this));
}

} // namespace veltrane
