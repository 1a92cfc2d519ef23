#include "shell/StatusChip.h"

#include "ui/UiPalette.h"

#include <QFrame>

namespace veltrane {

QString statusChipColor(StatusChipState state)
{
    switch (state) {
    case StatusChipState::Live:
        return QStringLiteral("#22c55e");
    case StatusChipState::Degraded:
        return QStringLiteral("#f59e0b");
    case StatusChipState::Down:
        return uiPalette().negative.name();
    case StatusChipState::Off:
        break;
    }
    return QStringLiteral("#555a60");
}

void updateStatusChip(QFrame* chip, StatusChipState state)
{
    if (!chip)
        return;
    const QString sheet = QStringLiteral("QFrame{background:%1;border:none;}").arg(statusChipColor(state));
    // The FEED chip is written on every drain; an unchanged sheet is not re-polished.
    if (chip->styleSheet() != sheet)
        chip->setStyleSheet(sheet);
}

} // namespace veltrane
