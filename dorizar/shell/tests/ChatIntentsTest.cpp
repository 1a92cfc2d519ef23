// The fixed intents of the chat window and the voice line: misspellings, the duza and
// forecast phrases, the related-market baskets, and what a typed line opens or answers.
#include "shell/IntentMatching.h"
#include "shell/MainShellWindow.h"

#include "charts/ChartCanvasV3.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/TimeframeBus.h"
#include "panels/framework/OverviewWindow.h"
#include "shell/PanelKeys.h"
#include "shell/ShellPanelState.h"
#include "ui/Translate.h"
#include "voice/KnowledgeDatabank.h"
#include "voice/VoiceAssistant.h"
#include "voice/tests/SquawkTestVoice.h"

#include "ChildTestProcess.h"
#include "ShellTestSupport.h"

#include <DockWidget.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextBrowser>

#include <memory>
#include <optional>

namespace veltrane {
namespace {

// -- the pure helpers --

TEST(ChatIntentEditDistance, BoundedLevenshteinOverCodeUnits)
{
    // The bound is inclusive. "kitten" becomes "sitting" in three edits (k to s, e to i, a final
    // g), so bound 3 accepts the pair and bound 2 rejects it; the empty string reaches "abc" with
    // three insertions in the same way.
    const struct {
        const char* a;
        const char* b;
        int bound;
        bool within;
    } cases[] = {
        {"forcast", "forecast", 2, true},
        {"footprint", "forecast", 2, false},
        {"forecast", "forecast", 0, true},
        {"enrgy", "energy", 2, true},
        {"kitten", "sitting", 3, true},
        {"kitten", "sitting", 2, false},
        // The lengths alone rule it out.
        {"ab", "abcdef", 3, false},
        {"", "abc", 3, true},
        {"", "", 0, true},
        // A transposition is two edits, and case counts.
        {"ab", "ba", 1, false},
        {"ab", "ba", 2, true},
        {"Oil", "oil", 0, false},
        // A row can exceed the bound early only when every later cell must too.
        {"xbcdef", "abcdef", 1, true},
        {"abcdex", "abcdef", 1, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isWithinEditDistance(QString::fromUtf8(c.a), QString::fromUtf8(c.b), c.bound), c.within)
            << c.a << " / " << c.b << " bound " << c.bound;
        // The distance is the same in both directions, so swapping the arguments must not change
        // the answer, even where an implementation treats the shorter string or the row and column
        // strings differently.
        EXPECT_EQ(isWithinEditDistance(QString::fromUtf8(c.b), QString::fromUtf8(c.a), c.bound), c.within)
            << "symmetric: " << c.b << " / " << c.a;
    }
}

TEST(ChatIntentBaskets, SymbolFirstThenItsGroupInBasketOrder)
{
    // The asked symbol comes first in upper case, then the rest of its group in a fixed order
    // without repeating it: NQ moves ahead of ES, and YM, RTY and VIX stay where they were. A
    // symbol that is not itself in the list, such as MCL, PA or the contract CLZ5, is followed by
    // the whole group. The stock AAPL gets the index group.
    const struct {
        const char* symbol;
        QStringList basket;
    } cases[] = {
        {"ES", {"ES", "NQ", "YM", "RTY", "VIX"}},
        {"NQ", {"NQ", "ES", "YM", "RTY", "VIX"}},
        {"CL", {"CL", "NG", "RB", "HO"}},
        {"MCL", {"MCL", "CL", "NG", "RB", "HO"}},
        {"clz5", {"CLZ5", "CL", "NG", "RB", "HO"}},
        {"GC", {"GC", "SI", "HG", "PL"}},
        {"PA", {"PA", "GC", "SI", "HG", "PL"}},
        {"ZN", {"ZN", "ZB", "ZF", "ZT"}},
        {"UB", {"UB", "ZB", "ZN", "ZF", "ZT"}},
        {"ZS", {"ZS", "ZC", "ZW"}},
        {"6J", {"6J", "6E", "6B", "DX"}},
        {"DX", {"DX", "6E", "6B", "6J"}},
        {"AAPL", {"AAPL", "ES", "NQ", "YM", "RTY", "VIX"}},
        {"VIX", {"VIX", "ES", "NQ", "YM", "RTY"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(relatedBasket(QString::fromLatin1(c.symbol)), c.basket) << c.symbol;
}

TEST(ChatIntentPhrases, ForecastRequestsIncludingMisspellings)
{
    // Examples of the tolerance: "forcst" lacks the e and the a of "forecast", two edits, and
    // passes. "settup" is one insertion away from "setup" and passes, while "seetupp" is two away
    // and fails. An instrument alone does not make a forecast, as "how's ES looking" shows.
    const struct {
        const char* text;
        bool forecast;
    } cases[] = {
        {"give me a forcast for XLK", true},
        {"forecast ES", true},
        {"what's the analyis on NQ", true},
        {"outlok for gold", true},
        {"set me up on CL", true},
        {"where is it going", true},
        {"Where's it going?", true},
        {"WHAT'S NEXT", true},
        {"predicton for crude", true},
        // Two edits are allowed against a long keyword, one against "setup".
        {"forcst ES", true},
        {"settup CL", true},
        {"seetupp CL", false},
        {"how's ES looking", false},
        {"price of NQ", false},
        {"open the GEX panel", false},
        {"what is a footprint", false},
        // Short words never count as a keyword, however close.
        {"set", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matchForecastIntent(QString::fromUtf8(c.text)), c.forecast) << c.text;
}

TEST(ChatIntentPhrases, OpenCues)
{
    // A topic is not a cue: "macro oil" counts as a request to open something, "price of oil" does
    // not. The word duza is a cue by itself, and letter case is ignored.
    const struct {
        const char* text;
        bool open;
    } cases[] = {
        {"overview of oil", true},
        {"macro oil", true},
        {"Show Me rates", true},
        {"credit duza", true},
        {"price of oil", false},
        {"tell me about credit", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matchOpenIntent(QString::fromUtf8(c.text)), c.open) << c.text;
}

TEST(ChatIntentPhrases, DuzaTableFirstMatchingRowWins)
{
    // Row order matters where a phrase fits several rows: "macro oil" must give the oil board and
    // "macro energy" the energy board, so the bare "macro" row may win only when nothing more
    // specific matches. Longer words tolerate slips: "enrgi" is two edits from "energy" and "rats"
    // one from "rates", but "rqtxs" is two from "rates" and finds nothing.
    const struct {
        const char* text;
        const char* preset;
        const char* title;
    } cases[] = {
        {"give me an overview of macro oil", "oil-duza", "Oil & Energy duza"},
        {"macro energy", "energy-duza", "Energy duza"},
        {"show me rates", "rates-duza", "Rates duza"},
        {"the yield curve", "rates-duza", "Rates duza"},
        {"credit duza", "credit-duza", "Credit duza"},
        {"enrgy", "energy-duza", "Energy duza"},
        {"enrgi", "energy-duza", "Energy duza"},
        {"show me rats", "rates-duza", "Rates duza"},
        {"show me rqtxs", "", ""},
        {"premarket board", "morning-brief", "Morning Brief prep board"},
        {"pre market checklist", "morning-brief", "Morning Brief prep board"},
        {"central bank watch", "policydesk", "Policy duza"},
        {"bitcoin", "crypto-duza", "Crypto duza"},
        {"fiscal", "fiscal-duza", "Federal Money duza"},
        {"macro", "global-macro", "Global Macro board"},
        // "oil" must be exact: three letters tolerate no edit.
        {"show me oli", "", ""},
        {"how's ES looking", "", ""},
    };
    for (const auto& c : cases) {
        // The marker text shows whether the function wrote to the title at all; without a match it
        // must return an empty preset and leave the caller's string alone.
        QString title = QStringLiteral("untouched");
        const QString preset = duzaPresetForPhrase(QString::fromUtf8(c.text), &title);
        EXPECT_EQ(preset, QString::fromUtf8(c.preset)) << c.text;
        // An empty preset in the table means that no match is expected, so the title to compare
        // with is then the marker and not the row's own title.
        EXPECT_EQ(title, *c.preset ? QString::fromUtf8(c.title) : QStringLiteral("untouched")) << c.text;
    }
    EXPECT_EQ(duzaPresetForPhrase(QStringLiteral("show me rates")), QStringLiteral("rates-duza"))
        << "the title is optional";
}

// -- the shell --

class ChatIntentsTest : public testing_support::SkippedStartupShellFixture {
protected:
    // Gives an empty string while no transcript exists, so a test on a shell without a chat window
    // fails on the comparison and not on a null pointer.
    QString chatText() const { return shell->chatTranscript ? shell->chatTranscript->toPlainText() : QString(); }

    // Types a line into the chat window and sends it.
    void ask(const QString& line)
    {
        // The window is shown before the input is used, since the line is typed into its field.
        // The transcript keeps growing from one call to the next, which is why the tests compare
        // its end and not its whole text.
        shell->showChatWindow();
        shell->chatInput->setText(line);
        shell->answerChatQuestion();
    }

    OverviewWindow* overview() const
    {
        // Looked up afresh on each call, so it follows a test that replaces the shell. The result
        // is null when no Overview is registered or the window is of another type.
        return qobject_cast<OverviewWindow*>(shell->panelState->panelKindWindows.value(QStringLiteral("Overview")));
    }

    // The symbols the Overview draws tiles for, read from an offscreen render.
    QStringList renderedOverviewTiles() const
    {
        OverviewWindow* panel = overview();
        if (!panel)
            return {};
        panel->resize(900, 500);
        // grab() paints the panel at once, so the tile list can be read without waiting for the
        // event loop. The picture itself is thrown away.
        panel->grab();
        QStringList symbols;
        for (const OverviewWindow::TileHit& hit : panel->tileHits())
            symbols.append(hit.symbol);
        return symbols;
    }
};

TEST_F(ChatIntentsTest, SymbolFromPhraseTakesCuedOrLastInstrument)
{
    // With two instruments the last one wins, so "NQ or ES" gives ES, unless a cue word stands
    // right before one: "for NQ or ES" gives NQ. Spoken names are translated, gold to GC and the
    // dow to YM. A ticker such as Xlk is found in mixed case, but GEX is taken as a symbol only
    // when written in capitals.
    const struct {
        const char* text;
        const char* symbol;
    } cases[] = {
        {"give me a forcast for XLK", "XLK"},
        {"what is es doing", "ES"},
        {"how is meta", "META"},
        {"outlok for gold", "GC"},
        {"NQ or ES", "ES"},
        {"for NQ or ES", "NQ"},
        {"break down the dow", "YM"},
        {"set me up on CL", "CL"},
        {"open the GEX panel", "GEX"},
        {"where is it going", ""},
        {"show me rates", ""},
        {"Xlk please", "XLK"},
        {"Gex please", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shell->symbolFromPhrase(QString::fromUtf8(c.text)), QString::fromUtf8(c.symbol)) << c.text;
}

TEST_F(ChatIntentsTest, ForecastPresetFollowsTheSettingOnlyWhenItNamesACataloguePreset)
{
    // The fallback depends on the instrument: the futures ES and CLZ5 get the prep board, the
    // stock XLK the analysis board. The stored id must match a catalogue preset including its
    // case, so "Rates-Duza" is treated like an unknown name and falls back.
    const struct {
        const char* setting;
        const char* symbol;
        const char* preset;
    } cases[] = {
        {"", "ES", "pre-market-prep"},
        {"", "CLZ5", "pre-market-prep"},
        {"", "XLK", "analysis"},
        {"rates-duza", "ES", "rates-duza"},
        {"rates-duza", "XLK", "rates-duza"},
        {"no-such-desk", "ES", "pre-market-prep"},
        {"Rates-Duza", "XLK", "analysis"},
    };
    for (const auto& c : cases) {
        // Stored anew in each pass, because forecastPresetFor() is called without a shell and
        // takes just the symbol; the setting is its other input.
        testing_support::storeSetting(QStringLiteral("voice/forecast_preset"), QString::fromLatin1(c.setting));
        EXPECT_EQ(MainShellWindow::forecastPresetFor(QString::fromLatin1(c.symbol)), QString::fromLatin1(c.preset))
            << c.setting << " / " << c.symbol;
    }
}

TEST_F(ChatIntentsTest, ChartRequestOpensTheChartOnItsSymbolAndTimeframe)
{
    ask(QStringLiteral("open a 1 minute ES chart"));

    EXPECT_TRUE(chatText().endsWith(QLatin1String("Opened the ES chart on the 1 minute."))) << chatText().toStdString();
    // The reply is only text, so the buses, the chart's own timeframe and the dock are checked as
    // well. "1 minute" has to arrive as the timeframe "1m" on both the bus and the chart.
    EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("ES"));
    EXPECT_EQ(shell->timeframeBus->timeframe(), QStringLiteral("1m"));
    ASSERT_NE(shell->chartCanvas, nullptr);
    EXPECT_EQ(shell->chartCanvas->parts().identity.timeframe, QStringLiteral("1m"));
    ads::CDockWidget* dock = shell->panelState->singletonDocks.value(QLatin1String(kChartDockKey));
    ASSERT_NE(dock, nullptr);
    EXPECT_FALSE(dock->isClosed());
    // The status line stays empty because the request was answered on the spot and no assistant
    // turn was left running.
    EXPECT_TRUE(shell->chatStatusLabel->text().isEmpty());

    // Without a symbol or timeframe the reply leaves them out.
    QString reply;
    // ES and 1m are still on the buses from the line above, yet the reply must mention just what
    // this phrase named. The word "chart" alone is no request either: the question about a chart
    // pattern below is turned down.
    ASSERT_TRUE(shell->openChartFromPhrase(QStringLiteral("show me the chart"), &reply));
    EXPECT_EQ(reply, QStringLiteral("Opened the chart."));
    EXPECT_FALSE(shell->openChartFromPhrase(QStringLiteral("what is a chart pattern"), &reply));
}

TEST_F(ChatIntentsTest, DuzaRequestAppliesItsPresetAndNamesIt)
{
    // The bus column is what the symbol bus must hold afterwards. "oil" names an instrument, CL,
    // so that reply ends in ", on CL"; rates and credit name none, so the bus stays empty and the
    // reply leaves the symbol out.
    const struct {
        const char* line;
        const char* preset;
        const char* reply;
        const char* bus;
    } cases[] = {
        {"show me rates", "rates-duza", "I've opened the Rates duza.", ""},
        {"credit duza", "credit-duza", "I've opened the Credit duza.", ""},
        {"give me an overview of macro oil", "oil-duza", "I've opened the Oil & Energy duza, on CL.", "CL"},
        {"pull up the volatility board for NQ", "voldesk", "I've opened the Volatility duza, on NQ.", "NQ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Without this a symbol left by an earlier line would still be on the bus, and the rows
        // that expect an empty bus would depend on their place in the table.
        shell->symbolBus->clear();
        ask(QString::fromUtf8(c.line));
        EXPECT_TRUE(chatText().endsWith(QString::fromUtf8(c.reply))) << chatText().toStdString();
        EXPECT_EQ(shell->currentPresetId, QString::fromUtf8(c.preset));
        EXPECT_EQ(shell->symbolBus->symbol(), QString::fromUtf8(c.bus));
    }

    // A duza named without a cue to open it or a forecast is left for the assistant.
    QString reply = QStringLiteral("untouched");
    EXPECT_FALSE(shell->runDuzaOrForecastIntent(QStringLiteral("tell me about credit"), &reply));
    EXPECT_EQ(reply, QStringLiteral("untouched"));
    // voldesk is the preset of the table's last row, so this check has to change along with the
    // order of the rows.
    EXPECT_EQ(shell->currentPresetId, QStringLiteral("voldesk")) << "nothing was laid out";
}

TEST_F(ChatIntentsTest, ForecastLaysOutThePrepBoardWithTheOverviewOnTheBasket)
{
    // The rows run in one shell, so each later line has to retarget a board that is already laid
    // out. The basket also shrinks, from five symbols for ES to four for CL, which shows up tiles
    // left over from the line before.
    const struct {
        const char* line;
        const char* bus;
        QStringList overview;
    } cases[] = {
        {"forecast ES", "ES", {"ES", "NQ", "YM", "RTY", "VIX"}},
        {"forecast CL", "CL", {"CL", "NG", "RB", "HO"}},
        {"set me up on ZN", "ZN", {"ZN", "ZB", "ZF", "ZT"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ask(QString::fromUtf8(c.line));
        EXPECT_TRUE(chatText().endsWith(
            QStringLiteral("I don't call the move — I've laid out the pre-market board for %1, linked to it. "
                           "Read the structure yourself.")
                .arg(QLatin1String(c.bus))))
            << chatText().toStdString();
        EXPECT_EQ(shell->currentPresetId, QStringLiteral("pre-market-prep"));
        EXPECT_EQ(shell->symbolBus->symbol(), QString::fromLatin1(c.bus));
        ASSERT_NE(overview(), nullptr);
        // The stored list and the painted tiles are compared separately: the list could be right
        // while the panel still drew the tiles of the previous basket.
        EXPECT_EQ(overview()->symbols(), c.overview);
        EXPECT_EQ(renderedOverviewTiles(), c.overview) << "the panel repaints its new tiles";
    }
}

TEST_F(ChatIntentsTest, ForecastForAStockLinksTheAnalysisBoard)
{
    // No setting is stored yet, so the stock takes its fallback board. The line is dispatched
    // directly, and the chat window is never opened in this test.
    ASSERT_TRUE(shell->dispatchChatIntent(QStringLiteral("give me a forcast for XLK")));
    EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("XLK"));
    EXPECT_EQ(shell->currentPresetId, QStringLiteral("analysis"));

    // Changed while the shell is running: the next forecast has to follow the new value without a
    // restart.
    testing_support::TestSettings().setValue(QStringLiteral("voice/forecast_preset"), QStringLiteral("market-pulse"));
    ASSERT_TRUE(shell->dispatchChatIntent(QStringLiteral("give me a forcast for XLK")));
    EXPECT_EQ(shell->currentPresetId, QStringLiteral("market-pulse"));
}

TEST_F(ChatIntentsTest, ForecastWithoutAnInstrumentUsesTheBusOrIsPassedOn)
{
    // The phrase names no instrument, so the symbol comes from the bus: GC appears in the reply
    // and its metals basket in the Overview.
    shell->symbolBus->setSymbol(QStringLiteral("GC"));
    QString reply;
    ASSERT_TRUE(shell->runDuzaOrForecastIntent(QStringLiteral("where is it going"), &reply));
    EXPECT_EQ(reply, QStringLiteral("I don't call the move — I've laid out the pre-market board for GC, linked to it. "
                                    "Read the structure yourself."));
    EXPECT_EQ(shell->currentPresetId, QStringLiteral("pre-market-prep"));
    ASSERT_NE(overview(), nullptr);
    EXPECT_EQ(overview()->symbols(), (QStringList{"GC", "SI", "HG", "PL"}));

    shell->symbolBus->clear();
    // Moves the current preset away from the prep board laid out above. Otherwise the last check
    // could not tell a refused request from one that laid out the same board again.
    shell->applyPreset(QStringLiteral("minimal"));
    reply = QStringLiteral("untouched");
    EXPECT_FALSE(shell->runDuzaOrForecastIntent(QStringLiteral("where is it going"), &reply));
    EXPECT_EQ(reply, QStringLiteral("untouched"));
    EXPECT_EQ(shell->currentPresetId, QStringLiteral("minimal"));
}

TEST_F(ChatIntentsTest, PrepPresetPointsItsOverviewAtTheBusSymbolsBasket)
{
    // Set before the preset is applied, because the basket is taken from the bus while the board
    // is being laid out; no chat line is involved here.
    shell->symbolBus->setSymbol(QStringLiteral("6E"));
    shell->applyPreset(QStringLiteral("pre-market-prep"));
    ASSERT_NE(overview(), nullptr);
    EXPECT_EQ(overview()->symbols(), (QStringList{"6E", "6B", "6J", "DX"}));

    // An empty bus leaves the Overview's own list.
    shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
    // The shell is a new one with nothing put on its bus. Assigning it destroyed the old shell
    // only after the new one had been built, so both were alive for a moment.
    shell->applyPreset(QStringLiteral("pre-market-prep"));
    ASSERT_NE(overview(), nullptr);
    EXPECT_EQ(overview()->symbols(), OverviewWindow::defaultSymbols());
}

TEST_F(ChatIntentsTest, DispatchWritesTheReplyAndReportsWhatItTook)
{
    shell->showChatWindow();
    EXPECT_TRUE(shell->dispatchChatIntent(QStringLiteral("open a 1 minute ES chart")));
    EXPECT_TRUE(chatText().endsWith(QLatin1String("Opened the ES chart on the 1 minute.")));
    // Kept so that the refused question can be shown to add nothing, neither the line itself nor a
    // reply. Writing down the user's line is thus not the dispatcher's work.
    const QString before = chatText();
    EXPECT_FALSE(shell->dispatchChatIntent(QStringLiteral("what is a footprint")));
    EXPECT_EQ(chatText(), before);

    // Without a chat window the intent still runs.
    shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
    // showChatWindow() was not called on this new shell, so the reply has no transcript to go to;
    // the symbol on the bus proves that the forecast ran all the same.
    EXPECT_TRUE(shell->dispatchChatIntent(QStringLiteral("forecast ES")));
    EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("ES"));
}

TEST_F(ChatIntentsTest, SpokenChatReadsTheIntentReplyAloud)
{
    // Created before the first line is asked, so that it is there to catch the speech.
    testing_support::SquawkTestRig squawk;
    testing_support::TestSettings().setValue(QStringLiteral("voice/chat_speak"), true);
    ask(QStringLiteral("show me rates"));
    EXPECT_EQ(squawk.drain(), (QStringList{"I've opened the Rates duza."}));

    // The switch is changed between two lines in the same shell, so it has to be read for each
    // reply. The rig was drained above, and an empty result here therefore speaks for the second
    // line alone.
    testing_support::TestSettings().setValue(QStringLiteral("voice/chat_speak"), false);
    ask(QStringLiteral("credit duza"));
    EXPECT_TRUE(squawk.drain().isEmpty());
}

TEST_F(ChatIntentsTest, WithoutAnAssistantAnUnmatchedLineSaysTheBrainIsNotLoaded)
{
    // A precondition: the base fixture leaves the voice engine unset, and the tests further down
    // that want an assistant call setupVoiceEngine() themselves.
    ASSERT_EQ(shell->voiceAssistant, nullptr);
    ask(QStringLiteral("what is a footprint"));
    EXPECT_TRUE(chatText().endsWith(QLatin1String("The ship's brain isn't loaded yet."))) << chatText().toStdString();
    EXPECT_FALSE(chatText().contains(QLatin1String("...")));
    // The typed line is taken out of the field even though nobody could answer it.
    EXPECT_TRUE(shell->chatInput->text().isEmpty());
}

TEST_F(ChatIntentsTest, TheRepliesReadInTheLanguageShown)
{
    // The language holds for the whole process, so it is set back to English even when the test
    // leaves early; later tests compare English replies.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    // The typed lines stay English; just the replies change. The symbol sits in a different place
    // in each language, joined to the noun in German and in mid-sentence in Arabic, so a reply
    // cannot be glued together from fixed pieces around it.
    const struct {
        const char* language;
        const char* line;
        const char* reply;
    } cases[] = {
        {"de", "open a 1 minute ES chart", "ES-Chart im 1-Minuten-Intervall geöffnet."},
        {"de", "show me the hourly chart", "Chart im Stunden-Intervall geöffnet."},
        {"de", "show me rates", "Ich habe die Zins-Duza geöffnet."},
        {"de", "what is a footprint", "Das Bordgehirn ist noch nicht geladen."},
        {"ja", "open a 1 minute ES chart", "ES のチャートを1分足で開きました。"},
        {"ja", "show me the chart", "チャートを開きました。"},
        {"ja", "forecast ES", "値動きの予想はしません — ES のプレマーケットボードを連動させて並べました。構造はご自身で読んでください。"},
        {"ar", "open a 1 minute ES chart", "تم فتح الرسم البياني لـ ES على إطار دقيقة واحدة."},
        {"ar", "show me rates", "فتحتُ duza الفائدة."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " / " + c.line);
        setLanguage(QString::fromLatin1(c.language));
        ask(QString::fromUtf8(c.line));
        // Compared as UTF-8, because the replies hold umlauts, Japanese and Arabic. On failure
        // just the last 200 characters are printed, since the transcript carries the earlier rows
        // too.
        EXPECT_TRUE(chatText().endsWith(QString::fromUtf8(c.reply))) << chatText().right(200).toStdString();
    }
}

class ChatIntentsDatabankTest : public ChatIntentsTest {
protected:
    void SetUp() override
    {
        // The base fixture has to run first, because it builds the shell whose voice engine is set
        // up next. A failed ASSERT in SetUp keeps the test body from running, so the tests may use
        // the assistant without checking it again.
        ChatIntentsTest::SetUp();
        shell->setupVoiceEngine();
        ASSERT_NE(shell->voiceAssistant, nullptr);
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("databank.json"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The entry carries two different texts on purpose, so a test can tell the written answer
        // (fact) from the one read aloud (spoken). The alias lets a second wording find the same
        // entry.
        file.write(R"([{"title": "Footprint", "aliases": ["footprint chart"],
                        "fact": "A footprint shows the volume traded at each price inside a bar.",
                        "spoken": "A footprint splits each bar by price."}])");
        // Closed before loading, since buffered text might not be on disk yet and the databank
        // would read a short file. The expected 1 is the single entry written above.
        file.close();
        ASSERT_EQ(KnowledgeDatabank::instance().loadFrom(path), 1);
    }

    // Deletes the folder and the databank file when the fixture is destroyed, so both exist for
    // the whole test.
    QTemporaryDir dir;
};

TEST_F(ChatIntentsDatabankTest, WithoutAModelAKnownConceptIsAnsweredFromTheDatabankAtOnce)
{
    testing_support::SquawkTestRig squawk;
    QString reason;
    // A precondition: with a model available the question could become an assistant turn and the
    // reply would not be there at once.
    ASSERT_FALSE(LlmEngine::isAvailable(&reason));

    ask(QStringLiteral("what is a footprint"));
    EXPECT_TRUE(chatText().endsWith(QLatin1String("A footprint shows the volume traded at each price inside a bar.")))
        << chatText().toStdString();
    // Together these checks show that no turn was opened: no placeholder was written, no place for
    // a later reply is remembered, nothing is pending and the status line is empty.
    EXPECT_FALSE(chatText().contains(QLatin1String("...")));
    EXPECT_EQ(shell->replyAnchor, -1);
    EXPECT_FALSE(shell->chatTurnPending);
    EXPECT_TRUE(shell->chatStatusLabel->text().isEmpty());
    EXPECT_TRUE(squawk.drain().isEmpty()) << "chat replies are text only by default";

    testing_support::TestSettings().setValue(QStringLiteral("voice/chat_speak"), true);
    ask(QStringLiteral("explain the footprint chart"));
    // This question finds the entry through its alias, and what is read aloud is the spoken text
    // and not the fact shown in the window.
    EXPECT_EQ(squawk.drain(), (QStringList{"A footprint splits each bar by price."}));
}

TEST_F(ChatIntentsDatabankTest, WithoutAModelAnUnknownQuestionGetsTheFallbackWithTheReason)
{
    QString reason;
    ASSERT_FALSE(LlmEngine::isAvailable(&reason));
    // The reply quotes the reason in brackets; with an empty one the comparison below would pass
    // while telling the user nothing.
    ASSERT_FALSE(reason.isEmpty());

    ask(QStringLiteral("what will the weather be on the moon"));
    EXPECT_TRUE(chatText().endsWith(
        QStringLiteral("The ship's brain isn't loaded, so I can only answer questions about a known panel or concept "
                       "right now. (%1)")
            .arg(reason)))
        << chatText().toStdString();
    EXPECT_FALSE(chatText().contains(QLatin1String("...")));
    EXPECT_EQ(shell->replyAnchor, -1);
    EXPECT_EQ(shell->voiceAssistant->state(), VoiceAssistant::Idle) << "no turn was started";
}

// The model can run only in a process that is not headless: the child below, with the
// helper stand-in beside the tests and a model file it never reads.
constexpr char kChatTurnChildVar[] = "VELTRANE_CHAT_TURN_CHILD";

TEST_F(ChatIntentsTest, UnmatchedLineWithAModelStartsAPendingAssistantTurn)
{
    // Declared in the test body, so the folder with the model, the script and the record file
    // stays until this test returns.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString model = dir.filePath(QStringLiteral("tiny.gguf"));
    const QString script = dir.filePath(QStringLiteral("script.json"));
    const QString record = dir.filePath(QStringLiteral("requests.jsonl"));
    QFile modelFile(model);
    // Opening for writing is enough to create the file. It stays empty, as its contents are not
    // needed.
    ASSERT_TRUE(modelFile.open(QIODevice::WriteOnly));
    QFile scriptFile(script);
    ASSERT_TRUE(scriptFile.open(QIODevice::WriteOnly));
    // Ready at once, recording each request and answering none, so the turn stays pending.
    scriptFile.write(
        QStringLiteral(R"({"readyDelayMs": 0, "record": "%1", "replies": [{"hang": true}]})").arg(record).toUtf8());
    // Closing writes the buffered script to disk before another process has to read it.
    scriptFile.close();
    // The test is named by a string, so renaming the child's class or test means changing it here
    // as well. The child variable does two jobs: being set, it lets the child test run, and its
    // value is the path of the record file the child reads back.
    testing_support::expectPassesInChild("ChatIntentsTurnChild.UnmatchedLineBecomesATurnWithItsPlaceholder",
                                         {{QString::fromLatin1(kChatTurnChildVar), record},
                                          {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("minimal")},
                                          {QStringLiteral("VELTRANE_SILENT"), std::nullopt},
                                          {QStringLiteral("VELTRANE_LLM_MODEL"), model},
                                          {QStringLiteral("VELTRANE_LLM_STANDIN_SCRIPT"), script}});
}

class ChatIntentsTurnChild : public ChatIntentsTest {
protected:
    void SetUp() override
    {
        // Checked before the base SetUp, so an ordinary run builds no shell for this test.
        // GTEST_SKIP returns from SetUp, and the test body is then not run.
        if (!qEnvironmentVariableIsSet(kChatTurnChildVar))
            GTEST_SKIP() << "runs only as the child of ChatIntentsTest";
        ChatIntentsTest::SetUp();
        shell->setupVoiceEngine();
    }
};

TEST_F(ChatIntentsTurnChild, UnmatchedLineBecomesATurnWithItsPlaceholder)
{
    ASSERT_TRUE(LlmEngine::isAvailable());
    // The phrase tests above show that this line is neither a forecast nor a duza request, so it
    // falls through to the assistant although it names ES.
    ask(QStringLiteral("how's ES looking"));

    // The opposite of what the databank tests expect: the placeholder stands in the transcript,
    // the anchor marks a place for the reply and the turn is pending. The scripted helper never
    // answers, so this state cannot change while it is being checked.
    EXPECT_TRUE(chatText().endsWith(QLatin1String("...")));
    EXPECT_NE(shell->replyAnchor, -1);
    EXPECT_TRUE(shell->chatTurnPending);
    EXPECT_EQ(shell->voiceAssistant->currentRequest(), QStringLiteral("how's ES looking"));
    EXPECT_EQ(shell->voiceAssistant->state(), VoiceAssistant::Thinking);
    EXPECT_FALSE(shell->chatStatusLabel->text().isEmpty());
    EXPECT_NE(shell->currentPresetId, QStringLiteral("pre-market-prep")) << "no intent took the line";

    // The routing request reaches the helper with the question in it.
    QFile recorded(qEnvironmentVariable(kChatTurnChildVar));
    // The helper runs in its own process and writes when it gets to it, so the test waits until
    // the file exists and has content before opening it.
    ASSERT_TRUE(testing_support::waitFor([&] { return recorded.exists() && recorded.size() > 0; }));
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(recorded.readAll()).contains(QLatin1String("how's ES looking")));
}

} // namespace
} // namespace veltrane
