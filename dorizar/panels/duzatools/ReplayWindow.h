// "Replay": a transport bar over a fixed demo session (6 h 30 min from 14:30 UTC of the
// previous day) with its own clock. It loads no data and drives nothing else.
#pragma once

#include <QDateTime>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;

namespace veltrane {

class EngineHandle;

class ReplayWindow : public QWidget {
    Q_OBJECT
public:
    enum class TransportState { Stopped = 0, Playing = 1, Paused = 2 };
    static constexpr int kTickMs = 100;
    static constexpr qint64 kSessionSeconds = 23400;

    explicit ReplayWindow(EngineHandle* engine = nullptr, QWidget* parent = nullptr);

    // 14:30 UTC of the UTC day before `nowLocal`'s previous calendar day turned to UTC,
    // keeping the current millisecond.
    static QDateTime demoSessionStart(const QDateTime& nowLocal = QDateTime::currentDateTime());

    EngineHandle* engine() const { return engine_; }
    TransportState state() const { return state_; }
    double speed() const { return speed_; }
    int progress() const { return progress_; }
    const QDateTime& sessionStart() const { return start_; }
    const QDateTime& sessionEnd() const { return end_; }
    const QDateTime& cursor() const { return cursor_; }

    QLabel* rangeLabel() const { return rangeLabel_; }
    QLabel* statusLabel() const { return statusLabel_; }
    QLabel* cursorLabel() const { return cursorLabel_; }
    QLabel* percentLabel() const { return percentLabel_; }
    QPushButton* playButton() const { return play_; }
    QPushButton* pauseButton() const { return pause_; }
    QPushButton* stopButton() const { return stop_; }
    QComboBox* speedBox() const { return speedBox_; }
    QSlider* scrubber() const { return scrubber_; }

    // Rewrites the range label, then the status; the shell calls it when the display zone changes.
    void updateRangeLabel();
    void refreshStatus();

public slots:
    void onPlay();
    void onPause();
    void onStop();
    void onJumpStart();
    void onJumpEnd();
    void onStepBackward();
    void onStepForward();
    void onSpeedChanged(int index);
    void onScrubberChanged(int position);
    void tick();

private:
    void buildUi();
    void setState(TransportState state);
    void pauseIfPlaying();
    qint64 spanMs() const;
    double fraction() const;
    void syncScrubber();
    void moveCursorBy(qint64 ms);

    EngineHandle* engine_;
    TransportState state_ = TransportState::Stopped;
    double speed_ = 1.0;
    int progress_ = 0;
    QDateTime start_;
    QDateTime end_;
    QDateTime cursor_;
    QLabel* rangeLabel_ = nullptr;
    QPushButton* play_ = nullptr;
    QPushButton* pause_ = nullptr;
    QPushButton* stop_ = nullptr;
    QComboBox* speedBox_ = nullptr;
    QSlider* scrubber_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QLabel* cursorLabel_ = nullptr;
    QLabel* percentLabel_ = nullptr;
    QTimer* clock_ = nullptr;
};

} // namespace veltrane
