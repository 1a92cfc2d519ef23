#include "selftest/SymbolSearchAudioModes.h"

#include "SelftestTestApp.h"

#include "CapturedStream.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(SymbolSearchModeTest, TheCatalogueSearchPassesEveryCheck)
{
    CapturedStream out;
    EXPECT_EQ(runSymbolSearchTestMode(out.file()), 0);
    const QByteArray text = out.text();
    EXPECT_EQ(text.count("symsearch: PASS "), 9);
    EXPECT_TRUE(text.endsWith("symsearch: ALL PASS (0 failure(s))\n"));
}

// Catalogue lookups that rank or name otherwise: the check each breaks fails with its line,
// and the failures are the result.
TEST(SymbolSearchModeTest, ALookupThatRanksOrNamesOtherwiseFailsTheChecksThatReadIt)
{
    struct Case {
        const char* name;
        SymbolCatalogueLookup lookup;
        const char* failure;
        int failures;
    };
    const auto prefixOnly = [](const QString& query) {
        QStringList found;
        for (const QString& symbol : symbolCatalog()) {
            if (symbol.startsWith(query, Qt::CaseInsensitive))
                found << symbol;
        }
        return found;
    };
    const auto reversed = [](const QString& query) {
        QStringList found = searchSymbolCatalog(query);
        std::reverse(found.begin(), found.end());
        return found;
    };
    const Case cases[] = {
        {"matches tickers by prefix only", {prefixOnly, symbolDisplayName}, "symsearch: FAIL name 'apple' -> AAPL\n", 4},
        {"ranks the best match last", {reversed, symbolDisplayName}, "symsearch: FAIL prefix 'es' ranks ES first\n", 1},
        {"names an unknown ticker by itself",
         {searchSymbolCatalog,
          [](const QString& symbol) {
              const QString name = symbolDisplayName(symbol);
              return name.isEmpty() ? symbol : name;
          }},
         "symsearch: FAIL unknown ticker -> empty description\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedStream out;
        EXPECT_EQ(runSymbolSearchTestMode(c.lookup, out.file()), c.failures);
        const QByteArray text = out.text();
        EXPECT_TRUE(text.contains(c.failure)) << text.constData();
        EXPECT_TRUE(text.endsWith("symsearch: FAILED (" + QByteArray::number(c.failures) + " failure(s))\n"))
            << text.constData();
    }
}

TEST(AudioWireModeTest, TheShippedBedAndBootVoiceAreBesideTheProgramAndNothingPlays)
{
    testing_support::selftestTestApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString report = dir.filePath(QStringLiteral("audiowire.txt"));
    CapturedStream out;
    EXPECT_EQ(runAudioWireMode(report, out.file()), 0) << out.text().toStdString();
    const QByteArray text = out.text();
    EXPECT_TRUE(text.contains("audiowire: boot voice path = " + QCoreApplication::applicationDirPath().toUtf8()
                              + "/audio/voice/01-online.mp3\n"));
    EXPECT_EQ(text.count("audiowire: PASS "), 8);
    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray kept = file.readAll();
    EXPECT_TRUE(kept.startsWith("audiowire: PASS bed-path-nonempty\n"));
    EXPECT_TRUE(kept.endsWith("audiowire: ALL PASS (0 failure(s))\n"));
}

} // namespace
} // namespace veltrane
