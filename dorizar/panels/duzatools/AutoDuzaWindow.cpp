#include "panels/duzatools/AutoDuzaWindow.h"

#include "paper/AutoDuza.h"
#include "ui/Translate.h"

#include <QLabel>
#include <QTextBrowser>
#include <QTime>
#include <QVBoxLayout>

namespace veltrane {

AutoDuzaWindow::AutoDuzaWindow(AutoDuza* duza, QWidget* parent) : QWidget(parent), duza_(duza)
{
    setObjectName(QStringLiteral("auto-duza-body"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(6);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("auto-duza-status"));
    status_->setWordWrap(true);
    levels_ = new QLabel(this);
    levels_->setObjectName(QStringLiteral("auto-duza-levels"));
    levels_->setWordWrap(true);
    log_ = new QTextBrowser(this);
    log_->setObjectName(QStringLiteral("auto-duza-log"));
    log_->setReadOnly(true);
    log_->setOpenExternalLinks(false);
    log_->setFrameShape(QFrame::NoFrame);
    layout->addWidget(status_);
    layout->addWidget(levels_);
    layout->addWidget(log_, 1);
    if (duza) {
        connect(duza, &AutoDuza::changed, this, &AutoDuzaWindow::refresh);
        connect(duza, &AutoDuza::logLine, this, &AutoDuzaWindow::appendLog);
    }
    refresh();
}

void AutoDuzaWindow::refresh()
{
    if (!duza_) {
        status_->setText(translate(QStringLiteral("No duza.")));
        levels_->clear();
        return;
    }
    const QString day = duza_->today().date.isEmpty() ? translate(QStringLiteral("waiting for the first print"))
                                                      : duza_->today().date;
    status_->setText(QStringLiteral("%1 · %2 · %3")
                         .arg(duza_->symbol(), day,
                              duza_->rangeKnown ? translate(QStringLiteral("ranges in"))
                                                : translate(QStringLiteral("no ranges yet"))));
    QStringList lines;
    for (const DayLevel& level : duza_->today().levels)
        lines.append(QStringLiteral("%1 %2 — %3")
                         .arg(level.buy ? translate(QStringLiteral("Buy")) : translate(QStringLiteral("Sell")),
                              level.label, QString::number(level.price, 'f', 2)));
    levels_->setText(lines.join(u'\n'));
}

void AutoDuzaWindow::appendLog(const QString& line)
{
    log_->append(QStringLiteral("%1  %2").arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")), line.toHtmlEscaped()));
}

} // namespace veltrane
