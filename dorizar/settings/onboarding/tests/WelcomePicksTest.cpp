// The first-launch picks: the tables, what picks turn into and what they store.
#include "settings/onboarding/DuzaTileLabels.h"

#include "services/SettingsBehind.h"
#include "settings/onboarding/WelcomePicks.h"

#include "settings/AlertPrefs.h"
#include "voice/ShipWatch.h"

#include "OnboardingTestSupport.h"

#include <QFile>
#include <QSettings>

#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// Adds nothing to the shared fixture; the trace test's `temp_` comes from there.
class WelcomePicksTest : public testing_support::OnboardingFixture {};

TEST_F(WelcomePicksTest, TablesHoldTheKindsExtrasAndLanguagesInOrder)
{
    const auto kinds = instrumentKinds();
    // Has to be an ASSERT: the loop below indexes `expected`, which has five entries, by the size
    // of `kinds`.
    ASSERT_EQ(kinds.size(), 5u);
    struct Kind {
        const char* id;
        std::size_t markets;
        std::size_t styles;
    };
    // The position in this table is the kind's number elsewhere, as in pickTile() on Trade or
    // marketPicks(4) for forex. Stocks alone has styles, and its three markets are regions.
    const Kind expected[] = {{"futures", 6, 0}, {"options", 5, 0}, {"stocks", 3, 4}, {"crypto", 3, 0}, {"forex", 6, 0}};
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        EXPECT_STREQ(kinds[i].id, expected[i].id);
        EXPECT_EQ(kinds[i].markets.size(), expected[i].markets) << kinds[i].id;
        EXPECT_EQ(kinds[i].styles.size(), expected[i].styles) << kinds[i].id;
    }
    EXPECT_STREQ(kinds[4].markets[0], "EUR/USD");
    const auto extras = welcomeExtras();
    ASSERT_EQ(extras.size(), 4u);
    // The index matters as well as the content: saveExtras() takes these positions, so 3 in its
    // set means the narration key.
    EXPECT_STREQ(extras[3].id, "TAVRIN");
    EXPECT_STREQ(extras[3].prefKey, kNarrationEnabledKey);
}

TEST_F(WelcomePicksTest, InstrumentsGiveThePresetAndItsReviewLabel)
{
    struct Case {
        QStringList instruments;
        const char* preset;
        const char* label;
    };
    // A preset needs exactly one known instrument. None, two together, or a name in another case
    // give an empty preset, and duzaLabel() turns that into the same label as for futures.
    const Case cases[] = {
        {{"futures"}, "", "OPENING DUZA"},
        {{"options"}, "options-duza", "OPTIONS DUZA"},
        {{"stocks"}, "equity-research", "EQUITY RESEARCH"},
        {{"crypto"}, "crypto-duza", "CRYPTO DUZA"},
        {{"forex"}, "fx-duza", "FX DUZA"},
        {{}, "", "OPENING DUZA"},
        {{"options", "crypto"}, "", "OPENING DUZA"},
        {{"Options"}, "", "OPENING DUZA"},
    };
    for (const Case& c : cases) {
        const QString preset = duzaPresetForInstruments(c.instruments);
        EXPECT_EQ(preset, QLatin1String(c.preset)) << c.instruments.join(',').toStdString();
        EXPECT_EQ(duzaLabel(preset), QLatin1String(c.label)) << c.instruments.join(',').toStdString();
    }
}

TEST_F(WelcomePicksTest, FirstChartSymbolSkipsRegionsAndStylesAndNamesPerpetualsAndPairs)
{
    struct Case {
        QStringList symbols;
        const char* first;
    };
    // The first symbol that can be charted wins, rewritten for the chart: ETH becomes ETH-PERP,
    // EUR/USD loses its slash and gains =X. For CHINA, GROWTH, NQ the region and the style are
    // passed over and NQ is left; with nothing left the result is empty.
    const Case cases[] = {
        {{"ES", "GC"}, "ES"},
        {{"SPX"}, "SPX"},
        {{"ETH"}, "ETH-PERP"},
        {{"BTC", "SOL"}, "BTC-PERP"},
        {{"EUR/USD", "USD/JPY"}, "EURUSD=X"},
        {{"US", "EUROPE", "VALUE"}, ""},
        {{"CHINA", "GROWTH", "NQ"}, "NQ"},
        {{}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(firstChartSymbol(c.symbols), QLatin1String(c.first)) << c.symbols.join(',').toStdString();
}

TEST_F(WelcomePicksTest, PickListsKeepSymbolsButNotRegionsOrStyles)
{
    struct Case {
        QStringList instruments;
        QStringList symbols;
        const char* markets;
        const char* stored;
    };
    // Symbols are trimmed, put in upper case and dropped when empty, so " eth " and "" become
    // "ETH". A style is recognised in lower case too. Pairs keep their slash here, unlike in
    // firstChartSymbol().
    const Case cases[] = {
        {{"futures"}, {"ES", "GC"}, "futures", "ES,GC"},
        {{"forex"}, {"EUR/USD", "USD/JPY"}, "forex", "EUR/USD,USD/JPY"},
        {{"stocks"}, {"US", "EUROPE", "growth"}, "stocks", ""},
        {{"crypto"}, {" eth ", ""}, "crypto", "ETH"},
        {{}, {}, "", ""},
    };
    for (const Case& c : cases) {
        // The cases share one store, so each call must also replace what the one before left:
        // stocks has to empty the list that forex filled.
        savePickLists(c.instruments, c.symbols);
        testing_support::TestSettings settings;
        waitForSettingsBehind();
        settings.sync();
        EXPECT_EQ(settings.value(QLatin1String(kTraderMarketsKey)).toString(), QLatin1String(c.markets));
        waitForSettingsBehind();
        settings.sync();
        EXPECT_EQ(settings.value(QLatin1String(kTraderSymbolsKey)).toString(), QLatin1String(c.stored));
    }
}

TEST_F(WelcomePicksTest, BoardAndMarqueeStoreOnlyWhatThereIs)
{
    testing_support::TestSettings settings;
    // Planted so that a marquee left alone can be told from one cleared.
    settings.setValue(QLatin1String(kMarqueeSymbolsKey), QStringLiteral("OLD"));
    saveBoardAndMarquee({QStringLiteral("US"), QStringLiteral("EUROPE")});
    waitForSettingsBehind();
    settings.sync();
    // Two regions were picked and the first one is kept.
    EXPECT_EQ(settings.value(QLatin1String(kPickedBoardRegionKey)).toString(), QStringLiteral("US"));
    EXPECT_EQ(settings.value(QLatin1String(kMarqueeSymbolsKey)).toString(), QStringLiteral("OLD"))
        << "no marquee symbols: the old ones stay";

    // Builds on the store as the first call left it: this time the marquee is replaced and the
    // region must survive.
    saveBoardAndMarquee({QStringLiteral("EUR/USD"), QStringLiteral("USD/JPY")});
    waitForSettingsBehind();
    settings.sync();
    EXPECT_EQ(settings.value(QLatin1String(kMarqueeSymbolsKey)).toString(), QStringLiteral("EURUSD=X,USDJPY=X"));
    waitForSettingsBehind();
    settings.sync();
    EXPECT_EQ(settings.value(QLatin1String(kPickedBoardRegionKey)).toString(), QStringLiteral("US"))
        << "no region: the board keeps its region";

    // The contrast with firstChartSymbol(), which would give ETH-PERP for the same pick.
    saveBoardAndMarquee({QStringLiteral("ETH")});
    waitForSettingsBehind();
    settings.sync();
    EXPECT_EQ(settings.value(QLatin1String(kMarqueeSymbolsKey)).toString(), QStringLiteral("ETH"))
        << "a perpetual base stays bare on the marquee";
}

TEST_F(WelcomePicksTest, StockStyleIsStoredOrRemoved)
{
    testing_support::TestSettings settings;
    saveStockStyle(QStringLiteral("growth"));
    waitForSettingsBehind();
    settings.sync();
    EXPECT_EQ(settings.value(QLatin1String(kPickedStockStyleKey)).toString(), QStringLiteral("growth"));
    // An empty style removes the key instead of storing an empty string, hence contains() below
    // and not a comparison of values.
    saveStockStyle(QString());
    waitForSettingsBehind();
    settings.sync();
    EXPECT_FALSE(settings.contains(QLatin1String(kPickedStockStyleKey)));
}

TEST_F(WelcomePicksTest, ExtrasAreStoredAndAbsentExtrasAreAllOff)
{
    testing_support::TestSettings settings;
    // Picks 0 and 3 stand for gamma and narration; footprint and TPO, 1 and 2, are left out and
    // must read as false.
    saveExtras(QSet<int>{0, 3});
    waitForSettingsBehind();
    settings.sync();
    EXPECT_TRUE(settings.value(QLatin1String(kWantGammaKey)).toBool());
    EXPECT_FALSE(settings.value(QLatin1String(kWantFootprintKey)).toBool());
    EXPECT_FALSE(settings.value(QLatin1String(kWantTpoKey)).toBool());
    waitForSettingsBehind();
    settings.sync();
    EXPECT_TRUE(settings.value(QLatin1String(kNarrationEnabledKey)).toBool());
    waitForSettingsBehind();
    settings.sync();
    EXPECT_TRUE(settings.value(QLatin1String(kExtrasAskedKey)).toBool());

    // No set at all, as opposed to a set with picks: the extras stored as on a moment ago have to
    // be turned off again.
    saveExtras(std::nullopt);
    waitForSettingsBehind();
    settings.sync();
    // Reading with a default of true makes a removed key fail, so false must have been written for
    // each of the four.
    for (const char* key : {kWantGammaKey, kWantFootprintKey, kWantTpoKey, kNarrationEnabledKey})
        EXPECT_FALSE(settings.value(QLatin1String(key), true).toBool()) << key;
    waitForSettingsBehind();
    settings.sync();
    // Stays true without any picks: it records that the question was put, not how it was answered.
    EXPECT_TRUE(settings.value(QLatin1String(kExtrasAskedKey)).toBool());
}

TEST_F(WelcomePicksTest, TraceHoldsFiveLinesAndIsSkippedWithoutAPath)
{
    const QString path = temp_.filePath(QStringLiteral("welcome.trace"));
    {
        testing_support::ScopedEnv unset(kWelcomeTraceEnvVar, std::nullopt);
        // A complete set of values, so the missing path is the only reason for no file to appear.
        writeWelcomeTrace({QStringLiteral("crypto")}, {QStringLiteral("ETH")}, {}, QStringLiteral("crypto-duza"),
                          QStringLiteral("ETH-PERP"));
        EXPECT_FALSE(QFile::exists(path));
    }
    testing_support::ScopedEnv set(kWelcomeTraceEnvVar, path.toStdString());
    writeWelcomeTrace({QStringLiteral("crypto")}, {QStringLiteral("ETH"), QStringLiteral("SOL")}, {},
                      QStringLiteral("crypto-duza"), QStringLiteral("ETH-PERP"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The labels are shifted against the arguments: the instruments go out as "picks" and the
    // symbols as "instruments". Lists are joined with commas, and an empty value keeps its line.
    EXPECT_EQ(file.readAll(), QByteArray("picks=crypto\ninstruments=ETH,SOL\nstyle=\npreset=crypto-duza\nsymbol=ETH-PERP\n"));
    // open() fails on a QFile that is already open, so it is closed before the second read.
    file.close();

    // The second trace replaces the first: the read below finds five lines, not ten.
    writeWelcomeTrace({}, {}, {}, {}, {});
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("picks=\ninstruments=\nstyle=\npreset=\nsymbol=\n")) << "a skipped chooser";
}

// -- the duza's panel captions --

TEST(DuzaTileLabelsTest, EachDuzaListsItsPanelCaptionsAndOtherIdsNone)
{
    struct Case {
        const char* id;
        int count;
        const char* first;
        const char* last;
    };
    const Case cases[] = {
        {"crypto-duza", 7, "CHART", "PEG BOARD"},     {"options-duza", 8, "CHART", "GEX PROFILE"},
        {"equity-research", 15, "CHART", "GEX PROFILE"}, {"fx-duza", 8, "FX MATRIX", "BRAZIL"},
        {"command-center", 8, "CHART", "NEWS"},        {"opening", 0, "", ""},
        {"", 0, "", ""},                               {"Crypto-Duza", 0, "", ""},
    };
    for (const Case& c : cases) {
        const QStringList labels = duzaTileLabels(QString::fromLatin1(c.id));
        // An ASSERT, because first() and last() must not be called on an empty list; the cases
        // that expect none leave the loop just after it.
        ASSERT_EQ(labels.size(), c.count) << c.id;
        if (c.count == 0)
            continue;
        EXPECT_EQ(labels.first(), QLatin1String(c.first)) << c.id;
        EXPECT_EQ(labels.last(), QLatin1String(c.last)) << c.id;
    }
}

TEST(DuzaTileChipsTest, ChipsWrapAndTheRestGoIntoAPlusChip)
{
    // Font metrics need a running application object, and a plain TEST has no fixture to provide
    // one.
    testing_support::onboardingTestApp();
    const QFontMetrics metrics(QFont{});
    const QStringList captions = duzaTileLabels(QStringLiteral("equity-research"));
    // Room for every chip: none is an overflow chip and every one is placed.
    const QList<DuzaTileChip> all = layoutDuzaTileChips(captions, metrics, QRect(0, 0, 4000, 400), 14, 26);
    ASSERT_EQ(all.size(), captions.size());
    EXPECT_FALSE(all.last().overflow);
    EXPECT_EQ(all.at(1).rect.left(), all.at(0).rect.left() + all.at(0).rect.width() + 5) << "5 px between chips";
    // A card of two lines: what does not fit is counted in the last chip.
    const QList<DuzaTileChip> some = layoutDuzaTileChips(captions, metrics, QRect(0, 0, 300, 90), 14, 26);
    // At least one placed chip and the overflow chip, so that `placed - 1` below is a valid index.
    ASSERT_GE(some.size(), 2);
    ASSERT_TRUE(some.last().overflow);
    const int placed = int(some.size()) - 1;
    // Of the 15 captions, 6 placed chips would leave "+9".
    EXPECT_EQ(some.last().text, QStringLiteral("+%1").arg(captions.size() - placed));
    // The same 5 px gap as above: right() is one less than the edge, so right() + 6 equals left +
    // width + 5.
    EXPECT_EQ(some.last().rect.left(), some.at(placed - 1).rect.right() + 6);
    for (const DuzaTileChip& chip : some) {
        // In numbers, a chip may end at 287 at the latest and, by the next check, start no lower
        // than 57.
        EXPECT_LE(chip.rect.right() + 1, 300 - 1 - 12) << chip.text.toStdString();
        EXPECT_LE(chip.rect.top(), 90 - 1 - 32) << chip.text.toStdString();
    }
}

} // namespace
} // namespace veltrane
