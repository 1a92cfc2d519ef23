// Which sentences are journal dictations and what their note is, which trade a note is
// filed on, and how the words join the note already there.
#include "voice/DictationIntents.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(DictationIntentsTest, ARequestGivesItsNoteAndEverythingElseIsNoDictation)
{
    struct Case {
        const char* sentence;
        bool dictation;
        const char* note;
    };
    const Case cases[] = {
        {"Hey Tavrin, add this trade to my journal. Entry at 5012, the put wall held.", true,
         "Entry at 5012, the put wall held."},
        {"add to my journal: faded the open into the call wall", true, "faded the open into the call wall"},
        {"Journal note - I chased it, size too big", true, "I chased it, size too big"},
        {"Why I took the trade: the flip held twice", true, "Why I took the trade: the flip held twice"},
        {"tavrin why i am taking this trade", true, "why i am taking this trade"},
        {"log this trade in my journal", true, ""},
        {"write it down in the journal. stopped out twice", true, "stopped out twice"},
        {"add a note to my last trade, open the chart was a mistake", true, "open the chart was a mistake"},
        {"OK Tavrin! make a journal note for this trade: patience paid", true, "patience paid"},
        {"  ADD TO MY JOURNAL  ", true, ""},
        {"open the journal", false, ""},
        {"what's in my journal today", false, ""},
        {"where is the call wall on ES", false, ""},
        {"hey tavrin, open the chart", false, ""},
        {"add to my journals", false, ""},
        {"why I took profits early", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        // The marker shows that the output is written only on a match: a refused sentence must
        // leave it as it was, and a bare request must overwrite it with an empty string.
        QString note = QStringLiteral("untouched");
        EXPECT_EQ(parseDictationIntent(QString::fromUtf8(c.sentence), &note), c.dictation) << c.sentence;
        EXPECT_EQ(note, c.dictation ? QString::fromUtf8(c.note) : QStringLiteral("untouched")) << c.sentence;
    }
    EXPECT_TRUE(parseDictationIntent(QStringLiteral("journal entry"))) << "the note may be left out";
}

// What the dictation reads of a journal trade.
struct DictationTrade {
    QString account;
    int64_t openMs = 0;
    // Zero means the trade is still open.
    int64_t closeMs = 0;
};

DictationTrade dictationTrade(const char* account, int64_t openMs, int64_t closeMs)
{
    return DictationTrade{QString::fromLatin1(account), openMs, closeMs};
}

TEST(DictationIntentsTest, TheNoteGoesOnTheOpenTradeElseTheLastOneClosedToday)
{
    // Stands for the start of the day in milliseconds; small round numbers keep the offsets in the
    // cases readable.
    constexpr int64_t kStart = 1'000'000;
    struct Case {
        const char* name;
        QList<DictationTrade> trades;
        int chosen;
    };
    // The expected value is an index into the list, or -1 for no match. Open trades come first, by
    // latest openMs and without a day limit. Otherwise the latest closeMs wins among trades opened
    // at or after the day start: one opened at kStart counts, one opened at kStart - 1 does not,
    // even if it closed later. Account names are trimmed and compared without case, and "replay"
    // may stand anywhere in them.
    const Case cases[] = {
        {"an open trade beats later closed ones",
         {dictationTrade("PAPER", kStart + 10, 0), dictationTrade("PAPER", kStart + 20, kStart + 30),
          dictationTrade("PAPER", kStart + 40, kStart + 50)},
         0},
        {"of two open trades the one opened last",
         {dictationTrade("IBKR", kStart + 10, 0), dictationTrade("IBKR", kStart + 5, 0),
          dictationTrade("IBKR", kStart + 30, 0)},
         2},
        {"an open trade from yesterday still counts", {dictationTrade("PAPER", kStart - 500000, 0)}, 0},
        {"no open trade: the one closed last",
         {dictationTrade("PAPER", kStart + 10, kStart + 90), dictationTrade("PAPER", kStart + 20, kStart + 40)},
         0},
        {"a trade opened before the day start does not count",
         {dictationTrade("PAPER", kStart - 1, kStart + 90), dictationTrade("PAPER", kStart, kStart + 10)},
         1},
        {"drills, simulated and unnamed accounts never count",
         {dictationTrade("Replay-1", kStart + 10, 0), dictationTrade(" sim ", kStart + 10, 0),
          dictationTrade("  ", kStart + 10, 0), dictationTrade("MY-REPLAY", kStart + 20, kStart + 30)},
         -1},
        {"nothing since the day start", {dictationTrade("PAPER", kStart - 100, kStart - 10)}, -1},
        {"no trades", {}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lastTradeForDictation(c.trades, kStart), c.chosen) << c.name;
}

TEST(DictationIntentsTest, WordsJoinTheNoteAfterABlankLine)
{
    struct Case {
        const char* oldNote;
        const char* words;
        const char* joined;
    };
    // Both sides are trimmed before joining, and the blank line appears only when both have text.
    // Blank words return the old note untouched, with its outer spaces, so an empty dictation
    // changes nothing.
    const Case cases[] = {
        {"A+ setup", "  held the flip ", "A+ setup\n\nheld the flip"},
        {"  A+ setup \n", "held", "A+ setup\n\nheld"},
        {"", " held the flip ", "held the flip"},
        {"   ", "held", "held"},
        {" kept as it was ", "   ", " kept as it was "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(appendDictationNote(QString::fromUtf8(c.oldNote), QString::fromUtf8(c.words)),
                  QString::fromUtf8(c.joined))
            << c.oldNote << " + " << c.words;
}

} // namespace
} // namespace veltrane
