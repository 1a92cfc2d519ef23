#pragma once

// Short notifications in the bottom-right corner of one host widget (the main window):
// at most five, the newest lowest. Every toast is also handed to the recorder the shell
// installs, because the session message log lives in an area above this one.
// A desk filling every second shows a toast a second, so the widgets of dismissed toasts
// wait hidden for the next ones while any toast is up; the last one leaving takes them all.
// The first toasts of a run would build their widgets cold (fonts, style sheets: 25 ms of
// the GUI thread for the first); the start prepares them as spares, waiting as those do.

#include "ui/ToastWidget.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <deque>
#include <functional>
#include <vector>

namespace veltrane {

class ToastManager : public QObject {
    Q_OBJECT
public:
    enum Level : int { Info = 0, Fill = 1, Warning = 2, Error = 3 };
    static constexpr int kMaxToasts = 5;

    // Receives the toast level as given and the recorded text.
    using Recorder = std::function<void(int level, const QString& text)>;

    static ToastManager& instance();

    // Toasts stack on this widget; null (or a host that is gone) shows nothing but still records.
    void setHostWidget(QWidget* host);
    QWidget* hostWidget() const { return host_; }

    void setRecorder(Recorder recorder) { recorder_ = std::move(recorder); }

    // Level 0 information, 1 fill, 2 warning, 3 error; any other level shows as information.
    // An error also raises the "error" cue, with or without a host.
    void showToast(int level, const QString& title, const QString& body);

    // Every toast's lifetime is its level's times this scale; tests shorten it.
    void setLifetimeScale(double scale) { lifetimeScale_ = scale; }

    // The toasts on the host now, oldest first.
    QList<ToastWidget*> liveToasts() const;
    // Hidden widgets on the host that the next toasts take: dismissed ones and spares.
    QList<ToastWidget*> waitingToasts() const;

    // Builds `count` spare widgets on the host, hidden and polished, after the host's next
    // frame: one step of one widget per turn of the event loop, so no step holds the GUI
    // thread for long.
    void prepareSpareToasts(int count);

    // The title when the body is empty, else "title — body".
    static QString recordText(const QString& title, const QString& body);

public slots:
    // Newest at the bottom right of the host, older ones above it.
    void onRestackRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ToastManager() = default;
    void showOnHost(int level, const QString& title, const QString& body);
    void dropOldestBeyondLimit();
    ToastWidget* takeIdleToast(int level);
    void onToastDismissed(ToastWidget* toast);
    void placeStack(const ToastWidget* arriving);
    void onSpareStep();

    QPointer<QWidget> host_;
    Recorder recorder_;
    double lifetimeScale_ = 1.0;
    std::deque<QPointer<ToastWidget>> toasts_;
    // Dismissed toasts on the host, hidden, for the next ones to reuse.
    std::vector<QPointer<ToastWidget>> idle_;
    // Spares still to make, the one in the making and its next step.
    int sparesWanted_ = 0;
    QPointer<ToastWidget> spare_;
    int spareStep_ = 0;
    QPointer<QWidget> frameWatched_;
};

} // namespace veltrane
