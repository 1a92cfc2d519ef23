#include "ui/ToastManager.h"

#include "ui/InterfaceCue.h"
#include "ui/ToastWidget.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace veltrane {

namespace {

// The stack's place: its right edge 16 px in from the host's, the newest toast's bottom
// 16 px above the host's bottom, each older one above the next with an 8 px gap (a toast of
// the least height stands 80 px above the bottom, the next 72 px higher).
constexpr int kToastRightInset = 336;
constexpr int kToastBottomGap = 16;
constexpr int kToastGap = 8;

// What a spare lays out ahead in its labels: the first real toast then finds its fonts'
// shaping and glyphs made, not only the widgets.
constexpr char16_t kSpareSampleText[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789 @.,:-";

bool isShownToast(const QPointer<ToastWidget>& toast)
{
    return toast && !toast->isHidden();
}

// A toast stays above the host's other children; raising one that already is would repaint it.
bool toastHasWidgetAbove(const ToastWidget* toast)
{
    const QWidget* host = toast->parentWidget();
    const QObjectList& siblings = host->children();
    for (qsizetype i = siblings.size() - 1; i >= 0 && siblings[i] != toast; --i) {
        const auto* sibling = qobject_cast<const QWidget*>(siblings[i]);
        if (sibling && !sibling->isHidden() && !sibling->isWindow() && !qobject_cast<const ToastWidget*>(sibling))
            return true;
    }
    return false;
}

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

QList<ToastWidget*> ToastManager::waitingToasts() const
{
    QList<ToastWidget*> waiting;
    for (const QPointer<ToastWidget>& toast : idle_) {
        if (toast && toast->parentWidget() == host_)
            waiting.append(toast.data());
    }
    return waiting;
}

void ToastManager::prepareSpareToasts(int count)
{
    if (!host_ || count <= 0)
        return;
    const bool started = sparesWanted_ > 0;
    sparesWanted_ = std::max(sparesWanted_, count);
    if (started)
        return;
    if (frameWatched_)
        frameWatched_->removeEventFilter(this);
    frameWatched_ = host_;
    host_->installEventFilter(this);
}

bool ToastManager::eventFilter(QObject* watched, QEvent* event)
{
    const bool frame = event->type() == QEvent::UpdateRequest || event->type() == QEvent::Paint;
    if (watched == frameWatched_ && frame) {
        watched->removeEventFilter(this);
        frameWatched_ = nullptr;
        // Queued behind the frame being delivered.
        QTimer::singleShot(0, this, &ToastManager::onSpareStep);
    }
    return QObject::eventFilter(watched, event);
}

void ToastManager::onSpareStep()
{
    if (!host_ || sparesWanted_ <= 0) {
        sparesWanted_ = 0;
        return;
    }
    if (!spare_ || spare_->parentWidget() != host_) {
        if (spare_)
            spare_->deleteLater();
        // A spare is a dismissed toast: hidden, its lifetime stopped.
        const QString sample = QString::fromUtf16(kSpareSampleText);
        spare_ = new ToastWidget(Fill, sample, sample, host_, lifetimeScale_);
        spare_->dismiss();
        ToastWidget* toast = spare_;
        connect(toast, &ToastWidget::dismissed, this, [this, toast] { onToastDismissed(toast); });
        spareStep_ = 1;
    } else if (spareStep_ == 1) {
        spare_->ensurePolished();
        spareStep_ = 2;
    } else if (spare_->layOutLabelAhead(spareStep_ - 2)) {
        // A label per step: the first spare's load the fonts.
        ++spareStep_;
    } else {
        if (QLayout* layout = spare_->layout())
            layout->activate();
        idle_.push_back(spare_);
        spare_ = nullptr;
        --sparesWanted_;
    }
    if (sparesWanted_ > 0)
        QTimer::singleShot(0, this, &ToastManager::onSpareStep);
}

QList<ToastWidget*> ToastManager::liveToasts() const
{
    QList<ToastWidget*> live;
    for (const QPointer<ToastWidget>& toast : toasts_) {
        if (isShownToast(toast))
            live.append(toast.data());
    }
    return live;
}

void ToastManager::dropOldestBeyondLimit()
{
    while (toasts_.size() > kMaxToasts - 1) {
        const QPointer<ToastWidget> oldest = toasts_.front();
        toasts_.pop_front();
        if (oldest)
            oldest->dismiss();
    }
}

ToastWidget* ToastManager::takeIdleToast(int level)
{
    // A toast waiting on a host that is no longer the host is not coming back.
    for (QPointer<ToastWidget>& toast : idle_) {
        if (toast && toast->parentWidget() != host_)
            toast->deleteLater();
    }
    idle_.erase(std::remove_if(idle_.begin(), idle_.end(),
                               [this](const QPointer<ToastWidget>& toast) {
                                   return !toast || toast->parentWidget() != host_;
                               }),
                idle_.end());
    if (idle_.empty())
        return nullptr;
    auto it = std::find_if(idle_.begin(), idle_.end(), [level](const QPointer<ToastWidget>& toast) {
        return ToastWidget::sameLook(toast->level(), level);
    });
    if (it == idle_.end())
        it = idle_.begin();
    ToastWidget* toast = *it;
    idle_.erase(it);
    return toast;
}

void ToastManager::onToastDismissed(ToastWidget* toast)
{
    toasts_.erase(std::remove(toasts_.begin(), toasts_.end(), toast), toasts_.end());
    idle_.push_back(toast);
    if (std::none_of(toasts_.begin(), toasts_.end(), isShownToast)) {
        // Nothing is up: nothing waits either.
        for (QPointer<ToastWidget>& idle : idle_) {
            if (idle)
                idle->deleteLater();
        }
        idle_.clear();
    }
    onRestackRequested();
}

void ToastManager::showOnHost(int level, const QString& title, const QString& body)
{
    toasts_.erase(std::remove_if(toasts_.begin(), toasts_.end(),
                                 [](const QPointer<ToastWidget>& toast) { return !isShownToast(toast); }),
                  toasts_.end());
    dropOldestBeyondLimit();
    ToastWidget* toast = takeIdleToast(level);
    if (toast) {
        toast->refill(level, title, body, lifetimeScale_);
    } else {
        toast = new ToastWidget(level, title, body, host_, lifetimeScale_);
        connect(toast, &ToastWidget::dismissed, this, [this, toast] { onToastDismissed(toast); });
    }
    toasts_.push_back(toast);
    // In its place before it shows, so the host repaints nothing where it was.
    placeStack(toast);
    toast->show();
    if (toastHasWidgetAbove(toast))
        toast->raise();
}

void ToastManager::onRestackRequested()
{
    placeStack(nullptr);
}

void ToastManager::placeStack(const ToastWidget* arriving)
{
    toasts_.erase(std::remove_if(toasts_.begin(), toasts_.end(), [](const QPointer<ToastWidget>& toast) { return !toast; }),
                  toasts_.end());
    int below = kToastBottomGap;
    for (auto it = toasts_.rbegin(); it != toasts_.rend(); ++it) {
        ToastWidget* toast = *it;
        QWidget* host = toast->parentWidget();
        if ((toast->isHidden() && toast != arriving) || !host)
            continue;
        toast->move(host->width() - kToastRightInset, host->height() - below - toast->height());
        if (toast != arriving && toastHasWidgetAbove(toast))
            toast->raise();
        below += toast->height() + kToastGap;
    }
}

} // namespace veltrane
