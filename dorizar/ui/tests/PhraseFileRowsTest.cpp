#include "ui/PhraseRows.h"
#include "ui/PhraseTables.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <string>

namespace veltrane {
namespace {

constexpr const char* kCodes[] = {"es", "zh", "ko", "de", "fr", "ja", "pt", "it", "ar"};
constexpr PhraseDictionary kDictionaries[] = {PhraseDictionary::Spoken, PhraseDictionary::Shared,
                                              PhraseDictionary::Menu};

// The numbered placeholders of a text, sorted: a translation may reorder them, never lose one.
QStringList placeholdersOf(const QString& text)
{
    static const QRegularExpression placeholder(QStringLiteral("%\\d"));
    QStringList found;
    for (auto it = placeholder.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    found.sort();
    return found;
}

int literalAmpersands(const QString& text)
{
    return int(text.count(QStringLiteral("&&")));
}

// An accelerator: one "&" before a letter or digit, "&&" aside.
bool hasAccelerator(const QString& text)
{
    QString plain = text;
    plain.replace(QStringLiteral("&&"), QString());
    const qsizetype at = plain.indexOf(u'&');
    return at >= 0 && at + 1 < plain.size() && plain.at(at + 1).isLetterOrNumber();
}

bool acceleratorClosesTheText(const QString& text)
{
    static const QRegularExpression group(QStringLiteral("\\(&[^&\\s]\\)$"));
    return group.match(text).hasMatch();
}

// Every row of the languages' own files follows the tables' conventions.
TEST(PhraseFileRowsTest, EveryRowKeepsItsPlaceholdersAmpersandsAndAcceleratorForm)
{
    int rows = 0;
    for (const char* code : kCodes) {
        const bool groupAccelerator = std::string(code) == "zh" || std::string(code) == "ja" ||
                                      std::string(code) == "ko" || std::string(code) == "ar";
        for (const PhraseDictionary dictionary : kDictionaries) {
            for (const PhraseRow& row : phraseFileRows(dictionary, code)) {
                ++rows;
                const QString english = QString::fromUtf8(row.english);
                const QString translation = QString::fromUtf8(row.translation);
                SCOPED_TRACE(std::string(code) + ": " + row.english);
                EXPECT_EQ(std::string(row.code), std::string(code)) << "a row in another language's file";
                EXPECT_FALSE(english.isEmpty());
                EXPECT_FALSE(translation.isEmpty()) << "an empty cell is a missing row";
                EXPECT_EQ(placeholdersOf(translation), placeholdersOf(english));
                EXPECT_EQ(literalAmpersands(translation), literalAmpersands(english));
                if (dictionary != PhraseDictionary::Menu || !hasAccelerator(english))
                    continue;
                EXPECT_TRUE(hasAccelerator(translation)) << "the menu entry lost its accelerator";
                if (groupAccelerator) {
                    EXPECT_TRUE(acceleratorClosesTheText(translation)) << "the accelerator goes last as (&X)";
                }
            }
        }
    }
    RecordProperty("rows", rows);
}

// Every row of a file reaches its language's table.
TEST(PhraseFileRowsTest, AFilesRowsReachTheirLanguagesTable)
{
    for (const char* code : kCodes) {
        const PhraseTable* table = phraseTable(QString::fromLatin1(code));
        ASSERT_NE(table, nullptr) << code;
        for (const PhraseDictionary dictionary : kDictionaries) {
            const auto rows = phraseFileRows(dictionary, code);
            if (rows.empty())
                continue;
            for (const PhraseRow& row : rows) {
                // Outside the spoken rows a translation equal to its English is no entry.
                const QString english = QString::fromUtf8(row.english);
                if (dictionary != PhraseDictionary::Spoken && QString::fromUtf8(row.translation) == english)
                    continue;
                EXPECT_TRUE(table->contains(english)) << code << ": " << row.english;
            }
        }
    }
}

} // namespace
} // namespace veltrane
