// The words the grammar recognizer can hear: dictionary words, panel names run together,
// and the market symbols, which are said letter by letter.
#include "voice/PocketsphinxGrammarBackend.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(GrammarWords, SymbolsAreHeardSpelledOutAndLongNonsenseIsNot)
{
    PocketsphinxGrammarBackend backend;
    QString step;
    quint32 code = 0;
    ASSERT_TRUE(backend.open(&step, &code)) << step.toStdString();
    struct Case {
        const char* word;
        bool known;
    };
    const Case cases[] = {
        {"chart", true}, {"watchlist", true}, {"nq", true},     {"rty", true},
        {"qqq", true},   {"zn", true},        {"cl", true},     {"qwxzvkp", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(backend.knowsWord(QString::fromLatin1(c.word)), c.known) << c.word;
}

} // namespace
} // namespace veltrane
