#include "studies/StudyConfigDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace veltrane {

StudyConfigDialog::StudyConfigDialog(ChartCanvasV3* chart, quint64 studyId, QWidget* parent)
    : QDialog(parent), chart_(chart), studyId_(studyId)
{
    setModal(true);
    setWindowTitle(QStringLiteral("Study Settings"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Study #%1 settings — not built yet").arg(studyId), this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

} // namespace veltrane
