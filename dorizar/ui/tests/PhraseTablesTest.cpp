#include "ui/PhraseTables.h"

#include "StyleTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QString>

#include <array>
#include <cstdint>
#include <thread>

namespace veltrane {
namespace {

using test::q;

// The built table's value for an English key, or "<absent>".
QString entry(const char* code, const char* english)
{
    const PhraseTable* table = phraseTable(q(code));
    if (table == nullptr)
        return QStringLiteral("<no table>");
    return table->value(q(english), QStringLiteral("<absent>"));
}

// The permissions ("r-xp", "rw-p") of the mapping of this process that holds `address`.
QByteArray mappingPermissions(const void* address)
{
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const QList<QByteArray> range = fields.value(0).split('-');
        if (fields.size() < 2 || range.size() != 2)
            continue;
        if (at >= range[0].toULongLong(nullptr, 16) && at < range[1].toULongLong(nullptr, 16))
            return fields[1];
    }
    return {};
}

TEST(PhraseTablesTest, RowDataStaysInReadOnlyStorage)
{
    for (const std::span<const std::byte> rows : detail::phraseRowStorage()) {
        for (const std::byte* end : {rows.data(), rows.data() + rows.size() - 1}) {
            const QByteArray permissions = mappingPermissions(end);
            ASSERT_EQ(permissions.size(), 4) << "no mapping holds the rows";
            EXPECT_EQ(permissions[1], '-') << "the rows are writable: " << permissions.toStdString();
        }
    }
}

TEST(PhraseTablesTest, OnlyTheNineLanguagesHaveATableBuiltOnce)
{
    for (const char* code : {"en", "", "EN", "De", "xx", "zh-TW"})
        EXPECT_EQ(phraseTable(q(code)), nullptr) << code;
    for (const char* code : {"es", "zh", "ko", "de", "fr", "ja", "pt", "it", "ar"}) {
        const PhraseTable* table = phraseTable(q(code));
        ASSERT_NE(table, nullptr) << code;
        EXPECT_EQ(phraseTable(q(code)), table) << code;
        EXPECT_FALSE(table->isEmpty()) << code;
    }
}

struct EntryCase {
    const char* name;
    const char* code;
    const char* english;
    const char* expected;
};

TEST(PhraseTablesTest, QuotedEntriesKeepPlaceholdersAndDateFormats)
{
    const EntryCase cases[] = {
        {"word order es", "es", "%1 %2 %3 %4 %5", "%1 %2 %4 %3 %5"},
        {"word order zh", "zh", "%1 %2 %3 %4 %5", "%1 %4 %2 %3 %5"},
        {"word order ko", "ko", "%1 %2 %3 %4 %5", "%1 %4 %3 %2 %5"},
        {"chooser step counter", "es", "STEP %1 OF %2", "PASO %1 DE %2"},
        {"short date de", "de", "MMM d", "d. MMM"},
        {"short date zh", "zh", "MMM d", "M月d日"},
        {"short date ar", "ar", "MMM d", "d MMM"},
        {"long date zh", "zh", "MMM d, yyyy", "yyyy年M月d日"},
        {"dash template", "de", "Alpaca error — %1", "Alpaca-Fehler — %1"},
        {"literal ampersand", "es", "NET P&&L", "P&&L neto"},
    };
    for (const EntryCase& c : cases)
        EXPECT_EQ(entry(c.code, c.english), q(c.expected)) << c.name;
}

TEST(PhraseTablesTest, EarlierSourcesWinAndIdenticalTextsComeOnlyFromTheSpokenRows)
{
    // "Buy" is a spoken call-out and a button; the voice's word wins.
    EXPECT_EQ(sharedPhraseDictionary(q("es")).value(q("Buy")), q("Comprar"));
    EXPECT_EQ(entry("es", "Buy"), q("Compra"));
    // A name said as it is written is still found, so it never counts as missing.
    EXPECT_EQ(entry("de", "NVIDIA"), q("NVIDIA"));
    // An identical shared row is skipped, and known as a text that stays as it is.
    EXPECT_EQ(entry("de", "OK"), q("<absent>"));
    EXPECT_TRUE(phrasesKeptAsIs(q("de")).contains(q("OK")));
    EXPECT_EQ(entry("es", "OK"), q("Aceptar"));
    EXPECT_FALSE(phrasesKeptAsIs(q("es")).contains(q("OK")));
    EXPECT_TRUE(phrasesKeptAsIs(q("en")).isEmpty());

    EXPECT_TRUE(spokenPhraseDictionary(q("en")).isEmpty());
    EXPECT_TRUE(spokenPhraseDictionary(QString()).isEmpty());

    PhraseTable base;
    base.insert(q("Buy"), q("chooser text"));
    const PhraseTable merged = mergePhraseTables(base, q("es"));
    EXPECT_EQ(merged.value(q("Buy")), q("chooser text"));
    EXPECT_EQ(merged.value(q("Flatten")), q("Cerrar posición"));
}

TEST(PhraseTablesTest, DerivedEntries)
{
    const EntryCase cases[] = {
        {"shared upper-case heading", "de", "EXPECTANCY AT LEVELS", "ERWARTUNGSWERT AN LEVELS"},
        {"catalog title upper-case", "es", "ACCOUNT", "CUENTA"},
        {"menu entry kept zh", "zh", "&Zorevav", "交易(&T)"},
        {"menu entry without mark zh", "zh", "Zorevav", "交易"},
        {"menu entry without mark ko", "ko", "Zorevav", "매매"},
        {"menu entry without mark es", "es", "Zorevav", "Operativa"},
        {"title without abbreviation es", "es", "Time Price Opportunity", "Oportunidad precio-tiempo"},
        {"title without full-width abbreviation zh", "zh", "Time Price Opportunity", "时间价格机会"},
        {"title with abbreviation kept", "ko", "Time Price Opportunity (TPO)", "시간·가격 기회 (TPO)"},
        // German has no three-language column: its menu entry has no derived forms.
        {"menu entry de", "de", "&Zorevav", "&Handel"},
        {"no derived form de", "de", "Zorevav", "<absent>"},
        {"no menu upper-case de", "de", "&ZOREVAV", "<absent>"},
    };
    for (const EntryCase& c : cases)
        EXPECT_EQ(entry(c.code, c.english), q(c.expected)) << c.name;
    EXPECT_TRUE(threeLanguageDictionary(q("de")).isEmpty());
    EXPECT_TRUE(threeLanguageDictionary(q("ar")).isEmpty());
}

// A row the translator kept as its English stands: no upper-case form of another row ("Mkt" ->
// "Marché" making "MKT" read "MARCHÉ") and no derived form of another dictionary fills it.
TEST(PhraseTablesTest, ARowKeptAsItsEnglishIsNeverFilledByADerivedForm)
{
    const EntryCase cases[] = {
        {"fr market heading", "fr", "MKT", "<absent>"},
        {"es market heading", "es", "MKT", "<absent>"},
        {"es limit heading", "es", "LMT", "<absent>"},
        {"fr limit heading", "fr", "LMT", "<absent>"},
        {"the mixed-case row stands too", "fr", "Mkt", "Marché"},
    };
    for (const EntryCase& c : cases)
        EXPECT_EQ(entry(c.code, c.english), q(c.expected)) << c.name;
    for (const char* code : {"es", "zh", "ko", "de", "fr", "ja", "pt", "it", "ar"}) {
        const PhraseTable* table = phraseTable(q(code));
        ASSERT_NE(table, nullptr);
        const PhraseTable spoken = spokenPhraseDictionary(q(code));
        QStringList filled;
        for (const QString& kept : phrasesKeptAsIs(q(code))) {
            // The voice's own rows come first and may say a shown phrase aloud otherwise.
            if (table->contains(kept) && !spoken.contains(kept))
                filled << kept + QStringLiteral(" => ") + table->value(kept);
        }
        EXPECT_TRUE(filled.isEmpty()) << code << ": " << filled.join(QStringLiteral("; ")).toStdString();
    }
}

TEST(PhraseTablesTest, StripMnemonic)
{
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"&Zorevav", "Zorevav"},
        {"交易(&T)", "交易"},
        {"Save (&S)", "Save"},
        {"NET P&&L", "NET P&L"},
        {"P&&L neto", "P&L neto"},
        {"A (&long) group", "A (long) group"},
        {"&&", "&"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stripMnemonic(q(c.text)), q(c.expected)) << c.text;
}

TEST(PhraseTablesConcurrencyTest, FirstRequestsFromManyThreadsBuildOneTable)
{
    std::array<const PhraseTable*, 8> seen{};
    {
        std::array<std::jthread, seen.size()> threads;
        for (std::size_t i = 0; i < threads.size(); ++i)
            threads[i] = std::jthread([&seen, i] { seen[i] = phraseTable(QStringLiteral("pt")); });
    }
    ASSERT_NE(seen[0], nullptr);
    for (const PhraseTable* table : seen)
        EXPECT_EQ(table, seen[0]);
    EXPECT_EQ(seen[0]->value(QStringLiteral("Flatten")), QStringLiteral("Zerar"));
}

}  // namespace
}  // namespace veltrane
