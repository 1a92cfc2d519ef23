/*
 * Moves a time cursor through a session and mirrors it in a slider and status labels. The buttons,
 * the slider and a 100 ms timer lead to slots that change cursor_, state_ or progress_ and then
 * call refreshStatus(), which only reads those members and so comes last. setState() keeps the
 * enabled buttons in step with state_, and syncScrubber() derives progress_ and the slider from
 * cursor_. The timer keeps running in each state; tick() returns at once unless the state is
 * Playing.
 */
#include "panels/duzatools/ReplayWindow.h"

#include "settings/DisplayZone.h"
#include "ui/Translate.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace veltrane {

namespace {

constexpr qint64 kTradingDayStartSeconds = 52200;  // 14:30 UTC

QPushButton* smallButton(const QString& text, const char* tooltip, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setToolTip(translate(QString::fromUtf8(tooltip)));
    button->setFixedWidth(36);
    return button;
}

} // namespace

// Members initialise in declaration order, start_ before end_ and cursor_, which this list relies
// on. A start of 14:30 UTC plus 23400 s gives an end of 21:00 UTC. buildUi() must run before
// setState() and updateRangeLabel(), since both use widgets it creates.
ReplayWindow::ReplayWindow(EngineHandle* engine, QWidget* parent)
    : QWidget(parent), engine_(engine), start_(demoSessionStart()), end_(start_.addSecs(kSessionSeconds)),
      cursor_(start_)
{
    setWindowTitle(QStringLiteral("Replay"));
    setMinimumSize(420, 160);
    buildUi();
    clock_ = new QTimer(this);
    clock_->setInterval(kTickMs);
    connect(clock_, &QTimer::timeout, this, &ReplayWindow::tick);
    clock_->start();
    setState(TransportState::Stopped);
    updateRangeLabel();
}

// Steps back a day in the caller's zone, converts to UTC, drops the whole seconds since UTC
// midnight and adds the session offset. 10 March 09:20:05.250 UTC becomes 9 March, 33605 s into
// the day, and then 9 March 14:30:00.250.
QDateTime ReplayWindow::demoSessionStart(const QDateTime& nowLocal)
{
    const QDateTime utc = nowLocal.addDays(-1).toUTC();
    const qint64 secondsIntoDay = utc.time().msecsSinceStartOfDay() / 1000;
    return utc.addSecs(-secondsIntoDay + kTradingDayStartSeconds);
}

void ReplayWindow::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    rangeLabel_ = new QLabel(this);
    rangeLabel_->setStyleSheet(QStringLiteral("QLabel { color:#c0c0c6; font-weight:bold; }"));
    layout->addWidget(rangeLabel_);

    auto* transport = new QHBoxLayout;
    transport->setSpacing(4);
    auto* jumpStart = smallButton(QStringLiteral("⏮"), "Jump to session start", this);
    auto* stepBack = smallButton(QStringLiteral("◀"), "Step back 1% (pauses)", this);
    play_ = new QPushButton(QStringLiteral("▶ Play"), this);
    pause_ = new QPushButton(QStringLiteral("⏸ Pause"), this);
    stop_ = new QPushButton(QStringLiteral("■ Stop"), this);
    auto* stepForward = smallButton(QStringLiteral("▶"), "Step forward 1% (pauses)", this);
    auto* jumpEnd = smallButton(QStringLiteral("⏭"), "Jump to session end", this);
    speedBox_ = new QComboBox(this);
    for (const double speed : {0.25, 0.5, 1.0, 2.0, 4.0, 8.0, 16.0})
        speedBox_->addItem(QStringLiteral("%1x").arg(speed), speed);
    // Index 2 is 1x and matches the initial speed_. It is set before the connections below, so
    // onSpeedChanged() does not run during construction.
    speedBox_->setCurrentIndex(2);
    transport->addWidget(jumpStart);
    transport->addWidget(stepBack);
    transport->addSpacing(6);
    transport->addWidget(play_);
    transport->addWidget(pause_);
    transport->addWidget(stop_);
    transport->addSpacing(6);
    transport->addWidget(stepForward);
    transport->addWidget(jumpEnd);
    transport->addSpacing(12);
    transport->addWidget(new QLabel(QStringLiteral("Speed:"), this));
    transport->addWidget(speedBox_);
    transport->addStretch(1);
    layout->addLayout(transport);

    scrubber_ = new QSlider(Qt::Horizontal, this);
    scrubber_->setRange(0, 1000);
    scrubber_->setValue(0);
    scrubber_->setTickPosition(QSlider::TicksBelow);
    scrubber_->setTickInterval(100);
    layout->addWidget(scrubber_);

    auto* statusRow = new QHBoxLayout;
    statusLabel_ = new QLabel(this);
    statusLabel_->setStyleSheet(QStringLiteral("QLabel { color:#90909a; }"));
    cursorLabel_ = new QLabel(this);
    percentLabel_ = new QLabel(this);
    statusRow->addWidget(statusLabel_);
    statusRow->addStretch(1);
    statusRow->addWidget(cursorLabel_);
    statusRow->addSpacing(12);
    statusRow->addWidget(percentLabel_);
    layout->addLayout(statusRow);
    layout->addStretch(1);

    connect(play_, &QPushButton::clicked, this, &ReplayWindow::onPlay);
    connect(pause_, &QPushButton::clicked, this, &ReplayWindow::onPause);
    connect(stop_, &QPushButton::clicked, this, &ReplayWindow::onStop);
    connect(jumpStart, &QPushButton::clicked, this, &ReplayWindow::onJumpStart);
    connect(jumpEnd, &QPushButton::clicked, this, &ReplayWindow::onJumpEnd);
    connect(stepBack, &QPushButton::clicked, this, &ReplayWindow::onStepBackward);
    connect(stepForward, &QPushButton::clicked, this, &ReplayWindow::onStepForward);
    connect(speedBox_, &QComboBox::currentIndexChanged, this, &ReplayWindow::onSpeedChanged);
    connect(scrubber_, &QSlider::sliderMoved, this, &ReplayWindow::onScrubberChanged);
}

qint64 ReplayWindow::spanMs() const
{
    return start_.msecsTo(end_);
}

double ReplayWindow::fraction() const
{
    const qint64 span = spanMs();
    return span > 0 ? double(start_.msecsTo(cursor_)) / double(span) : 0.0;
}

void ReplayWindow::setState(TransportState state)
{
    state_ = state;
    play_->setEnabled(state != TransportState::Playing);
    pause_->setEnabled(state == TransportState::Playing);
    stop_->setEnabled(state != TransportState::Stopped);
}

void ReplayWindow::pauseIfPlaying()
{
    if (state_ == TransportState::Playing)
        setState(TransportState::Paused);
}

// Both figures are cut, not rounded: one hour in is 3600 / 23400 = 0.1538, so progress_ becomes 15
// and the slider 153.
void ReplayWindow::syncScrubber()
{
    const double f = fraction();
    progress_ = int(f * 100);
    // setValue() can emit sliderMoved while the user holds the handle down. Unblocked, that would
    // re-enter onScrubberChanged() and snap cursor_ to a whole slider step.
    const QSignalBlocker blocker(scrubber_);
    scrubber_->setValue(int(f * 1000));
}

// The clamp lets the step slots pass a full step near either end. One step is 23,400,000 / 100 =
// 234,000 ms, or 3 min 54 s.
void ReplayWindow::moveCursorBy(qint64 ms)
{
    cursor_ = std::clamp(cursor_.addMSecs(ms), start_, end_);
}

void ReplayWindow::onPlay()
{
    setState(TransportState::Playing);
    refreshStatus();
}

void ReplayWindow::onPause()
{
    setState(TransportState::Paused);
    refreshStatus();
}

void ReplayWindow::onStop()
{
    setState(TransportState::Stopped);
    cursor_ = start_;
    syncScrubber();
    refreshStatus();
}

// Unlike onStop(), this turns only Playing into Paused and keeps the other two states.
void ReplayWindow::onJumpStart()
{
    cursor_ = start_;
    syncScrubber();
    pauseIfPlaying();
    refreshStatus();
}

// Ends in the same condition as a session played to its end in tick(): cursor on end_, progress
// 100, slider at 1000, Stopped.
void ReplayWindow::onJumpEnd()
{
    cursor_ = end_;
    progress_ = 100;
    {
        const QSignalBlocker blocker(scrubber_);
        scrubber_->setValue(1000);
    }
    setState(TransportState::Stopped);
    refreshStatus();
}

void ReplayWindow::onStepBackward()
{
    moveCursorBy(-spanMs() / 100);
    syncScrubber();
    pauseIfPlaying();
    refreshStatus();
}

// A step during playback pauses it, so the clock does not carry the cursor on. A stopped bar stays
// Stopped although its cursor has left the start.
void ReplayWindow::onStepForward()
{
    moveCursorBy(spanMs() / 100);
    syncScrubber();
    pauseIfPlaying();
    refreshStatus();
}

void ReplayWindow::onSpeedChanged(int index)
{
    speed_ = speedBox_->itemData(index).toDouble();
}

// Maps 0..1000 linearly onto the session: 500 adds 11,700,000 ms (3 h 15 min) to the start and
// sets progress_ to 50. state_ is untouched, so playback goes on from the new place.
void ReplayWindow::onScrubberChanged(int position)
{
    cursor_ = start_.addMSecs(qint64(double(spanMs()) * position / 1000.0));
    progress_ = int(position / 1000.0 * 100);
    refreshStatus();
}

void ReplayWindow::tick()
{
    if (state_ != TransportState::Playing)
        return;
    // Advances by the nominal tick, not by measured time: 1600 ms of session at 16x, 25 ms at
    // 0.25x.
    cursor_ = cursor_.addMSecs(qint64(speed_ * kTickMs));
    // Pins an overshooting cursor to end_ before syncScrubber() reads it, so the fraction is then
    // exactly 1.0.
    if (cursor_ >= end_) {
        cursor_ = end_;
        setState(TransportState::Stopped);
    }
    syncScrubber();
    refreshStatus();
}

void ReplayWindow::updateRangeLabel()
{
    rangeLabel_->setText(translate(QStringLiteral("Demo Session — ES — %1 to %2"))
                             .arg(toDisplayTime(start_).toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                                  toDisplayTime(end_).toString(QStringLiteral("HH:mm"))));
    if (statusLabel_)
        refreshStatus();
}

void ReplayWindow::refreshStatus()
{
    switch (state_) {
    case TransportState::Playing: statusLabel_->setText(translate(QStringLiteral("▶ Playing"))); break;
    case TransportState::Paused: statusLabel_->setText(translate(QStringLiteral("❚❚ Paused"))); break;
    case TransportState::Stopped: statusLabel_->setText(translate(QStringLiteral("■ Stopped"))); break;
    }
    cursorLabel_->setText(toDisplayTime(cursor_).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    percentLabel_->setText(QStringLiteral("%1%").arg(progress_));
}

} // namespace veltrane
