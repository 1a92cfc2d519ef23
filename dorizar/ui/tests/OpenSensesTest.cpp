#include "ui/PhraseTables.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QString>

namespace veltrane {
namespace {

constexpr const char* kOpenSenseCodes[] = {"es", "zh", "ko", "de", "fr", "ja", "pt", "it", "ar"};

// "OPEN" means five things on five screens; each sense has its own key, and the keys read apart
// in every language.
TEST(OpenSensesTest, EachSenseOfOpenHasItsOwnRowAndTheyReadApart)
{
    const char* const senses[] = {"OPEN P&L", "OPEN (trade still open)", "OPEN (market open)",
                                  "OPEN (opening price)"};
    for (const char* code : kOpenSenseCodes) {
        const PhraseTable* table = phraseTable(QString::fromLatin1(code));
        ASSERT_NE(table, nullptr);
        QSet<QString> texts;
        for (const char* sense : senses) {
            const QString text = table->value(QString::fromUtf8(sense));
            EXPECT_FALSE(text.isEmpty()) << code << ": no row for " << sense;
            texts.insert(text);
        }
        EXPECT_EQ(texts.size(), 4) << code << ": two senses read alike";
        const QString openingPrice = table->value(QStringLiteral("Open (opening price)"));
        EXPECT_FALSE(openingPrice.isEmpty()) << code;
        EXPECT_NE(openingPrice, table->value(QStringLiteral("Open"))) << code << ": the price reads as the verb";
        const QString closingPrice = table->value(QStringLiteral("CLOSE (closing price)"));
        EXPECT_FALSE(closingPrice.isEmpty()) << code;
        EXPECT_NE(closingPrice, table->value(QStringLiteral("Close")).toUpper()) << code << ": the price reads as the verb";
    }
}

// An English key that heads two things has a keyed row for the second, and the two read apart:
// the journal's star rating is no rate, a hold time no analyst's rating, the dealers'
// positioning no holdings, the status strip's open P&L no position.
TEST(OpenSensesTest, AKeyWithTwoSensesHasAKeyedRowAndTheyReadApart)
{
    const struct {
        const char* plain;
        const char* keyed;
    } pairs[] = {{"RATE", "RATE (star rating)"},
                 {"HOLD", "HOLD TIME"},
                 {"POS", "POS (dealer positioning)"},
                 {"OPEN %1", "Pos %1"}};
    for (const char* code : kOpenSenseCodes) {
        const PhraseTable* table = phraseTable(QString::fromLatin1(code));
        ASSERT_NE(table, nullptr);
        for (const auto& pair : pairs) {
            const QString plain = table->value(QString::fromUtf8(pair.plain));
            const QString keyed = table->value(QString::fromUtf8(pair.keyed));
            EXPECT_FALSE(plain.isEmpty()) << code << ": no row for " << pair.plain;
            EXPECT_FALSE(keyed.isEmpty()) << code << ": no row for " << pair.keyed;
            EXPECT_NE(plain, keyed) << code << ": " << pair.plain << " reads as " << pair.keyed;
        }
    }
}

// A heading in capitals reads in the sense of its title-case word: a dialog's CANCEL dismisses
// as "Cancel" does, the analysts' HOLD is their rating, and the CANCEL that withdraws orders
// reads as the order's cancel.
TEST(OpenSensesTest, AHeadingReadsInTheSenseOfItsTitleCaseWord)
{
    const struct {
        const char* heading;
        const char* word;
    } pairs[] = {{"CANCEL", "Cancel"}, {"HOLD", "Hold"}, {"CANCEL (cancel orders)", "Cancel (cancel orders)"}};
    for (const char* code : kOpenSenseCodes) {
        const PhraseTable* table = phraseTable(QString::fromLatin1(code));
        ASSERT_NE(table, nullptr);
        for (const auto& pair : pairs) {
            const QString word = table->value(QString::fromUtf8(pair.word)).toUpper();
            // Without a row of its own a heading takes its word's upper case.
            const QString heading = table->value(QString::fromUtf8(pair.heading), word);
            EXPECT_FALSE(word.isEmpty()) << code << ": no row for " << pair.word;
            EXPECT_EQ(heading.toUpper(), word) << code << ": " << pair.heading;
        }
    }
}

} // namespace
} // namespace veltrane
