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

} // namespace
} // namespace veltrane
