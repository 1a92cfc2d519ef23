// The command phrase table: spoken titles, the phrases each command gets, symbol and
// chart phrases, collisions, the trade-verb switch and the recognizer's hot words.
#include "voice/SpokenAliases.h"
#include "voice/VoiceCommandPhrases.h"
#include "voice/VoiceEngine.h"

#include "PhraseTableFixture.h"

#include <QSet>

#include <gtest/gtest.h>


namespace veltrane {
namespace {

using testing_support::feedPhraseFixture;
using testing_support::phraseFixtureCommands;

// The last rows fix the edges. Panel is dropped at the end of a title but kept when it is the only
// word left, a V without digits is a word and not a version, and a title of nothing but a number
// gives an empty string, which later means no phrases at all.
TEST(SpokenTitleTest, SaysTheTitleProperWithoutPrefixVersionsOrBrackets)
{
    const struct {
        const char* title;
        const char* spoken;
    } cases[] = {
        {"View: Toggle DOM V2 (Multi-lane depth ladder)", "dom"},
        {"View: Toggle Chart V3", "chart"},
        {"Macro: Toggle Net Liquidity (Fed B/S − TGA − RRP)", "net liquidity"},
        {"File: Quit", "quit"},
        {"Navigate: Go to Symbol…", "go to symbol"},
        {"View: toggle Heat Map & Tape Panel", "heat map and tape"},
        {"View: Panel", "panel"},
        {"View: Toggle 3", ""},
        {"Toggle Options V10 2", "options"},
        {"View: Toggle V", "v"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(spokenTitle(QString::fromUtf8(c.title)), QString::fromUtf8(c.spoken)) << c.title;
}

// A bracket is split at its slashes, and a name that occurs twice is kept at its first place, so
// (Liquidity) (Book Map / liquidity) gives liquidity, then book map. The three-word description of
// the DOM, a bracket that is never closed and a bare number give nothing.
TEST(SpokenTitleTest, AliasesComeFromShortBracketedNames)
{
    const struct {
        const char* title;
        QStringList aliases;
    } cases[] = {
        {"View: Toggle DOM V2 (Multi-lane depth ladder)", {}},
        {"View: Toggle Time & Sales (Tape / Prints)", {"tape", "prints"}},
        {"View: Toggle Heatmap (Liquidity) (Book Map / liquidity)", {"liquidity", "book map"}},
        {"View: Toggle Rates (Yield Curve", {}},
        {"View: Toggle Tape (T&S) (4)", {"t and s"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(spokenTitleAliases(QString::fromUtf8(c.title)), c.aliases) << c.title;
}

// The two functions differ in the risk.reset row, where the category alone makes it a trade verb.
// Verbs count as whole words inside an id and in any case: deck.ARM matches, deck.armed doesn't,
// and orderCancelAll matches in the middle. A view.panel id is exempt even when it ends in
// flatten, since toggling a panel sends no order.
TEST(TradeVerbTest, TradeCategoriesIdsAndVerbSegmentsAreTradeVerbs)
{
    const struct {
        const char* id;
        const char* category;
        bool command;
        bool idOnly;
    } cases[] = {
        {"trade.flattenAll", "Trade", true, true},
        {"Trade.Reverse", "Orders", true, true},
        {"risk.reset", "trade", true, false},
        {"view.panel.orderEntry", "View", false, false},
        {"view.panel.flatten", "View", false, false},
        {"dom.flattenSymbol", "DOM", true, true},
        {"ladder.orderCancelAll", "DOM", true, true},
        {"deck.ARM", "Deck", true, true},
        {"deck.armed", "Deck", false, false},
        {"workspace.save", "Workspace", false, false},
    };
    for (const auto& c : cases) {
        // The title holds no verb, so the result can come only from the id or the category.
        const PhraseCommand command{c.id, "X: Y", c.category, {}};
        EXPECT_EQ(isTradeVerbCommand(command), c.command) << c.id;
        EXPECT_EQ(isTradeVerbCommandId(QString::fromLatin1(c.id)), c.idOnly) << c.id;
    }
}

// One expected table entry. The defaults describe a phrase that has no action, isn't detached and
// carries neither symbol nor timeframe, so a row lists just what differs.
struct PhraseCase {
    const char* phrase;
    const char* commandId;  // null: not in the table
    const char* action = "";
    bool detached = false;
    // Null means the slot must be absent, which is stricter than being empty.
    const char* symbol = nullptr;
    const char* timeframe = nullptr;
};

// Looks each phrase up by its exact key, without the clean-up that matchPhrase does, so the
// phrases in the rows must be in lower case with single blanks.
void expectPhrases(const QHash<QString, PhraseEntry>& table, std::initializer_list<PhraseCase> cases)
{
    for (const PhraseCase& c : cases) {
        SCOPED_TRACE(c.phrase);
        const auto found = table.constFind(QString::fromUtf8(c.phrase));
        if (!c.commandId) {
            EXPECT_EQ(found, table.cend());
            continue;
        }
        // A fatal failure here leaves this helper and skips the remaining rows, but the calling
        // test goes on. It has to come before found is dereferenced, as the end iterator points at
        // no entry.
        ASSERT_NE(found, table.cend());
        EXPECT_EQ(found->commandId, QLatin1String(c.commandId));
        EXPECT_EQ(found->slotMap.value("action").toString(), QLatin1String(c.action));
        EXPECT_EQ(found->slotMap.value("detached").toBool(), c.detached);
        // A missing key also reads as false, so the value check above can't tell whether the slot
        // was written. The same goes for symbol and timeframe, where a missing key reads as an
        // empty string.
        ASSERT_TRUE(found->slotMap.contains("detached"));
        EXPECT_EQ(found->slotMap.value("symbol").toString(), QLatin1String(c.symbol ? c.symbol : ""));
        EXPECT_EQ(found->slotMap.contains("symbol"), c.symbol != nullptr);
        EXPECT_EQ(found->slotMap.value("timeframe").toString(), QLatin1String(c.timeframe ? c.timeframe : ""));
        EXPECT_EQ(found->slotMap.contains("timeframe"), c.timeframe != nullptr);
    }
}

TEST(PhraseTableTest, EveryCommandHasItsPhrasesWithTheirSlots)
{
    VoiceEngine engine;
    feedPhraseFixture(engine);
    const QHash<QString, PhraseEntry> table = engine.phrases();
    expectPhrases(table, {
        {"watchlist", "view.panel.watchlist", "open"},
        {"open watchlist", "view.panel.watchlist", "open"},
        {"close watchlist", "view.panel.watchlist", "close"},
        {"focus journal board", "view.panel.journal", "focus"},
        {"net liquidity", "view.panel.netLiquidity", "open"},
        {"open order entry", "view.panel.orderEntry", "open"},
        {"open dom detached", "view.panel.domV2", "open", true},
        {"open dom floating", "view.panel.domV2", "open", true},
        {"close dom", "view.panel.domV2", "close"},
        {"workspace save", "workspace.save", "exec"},
        {"file quit", "file.quit", "exec"},
        {"nq dom", "view.panel.domV2", "open", false, "NQ"},
        {"es watchlist", "view.panel.watchlist", "open", false, "ES"},
        {"qqq net liquidity", "view.panel.netLiquidity", "open", false, "QQQ"},
        {"chart nq five minute", "view.panel.chartCanvas", "open", false, "NQ", "5m"},
        {"chart qqq weekly", "view.panel.chartCanvas", "open", false, "QQQ", "1w"},
        // One-word titles only with their category; no trade verb while the switch is off.
        {"quit", nullptr},
        {"save", nullptr},
        {"flatten all positions", nullptr},
        {"trade arm", nullptr},
        {"destroy the terminal", nullptr},
        {"open dom ladder", nullptr},
        {"es open watchlist", nullptr},
    });
    // Lookups clean up the spoken text first, so a key with a capital or a double blank could
    // never be matched.
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        EXPECT_FALSE(it->commandId.startsWith(QLatin1String("trade."))) << it.key().toStdString();
        EXPECT_EQ(it.key(), it.key().simplified());
        EXPECT_EQ(it.key(), it.key().toLower());
    }
    // Without collisions each generated phrase has its own key, which is what lets the sum below
    // equal the table size.
    EXPECT_TRUE(engine.phraseCollisions().isEmpty());
    // 6 panels with 6 phrases each, 2 plain commands, 11 symbols by 6 panels, 11 by 8 timeframes.
    EXPECT_EQ(table.size(), 36 + 2 + 66 + 88);
}

TEST(PhraseTableTest, TradeVerbsEnterOnlyWhileTheSwitchIsOn)
{
    VoiceEngine engine;
    feedPhraseFixture(engine);
    // Size with the switch off, compared again at the end to show that switching back leaves no
    // trade phrase behind.
    const qsizetype without = engine.phrases().size();
    engine.setTradeVerbsEnabled(true);
    expectPhrases(engine.phrases(), {
        {"flatten all positions", "trade.flattenAll", "exec"},
        {"trade flatten all positions", "trade.flattenAll", "exec"},
        {"trade arm", "trade.armToggle", "exec"},
        {"arm", nullptr},
    });
    engine.setTradeVerbsEnabled(false);
    expectPhrases(engine.phrases(), {{"flatten all positions", nullptr}, {"trade arm", nullptr}});
    EXPECT_EQ(engine.phrases().size(), without);
}

// Two kinds of collision are set up. Watchlist V3 is spoken like Watchlist because versions are
// dropped, and it loses as the later command. The ES DOM alert comes last in the list and still
// beats the symbol phrase for the DOM panel, so command phrases must be entered before symbol
// phrases.
TEST(PhraseTableTest, TheEarlierCommandKeepsACollidingPhraseAndItIsWarnedOnce)
{
    QList<PhraseCommand> commands = phraseFixtureCommands();
    commands.append({"view.panel.watchlistV3", "View: Toggle Watchlist V3", "View", {}});
    // A symbol phrase loses to a command phrase that says the same.
    commands.append({"alerts.esDom", "Alerts: ES DOM", "Alerts", {}});
    VoiceEngine engine;
    feedPhraseFixture(engine, commands);

    QStringList warnings;
    // Qt takes a plain function pointer as message handler, so the lambda can't capture anything.
    // It reaches the local list through this static pointer, which it can name without a capture.
    static QStringList* sink = nullptr;
    sink = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtWarningMsg && text.startsWith(QLatin1String("voice: phrase collision")))
            sink->append(text);
    });
    const QStringList first = engine.phraseCollisions();
    // Forces a second build, to tell the list of collisions, made anew by each build, from the
    // warnings, written once per collision.
    engine.rebuildGrammarLive();
    const QStringList second = engine.phraseCollisions();
    // The handler is global to the process and writes into a local list, so it must be put back
    // before that list goes out of scope.
    qInstallMessageHandler(previous);

    EXPECT_TRUE(first.contains("'watchlist': view.panel.watchlist shadows view.panel.watchlistV3"));
    EXPECT_TRUE(first.contains("'open watchlist detached': view.panel.watchlist shadows view.panel.watchlistV3"));
    EXPECT_TRUE(first.contains("'es dom': alerts.esDom shadows view.panel.domV2"));
    EXPECT_EQ(engine.phrases().value("es dom").commandId, QStringLiteral("alerts.esDom"));
    EXPECT_EQ(engine.phrases().value("watchlist").commandId, QStringLiteral("view.panel.watchlist"));
    EXPECT_EQ(second, first) << "every build lists its collisions";
    EXPECT_EQ(warnings.size(), first.size()) << "but each is written once";
    EXPECT_TRUE(warnings.contains("voice: phrase collision 'es dom': alerts.esDom shadows view.panel.domV2"));
}

// The three commands fail in different ways: a title that is only a number, an empty id, and a
// title without a word in it. Symbols are set too, so this also shows that no phrase such as a
// bare symbol is made for a panel without a spoken name.
TEST(PhraseTableTest, CommandsWithoutIdOrSpokenTitleAddNothing)
{
    VoiceEngine engine;
    feedPhraseFixture(engine, {{"view.panel.seven", "View: Toggle 7", "View", {}},
                               {"", "View: Toggle Tape", "View", {}},
                               {"misc.x", QString::fromUtf8("—: …"), "", {}}});
    EXPECT_TRUE(engine.phrases().isEmpty());
    EXPECT_TRUE(engine.phraseCollisions().isEmpty());
}

TEST(PhraseTableTest, WithoutAChartPanelThereAreNoChartPhrases)
{
    QList<PhraseCommand> commands;
    for (const PhraseCommand& command : phraseFixtureCommands()) {
        if (command.id != QLatin1String("view.panel.chartCanvas"))
            commands.append(command);
    }
    // With the main chart panel gone, the chart phrases go to this other chart panel instead of
    // vanishing.
    commands.append({"view.panel.chartSeasonal", "View: Toggle Chart Seasonality", "View", {}});
    VoiceEngine engine;
    feedPhraseFixture(engine, commands);
    expectPhrases(engine.phrases(), {{"chart es five minute", "view.panel.chartSeasonal", "open", false, "ES", "5m"}});

    commands.removeLast();
    // The symbols are the same as before, and an unchanged list causes no rebuild. The new command
    // source must mark the table as stale by itself, or the old chart phrases would still be found
    // below.
    feedPhraseFixture(engine, commands);
    for (const QString& phrase : engine.phrases().keys())
        EXPECT_FALSE(phrase.startsWith(QLatin1String("chart "))) << phrase.toStdString();
}

TEST(PhraseTableTest, MatchPhraseIgnoresCaseAndSpacingAndLeavesOutsAloneOnAMiss)
{
    VoiceEngine engine;
    feedPhraseFixture(engine);
    QString id = QStringLiteral("untouched");
    // Filled beforehand so that a miss that clears the map, and not just one that writes to it, is
    // noticed.
    QVariantMap slotMap{{"keep", 1}};
    EXPECT_FALSE(engine.matchPhrase(QStringLiteral("destroy the terminal"), &id, &slotMap));
    EXPECT_EQ(id, QStringLiteral("untouched"));
    EXPECT_EQ(slotMap, (QVariantMap{{"keep", 1}}));

    EXPECT_TRUE(engine.matchPhrase(QStringLiteral("  Open   DOM\t "), &id, &slotMap));
    EXPECT_EQ(id, QStringLiteral("view.panel.domV2"));
    EXPECT_EQ(slotMap.value("action").toString(), QStringLiteral("open"));
    // Either out pointer may be null, and a caller can ask for the slots without the id.
    EXPECT_TRUE(engine.matchPhrase(QStringLiteral("CHART ES ONE MINUTE"), nullptr, &slotMap));
    EXPECT_EQ(slotMap.value("timeframe").toString(), QStringLiteral("1m"));
    EXPECT_TRUE(engine.matchPhrase(QStringLiteral("file quit"), nullptr, nullptr));
}

TEST(PhraseTableTest, SymbolsAreCleanedAndAnUnchangedListRebuildsNothing)
{
    VoiceEngine engine;
    engine.setCommandSource([] { return phraseFixtureCommands(); });
    // Blanks are trimmed, letters raised to upper case, and empty or repeated entries dropped,
    // which leaves ES and NQ. The second setSymbols call passes that same list and therefore
    // counts as no change.
    engine.setSymbols({"es", " nq ", "ES", "  ", ""});
    EXPECT_EQ(engine.symbols(), (QStringList{"ES", "NQ"}));
    engine.phrases();
    EXPECT_EQ(engine.phraseTableBuilds(), 1);
    engine.setSymbols({"ES", "NQ"});
    engine.setTradeVerbsEnabled(false);
    engine.phrases();
    engine.phraseCollisions();
    EXPECT_EQ(engine.phraseTableBuilds(), 1);

    // The same symbols in another order do count as a change.
    engine.setSymbols({"NQ", "ES"});
    EXPECT_EQ(engine.phraseTableBuilds(), 1) << "built only when read";
    EXPECT_TRUE(engine.phrases().contains("nq dom"));
    EXPECT_EQ(engine.phraseTableBuilds(), 2);
}

TEST(PhraseTableTest, TheTableFollowsItsCommandSourceAtTheNextRead)
{
    QList<PhraseCommand> commands = phraseFixtureCommands();
    VoiceEngine engine;
    // The source holds a reference, so a later append is visible to the next build. The list is
    // declared before the engine and so outlives it.
    engine.setCommandSource([&commands] { return commands; });
    EXPECT_FALSE(engine.phrases().contains("open rates"));
    commands.append({"view.panel.rates", "View: Toggle Rates", "View", {}});
    EXPECT_FALSE(engine.phrases().contains("open rates")) << "not marked: the old table stands";
    engine.rebuildGrammarLive();
    EXPECT_EQ(engine.phrases().value("open rates").commandId, QStringLiteral("view.panel.rates"));
}

TEST(PhraseTableTest, HotwordsAreSymbolsNamesCommandWordsAndTimeframesOnce)
{
    VoiceEngine engine;
    engine.setSymbols({"ES", "NQ", "DOW"});
    const QStringList words = engine.hotwords();
    // Guards the slices below: at least the three symbols and the eight timeframes must be there.
    // Symbols come first, in their own order, and timeframes last.
    ASSERT_GE(words.size(), 3 + 8);
    EXPECT_EQ(words.mid(0, 3), (QStringList{"es", "nq", "dow"}));
    QStringList timeframes;
    for (const auto& pair : timeframePhrases())
        timeframes.append(pair.first);
    EXPECT_EQ(words.mid(words.size() - 8), timeframes);
    EXPECT_EQ(words.count("open"), 1);
    EXPECT_EQ(words.count("dow"), 1) << "a symbol that is also a spoken name comes once";
    // A set drops repeats, so equal sizes prove that no word comes twice.
    EXPECT_EQ(QSet<QString>(words.cbegin(), words.cend()).size(), words.size());
    for (const QString& alias : spokenSymbolAliases().keys())
        EXPECT_TRUE(words.contains(alias)) << alias.toStdString();
    for (const QString& word : voiceCommandWords())
        EXPECT_TRUE(words.contains(word)) << word.toStdString();
    // 3 symbols, 41 names besides "dow", 14 command words, 8 timeframes.
    EXPECT_EQ(words.size(), 3 + 41 + 14 + 8);
}

} // namespace
} // namespace veltrane
