#include "voice/CalloutLogWindow.h"

#include "voice/CalloutLog.h"

#include <QDateTime>
#include <QListWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace veltrane {

namespace {

constexpr int kCalloutLogPollMs = 1000;
constexpr int kCalloutSymbolRole = Qt::UserRole + 1;
constexpr int kCalloutTimeRole = Qt::UserRole + 2;

QString calloutRowText(const CalloutLog::Entry& entry)
{
    const QString time = entry.timeMs > 0
                             ? QDateTime::fromMSecsSinceEpoch(entry.timeMs).toString(QStringLiteral("HH:mm:ss"))
                             : QStringLiteral("--:--:--");
    QString text = time + QStringLiteral("  ") + entry.text;
    if (std::isfinite(entry.price) && entry.price > 0.0)
        text += QStringLiteral("  @ ") + QString::number(entry.price, 'f', 2);
    return text;
}

} // namespace

CalloutLogWindow::CalloutLogWindow(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("calloutLogList"));
    layout->addWidget(list_);
    connect(list_, &QListWidget::itemActivated, this, &CalloutLogWindow::onItemActivated);
    // The log is no QObject: a cheap size check tells that it grew.
    pollTimer_ = new QTimer(this);
    pollTimer_->setInterval(kCalloutLogPollMs);
    connect(pollTimer_, &QTimer::timeout, this, [this] {
        if (isVisible())
            refresh();
    });
    pollTimer_->start();
    refresh();
}

int CalloutLogWindow::rowCount() const
{
    return list_->count();
}

QString CalloutLogWindow::rowText(int row) const
{
    const QListWidgetItem* item = list_->item(row);
    return item ? item->text() : QString();
}

void CalloutLogWindow::refresh()
{
    const QList<CalloutLog::Entry>& entries = CalloutLog::instance().entries();
    if (entries.size() == shownEntries_)
        return;
    shownEntries_ = entries.size();
    list_->clear();
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        auto* item = new QListWidgetItem(calloutRowText(*it), list_);
        item->setData(kCalloutSymbolRole, it->symbol);
        item->setData(kCalloutTimeRole, it->timeMs);
    }
}

void CalloutLogWindow::activateRow(int row)
{
    onItemActivated(list_->item(row));
}

void CalloutLogWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refresh();
}

void CalloutLogWindow::onItemActivated(QListWidgetItem* item)
{
    if (!item)
        return;
    emit jumpRequested(item->data(kCalloutSymbolRole).toString(), item->data(kCalloutTimeRole).toLongLong());
}

} // namespace veltrane
