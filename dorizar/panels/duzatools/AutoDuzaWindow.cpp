#include "panels/duzatools/AutoDuzaWindow.h"

#include "paper/AutoDuza.h"
#include "ui/Translate.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QTime>
#include <QVBoxLayout>

namespace veltrane {
namespace {

bool askAutoDuzaReset(QWidget* parent)
{
    return QMessageBox::question(parent, translate(QStringLiteral("Reset the record")),
                                 translate(QStringLiteral(
                                     "Clear every duza trade from the record and start the count again from now? The "
                                     "journal keeps its entries. An open trade blocks this until it closes.")),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

} // namespace

AutoDuzaWindow::AutoDuzaWindow(AutoDuza* duza, QWidget* parent)
    : QWidget(parent), confirmReset(askAutoDuzaReset), duza_(duza)
{
    setObjectName(QStringLiteral("auto-duza-body"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(6);
    auto* buttons = new QHBoxLayout;
    arm_ = new QPushButton(this);
    arm_->setObjectName(QStringLiteral("auto-duza-arm"));
    reset_ = new QPushButton(translate(QStringLiteral("Reset record")), this);
    reset_->setObjectName(QStringLiteral("auto-duza-reset"));
    buttons->addWidget(arm_);
    buttons->addWidget(reset_);
    buttons->addStretch(1);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("auto-duza-status"));
    status_->setWordWrap(true);
    plan_ = new QLabel(this);
    plan_->setObjectName(QStringLiteral("auto-duza-plan"));
    plan_->setWordWrap(true);
    levels_ = new QLabel(this);
    levels_->setObjectName(QStringLiteral("auto-duza-levels"));
    levels_->setWordWrap(true);
    log_ = new QTextBrowser(this);
    log_->setObjectName(QStringLiteral("auto-duza-log"));
    log_->setReadOnly(true);
    log_->setOpenExternalLinks(false);
    log_->setFrameShape(QFrame::NoFrame);
    layout->addLayout(buttons);
    layout->addWidget(status_);
    layout->addWidget(plan_);
    layout->addWidget(levels_);
    layout->addWidget(log_, 1);
    connect(arm_, &QPushButton::clicked, this, &AutoDuzaWindow::onArmClicked);
    connect(reset_, &QPushButton::clicked, this, &AutoDuzaWindow::onResetClicked);
    if (duza) {
        connect(duza, &AutoDuza::changed, this, &AutoDuzaWindow::refresh);
        connect(duza, &AutoDuza::logLine, this, &AutoDuzaWindow::appendLog);
    }
    refresh();
}

void AutoDuzaWindow::onArmClicked()
{
    if (duza_)
        duza_->setArmed(!duza_->isArmed());
}

void AutoDuzaWindow::onResetClicked()
{
    if (duza_ && confirmReset && confirmReset(this))
        duza_->resetRecord();
}

void AutoDuzaWindow::refresh()
{
    arm_->setEnabled(duza_);
    reset_->setEnabled(duza_);
    if (!duza_) {
        arm_->setText(translate(QStringLiteral("Arm")));
        status_->setText(translate(QStringLiteral("No duza.")));
        plan_->clear();
        levels_->clear();
        return;
    }
    arm_->setText(duza_->isArmed() ? translate(QStringLiteral("Disarm")) : translate(QStringLiteral("Arm")));
    status_->setText(duza_->statusLine());
    plan_->setText(duza_->rules().describe());
    QStringList lines;
    for (const AutoDuzaDay& day : duza_->tradingModel().days) {
        if (day.date.isEmpty())
            continue;
        for (const DuzaLevelState& s : day.levelStates) {
            const QString state = s.inTrade   ? translate(QStringLiteral("in trade"))
                                  : s.resting ? translate(QStringLiteral("resting"))
                                              : s.why;
            lines.append(QStringLiteral("%1 %2 — %3 · %4")
                             .arg(s.level.buy ? translate(QStringLiteral("Buy")) : translate(QStringLiteral("Sell")),
                                  s.level.label, QString::number(s.level.price, 'f', 2), state));
        }
    }
    levels_->setText(lines.join(u'\n'));
}

void AutoDuzaWindow::appendLog(const QString& line)
{
    log_->append(QStringLiteral("%1  %2").arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")), line.toHtmlEscaped()));
}

} // namespace veltrane
