// The listening overlay: a frameless band above the main window while a command is
// spoken, with a pulsing dot, live level bars and the turn's status on top and the words
// heard below. It hides itself a moment after the result is shown.
#pragma once

#include "voice/VoiceLevelAnimation.h"

#include <QString>
#include <QTimer>
#include <QWidget>

namespace veltrane {

class VoiceHud : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBars = 46;

    explicit VoiceHud(QWidget* parent = nullptr);

    // Resets the turn and shows the overlay centred on the anchor (or the primary screen)
    // 60 % of the way down.
    void startListening(QWidget* anchor);
    // The result: "Heard" with the text, or "No speech" for a blank one (which a hidden
    // overlay ignores); hides after `holdMs`, at least 400 ms.
    void showTranscript(const QString& text, int holdMs);
    // A status of the turn ("Transcribing...", "Thinking..."), shown until `hideAfterMs`.
    void showStatus(const QString& status, int hideAfterMs);
    // Stops the animation and any pending hide.
    void stopTimers();
    // One animation step, as the 33 ms timer runs it.
    void animationTick();

    const QString& partialText() const { return partial_; }
    const QString& status() const { return status_; }
    const VoiceLevelAnimation& levels() const { return levels_; }
    int frameCounter() const { return frames_; }
    QTimer& hideTimer() { return hideTimer_; }
    const QTimer& animationTimer() const { return animationTimer_; }

public slots:
    void pushLevel(float rms01);
    void setPartial(const QString& text);
    void setStatus(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showRaised();

    VoiceLevelAnimation levels_{kBars};
    QTimer animationTimer_;
    QTimer hideTimer_;
    QString partial_;
    QString status_;
    int frames_ = 0;
};

} // namespace veltrane
