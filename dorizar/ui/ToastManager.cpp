#include "ui/ToastManager.h"

#include "ui/InterfaceCue.h"
#include "ui/ToastWidget.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>

namespace veltrane {

namespace {

// The stack's place: its right edge 16 px in from the host's, the newest toast's top 80 px
// above the host's bottom, each older one a toast and an 8 px gap higher.
constexpr int kToastRightInset = 336;
constexpr int kToastBottomInset = 80;
constexpr int kToastStep = 72;

} // namespace

ToastManager& ToastManager::instance()
{
    static ToastManager manager;
    return manager;
}

void ToastManager::setHostWidget(QWidget* host)
{
    host_ = host;
}

QString ToastManager::recordText(const QString& title, const QString& body)
{
    if (body.isEmpty())
        return title;
    return QStringLiteral("%1 — %2").arg(title, body);
}

void ToastManager::showToast(int level, const QString& title, const QString& body)
{
    // Widgets and the message log belong to the GUI thread; a toast from elsewhere hops there.
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        QMetaObject::invokeMethod(
            app, [level, title, body] { ToastManager::instance().showToast(level, title, body); },
            Qt::QueuedConnection);
        return;
    }
    if (level == Error)
        playInterfaceCue(QLatin1String(kCueError));
    if (recorder_)
        recorder_(level, recordText(title, body));
    if (host_)
        showOnHost(level, title, body);
}

QList<ToastWidget*> ToastManager::liveToasts() const
{
    QList<ToastWidget*> live;
    for (const QPointer<ToastWidget>& toast : toasts_) {
        if (toast && !toast->isHidden())
            live.append(toast.data());
    }
    return live;
}

void ToastManager::dropOldestBeyondLimit()
{
    while (toasts_.size() > kMaxToasts - 1) {
        const QPointer<ToastWidget> oldest = toasts_.front();
        toasts_.pop_front();
        if (oldest) {
            oldest->hide();
            oldest->deleteLater();
        }
    }
}

void ToastManager::showOnHost(int level, const QString& title, const QString& body)
{
    toasts_.erase(std::remove_if(toasts_.begin(), toasts_.end(),
                                 [](const QPointer<ToastWidget>& toast) { return !toast || toast->isHidden(); }),
                  toasts_.end());
    dropOldestBeyondLimit();
    auto* toast = new ToastWidget(level, title, body, host_, lifetimeScale_);
    connect(toast, &ToastWidget::dismissed, this, &ToastManager::onRestackRequested);
    toasts_.push_back(toast);
    toast->show();
    onRestackRequested();
}

void ToastManager::onRestackRequested()
{
    toasts_.erase(std::remove_if(toasts_.begin(), toasts_.end(), [](const QPointer<ToastWidget>& toast) { return !toast; }),
                  toasts_.end());
    int step = 0;
    for (auto it = toasts_.rbegin(); it != toasts_.rend(); ++it) {
        ToastWidget* toast = *it;
        QWidget* host = toast->parentWidget();
        if (toast->isHidden() || !host)
            continue;
        toast->move(host->width() - kToastRightInset, host->height() - kToastBottomInset - step * kToastStep);
        toast->raise();
        ++step;
    }
}

} // namespace veltrane
