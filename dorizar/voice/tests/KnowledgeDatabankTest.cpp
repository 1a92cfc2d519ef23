#include "voice/KnowledgeDatabank.h"

#include "TestPaths.h"
#include "voice/HonestyRail.h"
#include "voice/PanelHelpKey.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

class KnowledgeDatabankTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString writeFile(const QByteArray& bytes) const
    {
        const QString path = dir.filePath(QStringLiteral("databank.json"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }

    QTemporaryDir dir;
    KnowledgeDatabank databank;
};

TEST_F(KnowledgeDatabankTest, SeedQueriesFindTheirEntryWithTheTieBreaks)
{
    ASSERT_EQ(databank.loadFrom(dir.filePath(QStringLiteral("missing.json"))), 32);
    const struct {
        const char* query;
        const char* id;  // null: nothing found
    } cases[] = {
        {"footprint", "footprint"},
        {"depth ladder", "dom"},
        {"what is gamma exposure", "gex"},
        {"explain cumulative delta", "delta"},
        {"book", "dom"},
        {"delta", "greeks"},
        {"order flow", "footprint"},
        {"set an alert", "alerts"},
        {"value area", "value_area"},
        {"what's the tape", "time_sales"},
        {"xyzzy frobnitz quux", nullptr},
        {"what is that", nullptr},
        {"gamma journal", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        const KnowledgeEntry* entry = databank.find(QString::fromUtf8(c.query));
        if (!c.id) {
            EXPECT_EQ(entry, nullptr) << c.query;
            continue;
        }
        ASSERT_NE(entry, nullptr) << c.query;
        EXPECT_EQ(entry->id, QString::fromLatin1(c.id)) << c.query;
    }
}

TEST_F(KnowledgeDatabankTest, AFileKeepsOnlyEntriesWithTitleAndFactInOrder)
{
    const QString path = writeFile(R"({"facts": [
        {"id": "a", "title": "Alpha Panel", "fact": "First.", "aliases": ["first one", 7, "uno"], "panelKey": "alpha-panel",
         "common_trap": "Mind it.", "spoken": 12},
        {"id": "b", "title": "", "fact": "No title."},
        "not an object",
        {"id": "c", "title": "Gamma", "fact": "Third."},
        {"id": "d", "title": "Delta"}]})");
    ASSERT_EQ(databank.loadFrom(path), 2);
    const KnowledgeEntry& first = databank.entries().at(0);
    EXPECT_EQ(first.id, QStringLiteral("a"));
    EXPECT_EQ(first.aliases, (QStringList{"first one", "uno"}));
    EXPECT_EQ(first.commonTrap, QStringLiteral("Mind it."));
    EXPECT_TRUE(first.spoken.isEmpty()) << "a non-string member reads as empty";
    EXPECT_EQ(first.spokenLine(), QStringLiteral("First."));
    EXPECT_EQ(databank.entries().at(1).id, QStringLiteral("c"));
}

TEST_F(KnowledgeDatabankTest, UnusableFilesFallBackToTheSeedFacts)
{
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"malformed", QByteArrayLiteral("{\"facts\": [")},
        {"wrong shape", QByteArrayLiteral("{\"entries\": []}")},
        {"no usable entry", QByteArrayLiteral("[{\"title\": \"Only a title\"}]")},
        {"empty", QByteArray()},
        {"oversized", QByteArray(KnowledgeDatabank::kMaxFileBytes + 1, ' ')},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(databank.loadFrom(writeFile(c.bytes)), 32) << c.name;
        EXPECT_EQ(databank.entries().first().id, QStringLiteral("dom")) << c.name;
    }
}

TEST_F(KnowledgeDatabankTest, PanelKeyLookupIgnoresCaseAndPunctuationAndFollowsAReload)
{
    databank.loadFrom(writeFile(R"([{"id": "m", "title": "Macro", "fact": "Macro fact.", "panelKey": "macroDashboard"},
                                   {"id": "m2", "title": "Macro 2", "fact": "Second.", "panelKey": "macro-dashboard"}])"));
    for (const char* key : {"macroDashboard", "Macro Dashboard", "MACRO-DASHBOARD", "macrodashboard"}) {
        const KnowledgeEntry* entry = databank.factFor(QString::fromLatin1(key));
        ASSERT_NE(entry, nullptr) << key;
        EXPECT_EQ(entry->id, QStringLiteral("m")) << key;
    }
    EXPECT_EQ(databank.factFor(QString()), nullptr);
    EXPECT_EQ(databank.factFor(QStringLiteral("--")), nullptr);

    databank.loadFrom(dir.filePath(QStringLiteral("missing.json")));
    EXPECT_EQ(databank.factFor(QStringLiteral("macroDashboard")), nullptr) << "seed facts carry no panel key";
}

// The "?" of a dock finds its fact by the key its object name gives: a fact keyed apart
// from its dock is never found, and the help says "coming soon".
TEST_F(KnowledgeDatabankTest, TheShippedFactsAreFoundFromTheirDocksHelpKeys)
{
    ASSERT_GE(databank.loadFrom(testing_support::besideTestProgram("databank.json")), 25);
    for (const char* objectName : {"dom-v2-panel", "footprint-v2-panel", "time-and-sales-panel", "gex-profile-panel",
                                   "options-chain-panel", "watchlist-panel", "positions-panel", "news-panel",
                                   "order-entry-panel", "correlation-panel", "vol-term-panel", "yield-curve-panel",
                                   "market-internals-panel", "macro-dashboard-panel"})
        EXPECT_NE(databank.factFor(panelHelpKey(QLatin1String(objectName))), nullptr) << objectName;
}

// The help shows every field of an entry and finds it by its id or panel key: an entry
// that lacks one, or a key two entries share, leaves a panel half explained or explained
// by another panel's text.
TEST_F(KnowledgeDatabankTest, EveryShippedEntryCarriesEveryFieldUnderItsOwnIdAndKey)
{
    const QString shipped = testing_support::besideTestProgram("databank.json");
    QFile file(shipped);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const qsizetype written = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("facts")).toArray().size();
    ASSERT_EQ(databank.loadFrom(shipped), written) << "every written entry has a title and a fact";

    QSet<QString> ids;
    QSet<QString> keys;
    for (const KnowledgeEntry& entry : databank.entries()) {
        const std::string id = entry.id.toStdString();
        EXPECT_FALSE(entry.id.isEmpty()) << entry.title.toStdString();
        EXPECT_FALSE(entry.aliases.isEmpty()) << id;
        EXPECT_FALSE(entry.spoken.isEmpty()) << id;
        EXPECT_FALSE(entry.commonTrap.isEmpty()) << id;
        EXPECT_FALSE(ids.contains(entry.id)) << "id used twice: " << id;
        ids.insert(entry.id);
        // Ideas that no one panel shows (VWAP, arming a trade) carry no key.
        if (entry.panelKey.isEmpty())
            continue;
        EXPECT_FALSE(keys.contains(entry.panelKey)) << "panel key used twice: " << entry.panelKey.toStdString();
        keys.insert(entry.panelKey);
    }
}

// Each fact says what its own series or panel is and how a trader reads it: a sentence two
// facts share says nothing of either, and a panel's help reads like every other panel's.
TEST_F(KnowledgeDatabankTest, NoSentenceOfAShippedFactStandsInAnotherFact)
{
    ASSERT_GE(databank.loadFrom(testing_support::besideTestProgram("databank.json")), 25);
    static const QRegularExpression sentenceEnd(QStringLiteral("(?<=[.!?])\\s+"));
    QHash<QString, QString> factOfSentence;
    int shared = 0;
    for (const KnowledgeEntry& entry : databank.entries()) {
        const QStringList sentences = entry.fact.trimmed().split(sentenceEnd, Qt::SkipEmptyParts);
        for (const QString& sentence : QSet<QString>(sentences.cbegin(), sentences.cend())) {
            const auto first = factOfSentence.constFind(sentence);
            if (first == factOfSentence.cend()) {
                factOfSentence.insert(sentence, entry.id);
                continue;
            }
            ++shared;
            ADD_FAILURE() << first->toStdString() << " and " << entry.id.toStdString() << " both say: "
                          << sentence.toStdString();
        }
    }
    EXPECT_EQ(shared, 0);
}

TEST_F(KnowledgeDatabankTest, TheShippedFileBesideTheProgramAnswersTheSelfTestQueries)
{
    const QString shipped = testing_support::besideTestProgram("databank.json");
    ASSERT_TRUE(QFile::exists(shipped)) << "the build copies databank.json beside the programs";
    const int count = databank.loadFrom(shipped);
    ASSERT_GE(count, 25);
    ASSERT_NE(count, 32) << "the file's own entries load, not the seed facts";
    const struct {
        const char* query;
        const char* id;
    } cases[] = {
        {"footprint", "footprint"},
        {"depth ladder", "dom"},
        {"what is gamma exposure", "gex"},
        {"explain cumulative delta", "delta"},
        {"explain the macro panel", "macro_dashboard"},
    };
    for (const auto& c : cases) {
        const KnowledgeEntry* entry = databank.find(QString::fromUtf8(c.query));
        ASSERT_NE(entry, nullptr) << c.query;
        EXPECT_EQ(entry->id, QString::fromLatin1(c.id)) << c.query;
    }
    const KnowledgeEntry* macro = databank.find(QStringLiteral("explain the macro panel"));
    ASSERT_NE(macro, nullptr);
    EXPECT_EQ(macro->panelKey, QStringLiteral("macro"));
    EXPECT_EQ(databank.factFor(QStringLiteral("macro")), macro);
    const KnowledgeEntry* dom = databank.find(QStringLiteral("depth ladder"));
    ASSERT_NE(dom, nullptr);
    EXPECT_FALSE(dom->spoken.isEmpty());
    const KnowledgeEntry* footprint = databank.find(QStringLiteral("footprint"));
    ASSERT_NE(footprint, nullptr);
    EXPECT_FALSE(footprint->fact.contains(QStringLiteral("you should"), Qt::CaseInsensitive));
    // Everything the terminal says from the file goes out in its own voice unchanged.
    for (const KnowledgeEntry& entry : databank.entries()) {
        for (const QString& text : {entry.fact, entry.spokenLine(), entry.commonTrap}) {
            bool blocked = false;
            EXPECT_EQ(honestyRail(text, &blocked), text) << entry.id.toStdString();
            EXPECT_FALSE(blocked) << entry.id.toStdString();
        }
    }
}

} // namespace
} // namespace veltrane
