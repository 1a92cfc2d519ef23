// The fixed English lines the voice speaks: the variants of each phase of the trading
// day and the boot welcome table, and where the recorded clip of a key lives.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "voice/AssistantTime.h"

namespace veltrane {

// The variant lines of a spoken key (exact, case-sensitive match); empty for any other key.
QStringList spokenLinesFor(const QString& key);
// The phase keys in table order.
const QStringList& sessionPhaseKeys();
// Every variant of every phase key, key by key in table order (31 lines).
QStringList allSessionPhaseLines();

// The twelve boot welcome clips, as parallel lists of clip keys and lines.
const QStringList& bootWelcomeClipKeys();
const QStringList& bootGreetingLines();

// "voice/frag/<key>.mp3" in English, "voice/frag/<lang>_<key>.mp3" otherwise; empty for an
// empty key. Relative to the sound engine's audio folder.
QString voiceFragmentPath(const QString& key);
// The clip of boot welcome entry `index`; empty outside 0..11.
QString bootWelcomeClipPath(int index);

// The boot welcome's bucket of the trading day; the names are the words the start-up logs.
enum class WelcomePhase : int { GENERIC = 0, PRE = 1, RTH = 2, EVENING = 3, WEEKEND = 4, HOLIDAY = 5 };
QString welcomePhaseName(WelcomePhase phase);
// The weekend flag wins over the holiday flag; the phase is the equity schedule's.
WelcomePhase welcomePhaseBucket(SessionPhase phase, bool weekend, bool holiday);
// The bucket's own situational entries (6..10); none for the general, weekend and holiday buckets.
QList<int> welcomePhaseExtras(WelcomePhase bucket);
// The bucket's own entries first, then the general welcomes 0..3.
QList<int> bootWelcomeRotation(WelcomePhase bucket);
// The first start, weekend and holiday welcomes are picked directly, never rotated.
inline constexpr int kBootFirstRunWelcome = 4;
inline constexpr int kBootWeekendWelcome = 5;
inline constexpr int kBootHolidayWelcome = 11;

// The entry after `last` in the pool (wrapping), or the entry at `seed` modulo the pool's
// size when `last` is not in it; 0 for an empty pool.
int nextInRotation(const QList<int>& pool, int last, int seed);
// nextInRotation over 0..count-1; 0 when count < 1.
int nextInIndexRotation(int last, int count, int seed);
// The Julian day of today's local date: the first pick of a day is the same on every start.
int rotationSeedToday();

// Spoken when a practice drill is armed.
QString drillArmedLine();

} // namespace veltrane
