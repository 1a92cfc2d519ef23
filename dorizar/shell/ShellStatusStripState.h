#pragma once

// What the shell keeps for its status strip: the chips and buttons it repaints, the
// session clock and the marks it last saw, the tape test's burst, the sign-in gate, the
// marquee's widgets and the feed's liveness. Held by the main window; read by its strip,
// liveness, audio toggle and marquee sources.

#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>

class QFrame;
class QLabel;
class QPushButton;
class QTimer;
class QWidget;

namespace veltrane {

class IndexMarqueeWidget;
class MnemonicBar;
class StatusStripRoom;

struct ShellStatusStripState {
    // The strip's chips and captions, children of the window; null before the strip is
    // built and after a widget is gone, so every writer checks first.
    QPointer<QFrame> feedChip;
    QPointer<QLabel> feedCaptionLabel;
    QPointer<QFrame> optChip;
    QPointer<QFrame> routeChip;
    QPointer<QFrame> engineChip;
    QPointer<QLabel> engineCaptionLabel;
    QPointer<QPushButton> uiSoundButton;
    // Which readings give way whole when the strip is narrower than they are.
    QPointer<StatusStripRoom> room;
    // The states the tape and squawk buttons were last painted in; -1 so the first refresh paints.
    int lastTapeAudioState = -1;
    int lastSquawkState = -1;
    // The tape test's burst through the ticker.
    QPointer<QTimer> tapeTestTimer;
    int tapeTestStep = 0;
    bool tapeTestEnabledTicker = false;
    QTimer* sessionClockTimer = nullptr;
    // The sign-in gate the start-up wiring makes; shown while signed out, hidden (and back
    // to idle) once a token is there.
    QPointer<QWidget> loginGate;
    // Tests stand in for the platform's tray answer; unset, Qt's is used.
    std::function<bool()> systemTrayProbe;
    QPointer<MnemonicBar> mnemonicBar;
    QPointer<IndexMarqueeWidget> indexMarquee;
    // The sub-phase and New York minute the last clock tick saw: empty and -1 before the
    // first, which therefore never sounds or speaks.
    QString sessionLastSubPhase;
    int sessionLastMinute = -1;
    // Set by the stream's first live report; never cleared during the run.
    bool feedHasFlowed = false;
    // When the last "Feed idle" notice was due, ms since the epoch; 0 while none was.
    int64_t lastFeedIdleNoticeMs = 0;
    // Coalesced events per second, moved 5% of the way on every drain.
    double smoothedFeedRate = 0.0;
    // The liveness clock in ms since the epoch; unset means the system clock.
    std::function<int64_t()> livenessClock;
};

} // namespace veltrane
