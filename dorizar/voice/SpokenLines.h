// The fixed English lines the voice speaks: the variants of each phase of the trading
// day and the boot welcome table, and where the recorded clip of a key lives.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace veltrane {

// The variant lines of a spoken key (exact, case-sensitive match); empty for any other key.
QStringList spokenLinesFor(const QString& key);
// The phase keys in table order.
const QStringList& sessionPhaseKeys();

// The twelve boot welcome clips, as parallel lists of clip keys and lines.
const QStringList& bootWelcomeClipKeys();
const QStringList& bootGreetingLines();

// "voice/frag/<key>.mp3" in English, "voice/frag/<lang>_<key>.mp3" otherwise; empty for an
// empty key. Relative to the sound engine's audio folder.
QString voiceFragmentPath(const QString& key);

// The entry after `last` in the pool (wrapping), or the entry at `seed` modulo the pool's
// size when `last` is not in it; 0 for an empty pool.
int nextInRotation(const QList<int>& pool, int last, int seed);

} // namespace veltrane
