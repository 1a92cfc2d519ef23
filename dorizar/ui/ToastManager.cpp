#include "ui/ToastManager.h"

#include "ui/UiPalette.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace veltrane {

namespace {

constexpr int kToastWidth = 320;
constexpr int kEdgeMargin = 16;
constexpr int kStackGap = 8;

QColor levelColour(int level)
{
    const UiPalette& palette = uiPalette();
    switch (level) {
    case ToastManager::Fill:
        return palette.statusOk;
    case ToastManager::Warning:
        return palette.statusWarn;
    case ToastManager::Error:
        return palette.statusError;
    default:
        return palette.messageInfo;
    }
}

QFrame* makeToastFrame(QWidget* host, int level, const QString& title, const QString& body)
{
    const UiPalette& palette = uiPalette();
    auto* frame = new QFrame(host);
    frame->setObjectName(QStringLiteral("toast"));
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    frame->setFixedWidth(kToastWidth);
    frame->setStyleSheet(QStringLiteral("QFrame#toast { background-color: %1; border: 1px solid %2; "
                                        "border-left: 3px solid %3; }"
                                        "QLabel { color: %4; background: transparent; border: none; }")
                             .arg(palette.raisedBackground.name(), palette.border.name(),
                                  levelColour(level).name(), palette.textPrimary.name()));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(2);
    auto* titleLabel = new QLabel(title, frame);
    titleLabel->setObjectName(QStringLiteral("toastTitle"));
    QFont bold = titleLabel->font();
    bold.setBold(true);
    titleLabel->setFont(bold);
    titleLabel->setWordWrap(true);
    layout->addWidget(titleLabel);
    if (!body.isEmpty()) {
        auto* bodyLabel = new QLabel(body, frame);
        bodyLabel->setObjectName(QStringLiteral("toastBody"));
        bodyLabel->setWordWrap(true);
        layout->addWidget(bodyLabel);
    }
    frame->adjustSize();
    return frame;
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
    if (recorder_)
        recorder_(level, recordText(title, body));
    if (host_)
        showOnHost(level, title, body);
}

QList<QFrame*> ToastManager::liveToasts() const
{
    QList<QFrame*> live;
    for (const QPointer<QFrame>& toast : toasts_) {
        if (toast)
            live.append(toast.data());
    }
    return live;
}

void ToastManager::showOnHost(int level, const QString& title, const QString& body)
{
    QFrame* frame = makeToastFrame(host_, level, title, body);
    toasts_.append(frame);
    // The stack closes up behind a toast that leaves; its pointer is not cleared yet here.
    QObject::connect(frame, &QObject::destroyed, [this, frame] {
        toasts_.removeIf([frame](const QPointer<QFrame>& toast) { return !toast || toast.data() == frame; });
        restack();
    });
    QTimer::singleShot(lifetimeMs_, frame, &QObject::deleteLater);
    restack();
    frame->show();
    frame->raise();
}

// Newest at the bottom right of the host, older ones above it.
void ToastManager::restack()
{
    const QList<QFrame*> live = liveToasts();
    int bottom = 0;
    for (auto it = live.crbegin(); it != live.crend(); ++it) {
        QFrame* toast = *it;
        QWidget* host = toast->parentWidget();
        if (!host)
            continue;
        if (bottom == 0)
            bottom = host->height() - kEdgeMargin;
        const int x = std::max(0, host->width() - toast->width() - kEdgeMargin);
        const int y = bottom - toast->height();
        toast->move(x, std::max(0, y));
        bottom = y - kStackGap;
    }
}

} // namespace veltrane
