// The voice dock's microphone level bars: the latest levels as a row of bars, drawn only
// while a turn is live.
#pragma once

#include <QWidget>

#include <deque>

namespace veltrane {

class VoiceWaveformWidget : public QWidget {
    Q_OBJECT
public:
    explicit VoiceWaveformWidget(QWidget* parent = nullptr);

    void setActive(bool active);
    bool isActive() const { return active_; }
    // Levels kept, newest last; a non-finite level counts as silence.
    const std::deque<float>& levels() const { return levels_; }
    static constexpr int kBars = 48;

public slots:
    void pushLevel(float rms01);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::deque<float> levels_;
    bool active_ = false;
};

} // namespace veltrane
