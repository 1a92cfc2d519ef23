#include "ui/PhraseRows.h"
#include "ui/PhraseTables.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <string>
#include <vector>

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

// A count's one and two forms may say the number in the word ("خطابان" for two speeches), so
// their row may leave out the count alone, whichever placeholder holds it ("%1 من جلستين");
// every other placeholder stays.
QStringList placeholdersOf(const QString& english, const QString& translation)
{
    static const QRegularExpression oneOrTwo(QStringLiteral(" \\((one|two)\\)$"));
    QStringList wanted = placeholdersOf(english);
    if (!oneOrTwo.match(english).hasMatch())
        return wanted;
    const QStringList held = placeholdersOf(translation);
    QStringList left;
    for (const QString& placeholder : std::as_const(wanted))
        if (!held.contains(placeholder))
            left << placeholder;
    if (left.size() == 1)
        wanted.removeOne(left.front());
    return wanted;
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
                EXPECT_EQ(placeholdersOf(translation), placeholdersOf(english, translation));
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

// A row whose translation reads exactly as the English of another phrase.
struct Lookalike {
    QString code;
    QString english;
    QString translation;
};

QString lookalikeKey(const QString& code, const QString& english, const QString& translation)
{
    return QStringList{code, english, translation}.join(u'\t');
}

// Every English phrase the rows of the nine languages translate.
QSet<QString> englishSources()
{
    QSet<QString> sources;
    for (const char* code : kCodes) {
        for (const PhraseDictionary dictionary : kDictionaries) {
            for (const PhraseRow& row : phraseFileRows(dictionary, code))
                sources.insert(QString::fromUtf8(row.english));
        }
    }
    return sources;
}

// A translation equal to its own English but for letter case is the phrase's own word
// ("stop" -> German "Stop"), not another phrase.
bool readsAsAnotherPhrase(const QString& english, const QString& translation, const QSet<QString>& sources)
{
    return english.compare(translation, Qt::CaseInsensitive) != 0 && sources.contains(translation);
}

std::vector<Lookalike> englishLookalikes()
{
    const QSet<QString> sources = englishSources();
    std::vector<Lookalike> found;
    for (const char* code : kCodes) {
        for (const PhraseDictionary dictionary : kDictionaries) {
            for (const PhraseRow& row : phraseFileRows(dictionary, code)) {
                const QString english = QString::fromUtf8(row.english);
                const QString translation = QString::fromUtf8(row.translation);
                if (readsAsAnotherPhrase(english, translation, sources))
                    found.push_back({QString::fromLatin1(code), english, translation});
            }
        }
    }
    return found;
}

// The pairs resources/i18n/phrases-english-lookalikes.txt keeps on purpose, as lookalikeKey()s.
// A line without its four fields, a reason or a known language fails the test.
QSet<QString> listedLookalikes()
{
    QFile file(QStringLiteral(VELTRANE_PHRASE_LISTS_DIR "/phrases-english-lookalikes.txt"));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << file.fileName().toStdString();
        return {};
    }
    const QStringList known = [] {
        QStringList codes;
        for (const char* code : kCodes)
            codes << QString::fromLatin1(code);
        return codes;
    }();
    QSet<QString> listed;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList fields = line.split(u'\t');
        if (fields.size() != 4 || fields[1].isEmpty() || fields[2].isEmpty() || fields[3].trimmed().isEmpty()) {
            ADD_FAILURE() << "malformed line: " << line.toStdString();
            continue;
        }
        for (const QString& code : fields[0].split(u',')) {
            EXPECT_TRUE(known.contains(code)) << "unknown language \"" << code.toStdString() << "\" in: " << line.toStdString();
            listed.insert(lookalikeKey(code, fields[1], fields[2]));
        }
    }
    return listed;
}

TEST(PhraseFileRowsTest, AnotherPhrasesEnglishIsALookalikeItsOwnInAnotherCaseIsNot)
{
    const QSet<QString> sources{QStringLiteral("Bracket"), QStringLiteral("Brackets"), QStringLiteral("Tag"),
                                QStringLiteral("Day"), QStringLiteral("stop"), QStringLiteral("Stop")};
    const struct {
        const char* english;
        const char* translation;
        bool lookalike;
    } cases[] = {
        {"Brackets", "Bracket", true},  // a plural read as the singular phrase
        {"Day", "Tag", true},           // a word that is another phrase's English
        {"stop", "Stop", false},        // its own English, capitalised
        {"Tag", "Tag", false},          // kept as it is
        {"Day", "Giorno", false},       // no phrase's English
    };
    for (const auto& c : cases)
        EXPECT_EQ(readsAsAnotherPhrase(QString::fromUtf8(c.english), QString::fromUtf8(c.translation), sources),
                  c.lookalike)
            << c.english << " -> " << c.translation;
}

// A translation that reads as another phrase's English is mostly a slip (the singular for
// the plural, an English word left): it also maps that English back to the wrong phrase
// when shown texts are translated again. Those a language writes so are listed.
TEST(PhraseFileRowsTest, NoTranslationReadsAsAnotherPhrasesEnglishUnlessListed)
{
    const QSet<QString> listed = listedLookalikes();
    QStringList unlisted;
    for (const Lookalike& row : englishLookalikes()) {
        if (!listed.contains(lookalikeKey(row.code, row.english, row.translation)))
            unlisted << QStringLiteral("%1: \"%2\" -> \"%3\"").arg(row.code, row.english, row.translation);
    }
    EXPECT_TRUE(unlisted.isEmpty()) << unlisted.size() << " rows read as another phrase's English:\n"
                                    << unlisted.join(u'\n').toStdString();
}

// A listed pair no row gives any more would let a later slip of the same words through.
TEST(PhraseFileRowsTest, EveryListedLookalikeIsStillARow)
{
    QSet<QString> found;
    for (const Lookalike& row : englishLookalikes())
        found.insert(lookalikeKey(row.code, row.english, row.translation));
    QStringList stale;
    for (const QString& key : listedLookalikes()) {
        if (!found.contains(key))
            stale << key;
    }
    stale.sort();
    EXPECT_TRUE(stale.isEmpty()) << "listed, but no row reads so:\n" << stale.join(u'\n').toStdString();
}

} // namespace
} // namespace veltrane
