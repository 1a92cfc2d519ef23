#include "ui/TradeGlossary.h"

#include "ui/PhraseTables.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

#include <string>

namespace veltrane {
namespace {

constexpr const char* kGlossaryCodes[] = {"es", "zh", "ko", "de", "fr", "ja", "pt", "it", "ar"};

QString glossaryText(const char* text)
{
    return QString::fromUtf8(text);
}

std::string describedMisses(const QList<GlossaryMiss>& misses)
{
    std::string text;
    for (const GlossaryMiss& miss : misses)
        text += "  [" + miss.term.toStdString() + "] " + miss.english.left(90).toStdString() + " => " +
                miss.translation.left(90).toStdString() + "\n";
    return text;
}

// Every term has a word and valid patterns in each of the nine languages.
TEST(TradeGlossaryTest, EveryTermHasAWordInEveryLanguage)
{
    ASSERT_GE(tradeGlossary().size(), 21u);
    for (const GlossaryTerm& term : tradeGlossary()) {
        SCOPED_TRACE(term.term);
        EXPECT_TRUE(QRegularExpression(glossaryText(term.english)).isValid());
        QSet<QString> codes;
        for (const GlossaryWord& word : term.words) {
            codes.insert(glossaryText(word.code));
            EXPECT_FALSE(glossaryText(word.word).isEmpty());
            EXPECT_TRUE(QRegularExpression(glossaryText(word.forms)).isValid()) << word.code;
        }
        EXPECT_EQ(codes.size(), 9);
        for (const char* code : kGlossaryCodes)
            EXPECT_TRUE(codes.contains(glossaryText(code))) << code;
    }
}

// A row holding a term of the trade says it with the glossary's word, in every language.
TEST(TradeGlossaryTest, EveryRowHoldingATermUsesTheGlossaryWord)
{
    for (const char* code : kGlossaryCodes) {
        const PhraseTable* table = phraseTable(glossaryText(code));
        ASSERT_NE(table, nullptr) << code;
        const QList<GlossaryMiss> misses = glossaryMisses(*table, glossaryText(code));
        EXPECT_TRUE(misses.isEmpty()) << code << ": " << misses.size() << " rows say a term otherwise\n"
                                      << describedMisses(misses);
    }
}

// The faults a trader met first: the opening price read as the verb, paper trading as paper,
// call and put as buy and sell, a scratch as discarded, the size readout as switched on.
TEST(TradeGlossaryTest, AWrongWordForATermIsNamedAndAnotherSenseIsLeftAlone)
{
    struct Case {
        const char* code;
        const char* english;
        const char* translation;
        const char* term;  // empty: the row must pass
    };
    const Case cases[] = {
        {"de", "Open: %1", "Öffnen: %1", "open"},
        {"de", "Open: %1", "Eröffnung: %1", ""},
        {"es", "PAPER", "PAPEL", "paper trading"},
        {"es", "PAPER", "SIMULADO", ""},
        {"ar", "call", "شراء", "call"},
        {"ar", "put", "بيع", "put"},
        {"ar", "put", "خيار بيع", ""},
        {"ar", "Bracket", "أمر مرفَق", ""},  // vowel marks aside
        {"fr", "Scratched that one.", "Celui-là, je l'ai effacé.", "scratch"},
        {"zh", "Size is on.", "数量已开启。", ""},  // says the word; the sense is read by people
        {"ja", "Size is on.", "オン。", "size"},
        {"ko", "Reset above the last price", "최종가 위에서 초기화", "last"},
        {"it", "WORKING ORDERS", "ORDINI IN ESSERE", "working order"},
        {"fr", "Gamma &Ladder", "&Échelle gamma", ""},  // an accelerator before the word
        // Other senses of the same English words.
        {"de", "Open", "Öffnen", ""},
        {"de", "Close", "Schließen", ""},
        {"es", "Ask the Ship", "Preguntar a la nave", ""},
        {"fr", "Click to talk: click once, speak a command, click again to stop.", "Cliquez pour parler.", ""},
        {"zh", "Area Fill", "区域填充", ""},
        {"ar", "%1 calls", "%1 تنبيهات صوتية", ""},
        {"ko", "Text size:", "글자 크기:", ""},
        {"pt", "Commercial &Paper Outstanding", "&Commercial paper em circulação", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + ": " + c.english + " => " + c.translation);
        const PhraseTable table{{glossaryText(c.english), glossaryText(c.translation)}};
        const QList<GlossaryMiss> misses = glossaryMisses(table, glossaryText(c.code));
        if (*c.term == '\0') {
            EXPECT_TRUE(misses.isEmpty()) << describedMisses(misses);
            continue;
        }
        ASSERT_EQ(misses.size(), 1) << describedMisses(misses);
        EXPECT_EQ(misses.front().term, glossaryText(c.term));
    }
}

} // namespace
} // namespace veltrane
