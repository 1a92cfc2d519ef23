/*
 * Holds the fixed lines for each session phase and the boot greetings, and decides which greeting
 * clip comes next. Phase lines are found by key in one table, and the greeting list borrows some
 * of them by variant index. Greetings are handled as plain indexes: a session phase becomes a
 * welcome bucket, the bucket gives a pool of indexes, nextInRotation picks one, and
 * bootWelcomeClipPath turns it into a file path. The clip keys, the greeting lines and the bucket
 * extras therefore have to keep the same numbering.
 */
#include "voice/SpokenLines.h"

#include "ui/Translate.h"

#include <QDate>

#include <algorithm>
#include <array>
#include <limits>

namespace veltrane {

namespace {

// Unused slots are null and belong at the end. spokenLinesFor skips nulls, so a gap in the middle
// would shift the index of every variant after it.
struct SpokenPhaseLines {
    const char* key;
    std::array<const char*, 3> variants;
};

// Variant order is fixed: callers pick variants by index.
constexpr SpokenPhaseLines kSpokenPhaseLines[] = {
    {"PRE",
     {"Pre-market's breathing. Cash opens soon.", "Early tape only. Thin liquidity, wide spreads.",
      "The overnight session is running. Get your levels set."}},
    {"RTH_AM",
     {"Good morning. The bridge is lit and the book is open.", "Morning. Systems are warm and the tape is live.",
      "Cash is open. Here we go."}},
    {"LUNCH",
     {"Lunch hour. The pit's gone quiet and liquidity's thinning.", "Midday lull. Size is stepping back.", nullptr}},
    {"LAST_HOUR", {"Last hour. This is where the day gets decided.", "Into the final hour. Watch the close.", nullptr}},
    {"POST",
     {"New York's closed. The session's logged.", "That's the bell. The day is done.",
      "Books are flat. Go review the film."}},
    {"SETTLEMENT", {"Settlement's in. That's the official mark.", nullptr, nullptr}},
    {"AFTER_HOURS", {"After hours now. Only the overnight tape runs.", nullptr, nullptr}},
    {"WEEKEND", {"Markets are closed for the weekend. Rest up.", nullptr, nullptr}},
    {"HOLIDAY",
     {"US cash markets are closed today. The walls are yesterday's, and the futures tape runs thin.", nullptr,
      nullptr}},
    {"GLOBEX_OPEN",
     {"Globex is back. The futures tape reopens and the overnight session starts here.",
      "Evening. The reopen is in and the first half hour sets the tone for the night.",
      "Futures are live again. Thin for now, and the range has not been drawn yet."}},
    {"GLOBEX_RANGE",
     {"The opening range is set. That is the night's first real level.",
      "Globex has drawn its range. Both edges are on the board now.", nullptr}},
    {"ASIA",
     {"Asia has the tape now. Most nights this is a range, and the edges are where it matters.",
      "Asia session. Quieter book, so it takes less to move the price.",
      "Overnight and running. Nothing here has to be traded, but the levels still form."}},
    {"LONDON",
     {"Good morning from London. Europe is at the duza and the volume steps up from here.",
      "London is open. This is where the overnight range usually gets tested.",
      "Morning. London has the tape, and the American session is still hours away."}},
    {"US_PRE",
     {"The US pre-market is open. Cash follows in a few hours.",
      "American pre-market only. Thin liquidity, wide spreads.",
      "US early tape. Europe has been trading for hours, so get your levels set."}},
};

// An absent variant reads as an empty line.
QString spokenVariant(const char* key, int index)
{
    // The index must not be negative; only the upper end is checked.
    const QStringList lines = spokenLinesFor(QString::fromLatin1(key));
    return index < lines.size() ? lines.at(index) : QString();
}

} // namespace

// Keys match exactly, case included, and an unknown key gives an empty list. The first entry with
// the key wins, so keys in the table must stay distinct.
QStringList spokenLinesFor(const QString& key)
{
    for (const SpokenPhaseLines& entry : kSpokenPhaseLines) {
        if (key != QLatin1String(entry.key))
            continue;
        QStringList lines;
        for (const char* variant : entry.variants) {
            if (variant)
                lines << QString::fromUtf8(variant);
        }
        return lines;
    }
    return {};
}

// Keeps the table's order, which allSessionPhaseLines follows in turn.
const QStringList& sessionPhaseKeys()
{
    static const QStringList keys = [] {
        QStringList list;
        for (const SpokenPhaseLines& entry : kSpokenPhaseLines)
            list << QString::fromLatin1(entry.key);
        return list;
    }();
    return keys;
}

QStringList allSessionPhaseLines()
{
    QStringList lines;
    for (const QString& key : sessionPhaseKeys())
        lines << spokenLinesFor(key);
    return lines;
}

// Position is meaning here: entry i is the clip for line i of bootGreetingLines, and
// welcomePhaseExtras refers to the entries by number. Inserting or moving a key means changing all
// three together.
const QStringList& bootWelcomeClipKeys()
{
    static const QStringList keys{
        QStringLiteral("boot_welcome_1"),  QStringLiteral("boot_welcome_2"),     QStringLiteral("boot_welcome_3"),
        QStringLiteral("boot_welcome_4"),  QStringLiteral("boot_first_run"),     QStringLiteral("brief_weekend_1"),
        QStringLiteral("brief_preopen_1"), QStringLiteral("brief_preopen_2"),    QStringLiteral("brief_preopen_3"),
        QStringLiteral("brief_open_3"),    QStringLiteral("brief_afterhours_1"), QStringLiteral("brief_holiday_1"),
    };
    return keys;
}

const QStringList& bootGreetingLines()
{
    // Twelve lines beside twelve clip keys: 0 to 3 are general, 4 is the first run, 5 the weekend,
    // 6 to 8 the pre-market, 9 the open, 10 after hours and 11 the holiday. The phase lines are
    // taken from the table, so an edit there also changes the greeting text, but not the recorded
    // clip.
    static const QStringList lines{
        QStringLiteral("Veltrane online. Welcome to the bridge."),
        QStringLiteral("All systems nominal. The ship is yours."),
        QStringLiteral("Back online. Picking up where we left off."),
        QStringLiteral("Reactor's warm. The book is open."),
        QString::fromUtf8("First boot. I'm Tavrin — I read the screen and call what I see."),
        spokenVariant("WEEKEND", 0),
        spokenVariant("PRE", 0),
        spokenVariant("PRE", 1),
        spokenVariant("PRE", 2),
        spokenVariant("RTH_AM", 2),
        spokenVariant("AFTER_HOURS", 0),
        spokenVariant("HOLIDAY", 0),
    };
    return lines;
}

// The language is asked on every call, so a path follows a change of language and should not be
// stored for long. The key "boot_welcome_1" gives voice/frag/boot_welcome_1.mp3 in English and
// voice/frag/de_boot_welcome_1.mp3 when the language is "de".
QString voiceFragmentPath(const QString& key)
{
    if (key.isEmpty())
        return {};
    const QString language = currentLanguage();
    const QString file = language == QLatin1String("en") ? key : language + QLatin1Char('_') + key;
    return QStringLiteral("voice/frag/%1.mp3").arg(file);
}

QString bootWelcomeClipPath(int index)
{
    // An index outside the list gives an empty path, so callers can test for that instead of
    // checking the range themselves.
    const QStringList& keys = bootWelcomeClipKeys();
    return index >= 0 && index < keys.size() ? voiceFragmentPath(keys.at(index)) : QString();
}

QString welcomePhaseName(WelcomePhase phase)
{
    switch (phase) {
    case WelcomePhase::PRE:
        return QStringLiteral("PRE");
    case WelcomePhase::RTH:
        return QStringLiteral("RTH");
    case WelcomePhase::EVENING:
        return QStringLiteral("EVENING");
    case WelcomePhase::WEEKEND:
        return QStringLiteral("WEEKEND");
    case WelcomePhase::HOLIDAY:
        return QStringLiteral("HOLIDAY");
    // Leaves the switch for the shared return below, which also catches a value outside the enum.
    // Without a default label, compilers can warn when a new phase is not handled.
    case WelcomePhase::GENERIC:
        break;
    }
    return QStringLiteral("GENERIC");
}

// The calendar outranks the clock: the weekend is tested first, then the holiday, and only an
// ordinary day looks at the session phase. A holiday that falls on a weekend is therefore WEEKEND.
WelcomePhase welcomePhaseBucket(SessionPhase phase, bool weekend, bool holiday)
{
    if (weekend)
        return WelcomePhase::WEEKEND;
    if (holiday)
        return WelcomePhase::HOLIDAY;
    switch (phase) {
    case SessionPre:
        return WelcomePhase::PRE;
    case SessionRth:
        return WelcomePhase::RTH;
    case SessionPost:
        return WelcomePhase::EVENING;
    case SessionClosed:
    case SessionGlobex:
        break;
    }
    return WelcomePhase::GENERIC;
}

// The numbers are positions in bootWelcomeClipKeys. Weekend, holiday and generic buckets have no
// extras and rotate through the four general greetings alone.
QList<int> welcomePhaseExtras(WelcomePhase bucket)
{
    if (bucket == WelcomePhase::PRE)
        return {6, 7, 8};
    if (bucket == WelcomePhase::RTH)
        return {9};
    if (bucket == WelcomePhase::EVENING)
        return {10};
    return {};
}

// Extras come first, so PRE gives 6, 7, 8, 0, 1, 2, 3 and plays its own clips before the general
// ones when the rotation wraps.
QList<int> bootWelcomeRotation(WelcomePhase bucket)
{
    return welcomePhaseExtras(bucket) + QList<int>{0, 1, 2, 3};
}

// Returns the entry after the last one played and wraps at the end: in the PRE pool, 8 is followed
// by 0 and 3 by 6. Values must be distinct, because indexOf finds the first copy and a repeated
// value would trap the rotation in a loop. An empty pool gives 0, which looks like a normal entry,
// so callers have to rule that out.
int nextInRotation(const QList<int>& pool, int last, int seed)
{
    const int n = static_cast<int>(pool.size());
    if (n == 0)
        return 0;
    // A last value from another pool is not found, for example after the phase has changed; the
    // seed then picks the starting point.
    if (const qsizetype at = pool.indexOf(last); at >= 0)
        return pool.at((at + 1) % n);
    int r = seed % n;
    // The remainder takes the sign of the seed in C++. With seven entries, a seed of -1 gives -1
    // and is moved to 6, the last place.
    if (r < 0)
        r += n;
    return pool.at(r);
}

// Runs over 0 to count minus one; a count of zero or less leaves the pool empty and returns 0.
int nextInIndexRotation(int last, int count, int seed)
{
    QList<int> pool;
    for (int i = 0; i < count; ++i)
        pool << i;
    return nextInRotation(pool, last, seed);
}

// The Julian day grows by one with each local date, so a seeded start moves one place a day and
// stays the same within a day. The clamp keeps the narrowing from 64 bits to int well defined.
int rotationSeedToday()
{
    const qint64 julian = QDate::currentDate().toJulianDay();
    return static_cast<int>(std::clamp<qint64>(julian, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

QString drillArmedLine()
{
    return QStringLiteral("Drill armed. Simulated session.");
}

} // namespace veltrane
