#pragma once

// Transient notifications that stack on one host widget (the main window). Every toast
// is also handed to the recorder the shell installs, because the session message log
// lives in an area above this one.

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QFrame;

namespace veltrane {

class ToastManager {
public:
    enum Level : int { Info = 0, Fill = 1, Warning = 2, Error = 3 };
    static constexpr int kDefaultLifetimeMs = 4000;

    // Receives the toast level as given and the recorded text.
    using Recorder = std::function<void(int level, const QString& text)>;

    static ToastManager& instance();

    // Toasts stack on this widget; null (or a host that is gone) shows nothing but still records.
    void setHostWidget(QWidget* host);
    QWidget* hostWidget() const { return host_; }

    void setRecorder(Recorder recorder) { recorder_ = std::move(recorder); }

    // Level 0 information, 1 fill, 2 warning, 3 error; any other level shows as information.
    void showToast(int level, const QString& title, const QString& body);

    // How long a toast stays; tests shorten it.
    void setLifetimeMs(int ms) { lifetimeMs_ = ms; }

    // The toasts on the host now, oldest first.
    QList<QFrame*> liveToasts() const;

    // The title when the body is empty, else "title — body".
    static QString recordText(const QString& title, const QString& body);

private:
    ToastManager() = default;
    void showOnHost(int level, const QString& title, const QString& body);
    void restack();

    QPointer<QWidget> host_;
    Recorder recorder_;
    int lifetimeMs_ = kDefaultLifetimeMs;
    QList<QPointer<QFrame>> toasts_;
};

} // namespace veltrane
