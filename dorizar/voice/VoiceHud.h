// The listening overlay: a small band over the main window that shows the live
// transcript, the status of the turn and the microphone level, and hides by itself.
#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

namespace veltrane {

class VoiceHud : public QWidget {
    Q_OBJECT
public:
    explicit VoiceHud(QWidget* parent = nullptr);

    // Over the parent's bottom centre, with "Listening..." until speech arrives.
    void startListening();
    // Shows a finished text for `ms`, then hides.
    void showTranscript(const QString& text, int ms);
    void showStatus(const QString& status, int hideAfterMs);
    void setLiveText(const QString& text);
    const QString& liveText() const { return liveText_; }
    const QString& status() const { return status_; }
    float targetLevel() const { return level_; }
    void stopTimers() { hideTimer_.stop(); }
    QTimer& hideTimer() { return hideTimer_; }

public slots:
    void pushLevel(float rms01);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void placeOverParent();

    QString liveText_;
    QString status_;
    float level_ = 0.0f;
    QTimer hideTimer_;
};

} // namespace veltrane
