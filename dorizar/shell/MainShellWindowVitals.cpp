#include "shell/MainShellWindow.h"

#include "services/Logger.h"
#include "ui/PanelFont.h"
#include "ui/ToastManager.h"
#include "ui/Translate.h"

#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

namespace veltrane {

void MainShellWindow::showVitalsLines(const QStringList& lines)
{
    if (lines.isEmpty())
        return;
    if (!vitalsButton) {
        auto* button = new QPushButton(this);
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setFont(panelFont(9, 700));
        button->setStyleSheet(QString::fromLatin1(kVitalsButtonStyle).arg(QLatin1String(kVitalsButtonColor)));
        statusBar()->addPermanentWidget(button, 0);
        auto* timer = new QTimer(this);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, button, &QWidget::hide);
        connect(button, &QPushButton::clicked, button, &QWidget::hide);
        vitalsButton = button;
        vitalsHideTimer = timer;
    }
    vitalsButton->setText(lines.join(QLatin1String(kVitalsLineJoin)));
    vitalsButton->setToolTip(translate(QString::fromLatin1(kVitalsTooltip))
                                 .arg(QString::number(vitalsBaseline.trades), QString::number(vitalsBaseline.sessions)));
    vitalsButton->show();
    vitalsHideTimer->start(kVitalsButtonShownMs);
    for (const QString& line : lines) {
        ToastManager::instance().showToast(ToastManager::Warning, translate(QString::fromLatin1(kVitalsToastTitle)), line);
        logFormat(LogLevel::Info, "Cockpit vitals: {}", line.toStdString());
    }
}

} // namespace veltrane
