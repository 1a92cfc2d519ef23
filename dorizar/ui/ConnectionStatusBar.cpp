/*
 * Shows one coloured dot and label per connection and plays a sound when a connection comes up or
 * drops. setStatus turns the state text into a tone, compares it with the pill's previous tone and
 * decides on log line and cue before repainting the dot. Cues are muted during a grace period
 * after startup, whose clock and marks are shared by every bar in the process.
 */
#include "ui/ConnectionStatusBar.h"

#include "services/Logger.h"
#include "ui/InterfaceCue.h"

#include <QElapsedTimer>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>
#include <initializer_list>
#include <optional>

namespace veltrane {

namespace {

// Tones start at 1 because setStatus reads 0 as a pill that has had no status yet.
constexpr int kPillToneUp = 1;
constexpr int kPillToneConnecting = 2;
constexpr int kPillToneDown = 3;

constexpr auto kPillDotStyle = "QFrame{background:%1;border:none;}";

// Process-wide, GUI thread only: the clock and the two marks the cue grace counts from.
struct PillCueGrace {
    // When empty, pillClockNowMs uses its own steady timer.
    ConnectionStatusBar::Clock clock;
    // Optional because 0 is a valid time: the steady timer can read 0 at the first status.
    std::optional<int64_t> firstStatusAtMs;
    std::optional<int64_t> settledAtMs;
};

PillCueGrace& pillCueGrace()
{
    static PillCueGrace grace;
    return grace;
}

int64_t pillClockNowMs()
{
    PillCueGrace& grace = pillCueGrace();
    if (grace.clock)
        return grace.clock();
    static QElapsedTimer steady;
    if (!steady.isValid())
        steady.start();
    return steady.elapsed();
}

bool insidePillCueGrace()
{
    const PillCueGrace& grace = pillCueGrace();
    const int64_t now = pillClockNowMs();
    // Once startup has settled, only that mark counts, even if the first-status window is still
    // open. A change exactly at the limit is already outside the grace.
    if (grace.settledAtMs)
        return now - *grace.settledAtMs < ConnectionStatusBar::kSettledGraceMs;
    return grace.firstStatusAtMs && now - *grace.firstStatusAtMs < ConnectionStatusBar::kFirstStatusGraceMs;
}

QString pillToneColour(int tone)
{
    switch (tone) {
    case kPillToneUp:
        return QStringLiteral("#22c55e");
    case kPillToneConnecting:
        return QStringLiteral("#f59e0b");
    default:
        return QStringLiteral("#ef4444");
    }
}

// Matches substrings with exact case, so the caller lowers the text first.
bool containsAnyWord(const QString& text, std::initializer_list<const char*> words)
{
    return std::any_of(words.begin(), words.end(),
                       [&](const char* word) { return text.contains(QLatin1String(word)); });
}

} // namespace

// The order of the tests matters: "disconnected" contains "connected", which in turn contains
// "connect", so the longer match must come first. "Connecting" misses the first two groups and
// gives the connecting tone; unknown or empty text counts as down.
int connectionTone(const QString& state)
{
    const QString lower = state.toLower();
    if (containsAnyWord(lower, {"offline", "disconnect", "error"}))
        return kPillToneDown;
    if (containsAnyWord(lower, {"live", "connected"}))
        return kPillToneUp;
    if (containsAnyWord(lower, {"connect", "listen"}))
        return kPillToneConnecting;
    return kPillToneDown;
}

ConnectionStatusBar::ConnectionStatusBar(QWidget* parent) : QWidget(parent), row_(new QHBoxLayout(this))
{
    row_->setContentsMargins(0, 0, 6, 0);
    row_->setSpacing(4);
}

void ConnectionStatusBar::markStartupSettled()
{
    PillCueGrace& grace = pillCueGrace();
    // Later calls change nothing, so the grace cannot be extended by settling twice.
    if (grace.settledAtMs)
        return;
    const int64_t now = pillClockNowMs();
    grace.settledAtMs = now;
    logFormat(LogLevel::Info, "feed-cue: startup settled {}ms after first LED paint — grace tail {}ms armed",
              grace.firstStatusAtMs ? now - *grace.firstStatusAtMs : int64_t(-1), kSettledGraceMs);
}

void ConnectionStatusBar::setClock(Clock clock)
{
    PillCueGrace& grace = pillCueGrace();
    grace.clock = std::move(clock);
    // Times from the old clock mean nothing on the new one, so both marks start afresh.
    grace.firstStatusAtMs.reset();
    grace.settledAtMs.reset();
}

// Creates the pill on first use, in order of first status. The label text is fixed then; a
// different label passed later reaches only the tooltip.
ConnectionStatusBar::Pill& ConnectionStatusBar::pillFor(const QString& key, const QString& label)
{
    const auto found = pills_.find(key);
    if (found != pills_.end())
        return *found;
    Pill pill;
    pill.dot = new QFrame(this);
    pill.dot->setFixedSize(8, 8);
    pill.label = new QLabel(label.toUpper(), this);
    pill.label->setContentsMargins(3, 0, 8, 0);
    row_->addWidget(pill.dot);
    row_->addWidget(pill.label);
    return *pills_.insert(key, pill);
}

void ConnectionStatusBar::setStatus(const QString& key, const QString& label, const QString& state)
{
    PillCueGrace& grace = pillCueGrace();
    // Set before the grace test below, so the very first status already falls inside the grace.
    if (!grace.firstStatusAtMs)
        grace.firstStatusAtMs = pillClockNowMs();
    Pill& pill = pillFor(key, label);
    const int tone = connectionTone(state);
    const int previous = pill.tone;
    // A first status is not a change, so a pill that starts out live stays silent.
    const bool changed = previous != 0 && tone != previous;
    const bool inGrace = insidePillCueGrace();
    if (changed && (tone == kPillToneUp || (tone == kPillToneDown && previous == kPillToneUp))) {
        const char* what = tone == kPillToneUp ? (pill.wasDown ? "reconnected" : "connected") : "DISCONNECTED";
        logFormat(LogLevel::Info, "feed-cue: {} {} (grace={})", key.toStdString(), what,
                  inGrace ? "muted" : "off, cue rings");
    }
    if (changed && !inGrace) {
        if (tone == kPillToneUp) {
            // Any change to up rings, also from connecting.
            playInterfaceCue(QLatin1String(pill.wasDown ? kCueReconnect : kCueConnect));
        } else if (tone == kPillToneDown && previous == kPillToneUp) {
            // Only a drop straight from up rings, so failed attempts that go from connecting to
            // down are silent. wasDown is set only here, so live, error, live after the grace
            // rings disconnect and then reconnect.
            playInterfaceCue(QLatin1String(kCueDisconnect));
            pill.wasDown = true;
        }
    }
    pill.tone = tone;
    pill.dot->setStyleSheet(QString::fromLatin1(kPillDotStyle).arg(pillToneColour(tone)));
    const QString tip = QStringLiteral("%1 — %2").arg(label, state);
    pill.dot->setToolTip(tip);
    pill.label->setToolTip(tip);
}

int ConnectionStatusBar::tone(const QString& key) const
{
    // value() returns a default-built Pill for an unknown key, so asking does not create one.
    return pills_.value(key).tone;
}

} // namespace veltrane
