// The voice dock's microphone level bars: the recent levels scrolling right to left with
// an idle wobble, bright while a turn is live and dim otherwise. Animates while shown.
#pragma once

#include "voice/VoiceLevelAnimation.h"

#include <QTimer>
#include <QWidget>

namespace veltrane {

class VoiceWaveformWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBars = 56;

    explicit VoiceWaveformWidget(QWidget* parent = nullptr);

    bool isActive() const { return active_; }
    const VoiceLevelAnimation& levels() const { return levels_; }
    const QTimer& animationTimer() const { return animationTimer_; }
    // One animation step, as the 33 ms timer runs it.
    void animationTick();

    QSize sizeHint() const override { return {360, 64}; }
    QSize minimumSizeHint() const override { return {120, 36}; }

public slots:
    void pushLevel(float rms01);
    // Chooses the palette; a visible widget whose timer is idle starts animating.
    void setActive(bool listening);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    VoiceLevelAnimation levels_{kBars};
    QTimer animationTimer_;
    bool active_ = false;
};

} // namespace veltrane
