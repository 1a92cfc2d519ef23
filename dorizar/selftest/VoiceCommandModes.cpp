#include "selftest/VoiceCommandModes.h"

#include "shell/CommandRegistry.h"
#include "shell/VoicePhraseCommands.h"
#include "voice/HonestyRail.h"
#include "voice/SpokenAliases.h"
#include "voice/TranscriptRouter.h"
#include "voice/VoiceAssistant.h"
#include "voice/VoiceEngine.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <iterator>
#include <memory>

namespace veltrane {
namespace {

const char* const kVoiceTestCommands[][3] = {
        {"view.panel.watchlist", "View: Toggle Watchlist", "View"},
        {"view.panel.domV2", "View: Toggle DOM V2 (Multi-lane depth ladder)", "View"},
        {"view.panel.chartCanvas", "View: Toggle Chart V3", "View"},
        {"view.panel.journal", "View: Toggle Journal Board", "View"},
        {"view.panel.netLiquidity", "Macro: Toggle Net Liquidity (Fed B/S \u2212 TGA \u2212 RRP)", "Macro"},
        {"view.panel.orderEntry", "View: Toggle Order Entry", "View"},
        {"nav.symbolSwitcher", "Navigate: Go to Symbol\u2026", "Navigation"},
        {"workspace.save", "Workspace: Save", "Workspace"},
        {"file.quit", "File: Quit", "File"},
        {"help.hotkeyCheatSheet", "Help: Show Hotkey Cheat Sheet", "Help"},
        {"alerts.new", "Alert: New alert at current symbol", "Alerts"},
        {"trade.flattenAll", "Trade: FLATTEN ALL positions (emergency close)", "Trade"},
        {"trade.armToggle", "Trade: Toggle ARM (live order gate)", "Trade"},
};

bool isVoiceTestCommand(const QString& id)
{
    return std::any_of(std::begin(kVoiceTestCommands), std::end(kVoiceTestCommands),
                       [&id](const auto& row) { return id == QLatin1String(row[0]); });
}


// "<tag>: PASS|FAIL <label>", a failed check with " - " and its detail; lines are kept
// for the report file of the modes that write one.
class VoiceReport {
public:
    VoiceReport(const char* tag, std::FILE* out) : tag_(QString::fromLatin1(tag)), out_(out) {}

    bool check(bool passed, const QString& label, const QString& detail = QString())
    {
        if (!passed)
            ++failures_;
        QString line = QStringLiteral("%1: %2 %3").arg(tag_, passed ? QStringLiteral("PASS") : QStringLiteral("FAIL"), label);
        if (!passed && !detail.isEmpty())
            line += QStringLiteral(" - ") + detail;
        note(line);
        return passed;
    }
    void note(const QString& line)
    {
        const QByteArray bytes = line.toUtf8() + '\n';
        std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), out_);
        std::fflush(out_);
        lines_.append(line);
    }
    // The summary, then the report file when the selector's value names one.
    int finish(const QString& summary, const QString& selectorValue)
    {
        note(summary);
        if (selectorValue != QLatin1String("1")) {
            QFile file(selectorValue);
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                file.write(lines_.join(QLatin1Char('\n')).toUtf8() + '\n');
        }
        return failures_;
    }
    int failures() const { return failures_; }
    QString verdict() const { return failures_ == 0 ? QStringLiteral("ALL PASS") : QStringLiteral("FAILED"); }

private:
    QString tag_;
    std::FILE* out_;
    QStringList lines_;
    int failures_ = 0;
};

struct Match {
    bool matched = false;
    QString id;
    QVariantMap slotMap;
};

Match matchOf(VoiceEngine& engine, const char* utterance)
{
    Match m;
    m.matched = engine.matchPhrase(QString::fromUtf8(utterance), &m.id, &m.slotMap);
    return m;
}

bool anyTradePhrase(VoiceEngine& engine)
{
    const QHash<QString, PhraseEntry> table = engine.phrases();
    for (auto it = table.constBegin(); it != table.constEnd(); ++it) {
        if (it.value().commandId.startsWith(QLatin1String("trade.")))
            return true;
    }
    return false;
}

// A fresh engine on the test commands and symbols.
std::unique_ptr<VoiceEngine> testEngine()
{
    registerVoiceTestCommands();
    auto engine = std::make_unique<VoiceEngine>();
    engine->setSymbols(voiceTestSymbols());
    // Only the test commands: in a process that registered others (a test program) their
    // titles would join the table the checks count.
    engine->setCommandSource([] {
        QList<PhraseCommand> commands = voicePhraseCommands();
        commands.removeIf([](const PhraseCommand& command) { return !isVoiceTestCommand(command.id); });
        return commands;
    });
    return engine;
}

} // namespace

void registerVoiceTestCommands()
{
    for (const auto& row : kVoiceTestCommands) {
        Command command;
        command.id = QString::fromUtf8(row[0]);
        command.title = QString::fromUtf8(row[1]);
        command.category = QString::fromUtf8(row[2]);
        command.action = [] {};
        CommandRegistry::instance()->registerCommand(command);
    }
}

const QStringList& voiceTestSymbols()
{
    static const QStringList symbols{QStringLiteral("ES"), QStringLiteral("NQ"),  QStringLiteral("YM"),
                                     QStringLiteral("RTY"), QStringLiteral("CL"), QStringLiteral("GC"),
                                     QStringLiteral("SI"), QStringLiteral("ZB"),  QStringLiteral("ZN"),
                                     QStringLiteral("SPY"), QStringLiteral("QQQ")};
    return symbols;
}

int runVoiceTestMode(const QString& selectorValue, std::FILE* out)
{
    VoiceReport r("voicetest", out);
    std::unique_ptr<VoiceEngine> engine = testEngine();
    r.check(engine->state() == VoiceEngine::Idle, QStringLiteral("idle-after-construction"),
            QStringLiteral("state=%1").arg(engine->state()));
    const QHash<QString, PhraseEntry> table = engine->phrases();
    r.check(!table.isEmpty(), QStringLiteral("phrase-table-builds"), QStringLiteral("table empty"));
    bool forms = true;
    for (const char* phrase : {"watchlist", "open watchlist", "close watchlist", "focus journal board", "net liquidity",
                               "workspace save"})
        forms = forms && table.contains(QString::fromUtf8(phrase));
    r.check(forms, QStringLiteral("phrase-forms-present"), QStringLiteral("expected open/close/focus + cleaned names"));
    r.check(matchOf(*engine, "open order entry").matched, QStringLiteral("order-entry-panel-not-trade-flagged"),
            QStringLiteral("'open order entry' missing"));
    r.check(!table.contains(QStringLiteral("quit")) && table.contains(QStringLiteral("file quit"))
                && !table.contains(QStringLiteral("save")),
            QStringLiteral("single-token-commands-category-qualified"),
            QStringLiteral("bare one-token phrase in grammar or qualified form missing"));
    const QStringList collisions = engine->phraseCollisions();
    r.check(collisions.isEmpty(), QStringLiteral("no-phrase-collisions"), collisions.join(QStringLiteral("; ")));
    r.check(!anyTradePhrase(*engine), QStringLiteral("trade-verbs-absent-by-default"),
            QStringLiteral("a trade.* phrase is in the default grammar"));
    engine->setTradeVerbsEnabled(true);
    const Match flatten = matchOf(*engine, "flatten all positions");
    r.check(flatten.matched && flatten.id == QLatin1String("trade.flattenAll"),
            QStringLiteral("trade-verbs-present-when-enabled"), QStringLiteral("got id '%1'").arg(flatten.id));
    engine->setTradeVerbsEnabled(false);
    r.check(!anyTradePhrase(*engine), QStringLiteral("trade-verbs-absent-after-retoggle"),
            QStringLiteral("trade phrase survived disable"));
    const QString dom = QStringLiteral("view.panel.domV2");
    const Match detached = matchOf(*engine, "open dom detached");
    r.check(detached.id == dom && detached.slotMap.value(QStringLiteral("detached")).toBool(),
            QStringLiteral("open-dom-detached"),
            QStringLiteral("id='%1' detached=%2")
                .arg(detached.id, detached.slotMap.value(QStringLiteral("detached")).toBool() ? QStringLiteral("true")
                                                                                             : QStringLiteral("false")));
    const Match floating = matchOf(*engine, "open dom floating");
    r.check(floating.id == dom && floating.slotMap.value(QStringLiteral("detached")).toBool(),
            QStringLiteral("open-dom-floating"), QStringLiteral("id='%1'").arg(floating.id));
    const Match close = matchOf(*engine, "close dom");
    const QString action = close.slotMap.value(QStringLiteral("action")).toString();
    r.check(close.id == dom && action == QLatin1String("close"), QStringLiteral("close-dom-action-slot"),
            QStringLiteral("id='%1' action='%2'").arg(close.id, action));
    const Match nqDom = matchOf(*engine, "nq dom");
    const QString nqSymbol = nqDom.slotMap.value(QStringLiteral("symbol")).toString();
    r.check(nqDom.id == dom && nqSymbol == QLatin1String("NQ"), QStringLiteral("symbol-slot-nq-dom"),
            QStringLiteral("id='%1' symbol='%2'").arg(nqDom.id, nqSymbol));
    const Match chart = matchOf(*engine, "chart nq five minute");
    const QString chartSymbol = chart.slotMap.value(QStringLiteral("symbol")).toString();
    const QString chartFrame = chart.slotMap.value(QStringLiteral("timeframe")).toString();
    r.check(chart.id == QLatin1String("view.panel.chartCanvas") && chartSymbol == QLatin1String("NQ")
                && chartFrame == QLatin1String("5m"),
            QStringLiteral("timeframe-slot-chart-nq-5m"),
            QStringLiteral("id='%1' symbol='%2' timeframe='%3'").arg(chart.id, chartSymbol, chartFrame));
    r.check(matchOf(*engine, "es watchlist").matched, QStringLiteral("symbol-slot-es-watchlist"),
            QStringLiteral("'es watchlist' missing"));
    r.check(!matchOf(*engine, "destroy the terminal").matched, QStringLiteral("unknown-phrase-rejected"),
            QStringLiteral("out-of-grammar phrase resolved"));

    // The recognizer: built without listening; an environment without one is no failure.
    QStringList rebuildFailures;
    const QMetaObject::Connection failures = QObject::connect(
        engine.get(), &VoiceEngine::grammarRebuildFailed, engine.get(),
        [&rebuildFailures](const QString& reason) { rebuildFailures.append(reason); });
    QString reason;
    if (engine->prepare(&reason)) {
        const int size = int(engine->phrases().size());
        r.check(engine->isReady(), QStringLiteral("sapi-grammar-builds-headless"),
                QStringLiteral("ready flag false after probe"));
        r.check(engine->acceptedPhraseCount() == size, QStringLiteral("sapi-accepts-every-phrase"),
                QStringLiteral("accepted %1 of %2").arg(QString::number(engine->acceptedPhraseCount()),
                                                        QString::number(size)));
        const auto rebuilt = [&](bool enable, const char* label) {
            engine->setTradeVerbsEnabled(enable);
            const int tableSize = int(engine->phrases().size());
            const bool flattens = matchOf(*engine, "flatten all positions").matched;
            const bool passed = rebuildFailures.isEmpty() && engine->isReady()
                                && engine->acceptedPhraseCount() == tableSize && flattens == enable;
            r.check(passed, QString::fromLatin1(label),
                    QStringLiteral("rebuildFails='%1' ready=%2 accepted=%3/%4")
                        .arg(rebuildFailures.join(QStringLiteral("; ")), QString::number(engine->isReady() ? 1 : 0),
                             QString::number(engine->acceptedPhraseCount()), QString::number(tableSize)));
        };
        rebuilt(true, "sapi-post-commit-rebuild-enable");
        rebuilt(false, "sapi-post-commit-rebuild-disable");
    } else if (!engine->sapiUnavailable()) {
        r.check(false, QStringLiteral("sapi-grammar-builds-headless"), reason);
    } else {
        r.note(QStringLiteral("voicetest: INFO sapi grammar untestable in this session \u2014 %1 (phrase-table layer fully "
                              "verified above)")
                   .arg(reason));
    }
    r.check(engine->state() == VoiceEngine::Idle, QStringLiteral("no-auto-listen-after-probe"),
            QStringLiteral("state=%1").arg(engine->state()));
    QObject::disconnect(failures);
    const int phrases = int(engine->phrases().size());
    return r.finish(QStringLiteral("voicetest: %1 (%2 failure(s), %3 phrases)").arg(r.verdict(),
                                                                                    QString::number(r.failures()),
                                                                                    QString::number(phrases)),
                    selectorValue);
}

namespace {

struct RouteCase {
    const char* utterance;
    const char* id; // nullptr: nothing may match
    const char* action;
    const char* symbol;
    const char* timeframe;
    bool detached;
};

constexpr RouteCase kRouteCases[] = {
    {"open watchlist", "view.panel.watchlist", "open", nullptr, nullptr, false},
    {"close watchlist", "view.panel.watchlist", "close", nullptr, nullptr, false},
    {"focus journal board", "view.panel.journal", "focus", nullptr, nullptr, false},
    {"pull up the dom please", "view.panel.domV2", "open", nullptr, nullptr, false},
    {"bring up order entry", "view.panel.orderEntry", "open", nullptr, nullptr, false},
    {"hide the watchlist", "view.panel.watchlist", "close", nullptr, nullptr, false},
    {"open dom detached", "view.panel.domV2", "open", nullptr, nullptr, true},
    {"open the dom floating", "view.panel.domV2", "open", nullptr, nullptr, true},
    {"open NQ dom", "view.panel.domV2", "open", "NQ", nullptr, false},
    {"pull up dom for ES", "view.panel.domV2", "open", "ES", nullptr, false},
    {"pull up NQ on the five minute chart", "view.panel.chartCanvas", "open", "NQ", "5m", false},
    {"chart ES one minute", "view.panel.chartCanvas", "open", "ES", "1m", false},
    {"show me the hourly chart for GC", "view.panel.chartCanvas", "open", "GC", "1h", false},
    {"open a nasdaq panel", "view.panel.chartCanvas", "open", "NQ", nullptr, false},
    {"nasdaq", "view.panel.chartCanvas", "open", "NQ", nullptr, false},
    {"open ES", "view.panel.chartCanvas", "open", "ES", nullptr, false},
    {"open an e s chart", "view.panel.chartCanvas", "open", "ES", nullptr, false},
    {"pull up a trading panel for NQ", "view.panel.domV2", "open", "NQ", nullptr, false},
    {"nasdaq on the five minute", "view.panel.chartCanvas", "open", "NQ", "5m", false},
    {"open NQ watchlist", "view.panel.watchlist", "open", "NQ", nullptr, false},
    {"save the workspace", "workspace.save", "exec", nullptr, nullptr, false},
    {"what is the weather today", nullptr, nullptr, nullptr, nullptr, false},
    {"asdf qwerty zxcv", nullptr, nullptr, nullptr, nullptr, false},
};

bool slotIs(const QVariantMap& slotMap, const char* key, const char* expected)
{
    const QString name = QString::fromLatin1(key);
    if (!expected)
        return !slotMap.contains(name);
    return slotMap.value(name).toString() == QLatin1String(expected);
}

QString routeDetail(const TranscriptMatch& m)
{
    const QVariantMap& s = m.slotMap;
    return QStringLiteral("matched=%1 id=%2 action=%3 sym=%4 tf=%5 det=%6 key='%7' score=%8")
        .arg(QString::number(m.matched ? 1 : 0), m.commandId, s.value(QStringLiteral("action")).toString(),
             s.value(QStringLiteral("symbol")).toString(), s.value(QStringLiteral("timeframe")).toString(),
             s.value(QStringLiteral("detached")).toBool() ? QStringLiteral("1") : QStringLiteral("0"), m.key,
             QString::number(m.score, 'f', 1));
}

} // namespace

std::unique_ptr<TranscriptRouter> makeVoiceTestRouter(VoiceEngine* engine)
{
    auto router = std::make_unique<TranscriptRouter>(engine);
    router->setConfidenceThreshold(82);
    return router;
}

int runVoiceRouterTestMode(const QString& selectorValue, std::FILE* out)
{
    return runVoiceRouterTestMode(selectorValue, makeVoiceTestRouter, out);
}

int runVoiceRouterTestMode(const QString& selectorValue, const VoiceRouterFactory& makeRouter, std::FILE* out)
{
    VoiceReport r("voiceroutertest", out);
    std::unique_ptr<VoiceEngine> engine = testEngine();
    std::unique_ptr<TranscriptRouter> router = makeRouter(engine.get());

    for (const RouteCase& c : kRouteCases) {
        const TranscriptMatch m = router->parse(QString::fromUtf8(c.utterance));
        if (!c.id) {
            r.check(!m.matched, QStringLiteral("no-match: \"%1\"").arg(QString::fromUtf8(c.utterance)), routeDetail(m));
            continue;
        }
        const bool passed = m.matched && m.commandId == QLatin1String(c.id)
                            && (!c.action || slotIs(m.slotMap, "action", c.action)) && slotIs(m.slotMap, "symbol", c.symbol)
                            && slotIs(m.slotMap, "timeframe", c.timeframe)
                            && m.slotMap.value(QStringLiteral("detached")).toBool() == c.detached;
        r.check(passed,
                QStringLiteral("route: \"%1\" \u2192 %2").arg(QString::fromUtf8(c.utterance), QString::fromLatin1(c.id)),
                routeDetail(m));
    }

    const TranscriptMatch byDefault = router->parse(QStringLiteral("flatten all positions"));
    r.check(!byDefault.matched || !byDefault.commandId.startsWith(QLatin1String("trade.")),
            QStringLiteral("trade-verb-absent-by-default"),
            QStringLiteral("matched=%1 id=%2").arg(QString::number(byDefault.matched ? 1 : 0), byDefault.commandId));
    engine->setTradeVerbsEnabled(true);
    const TranscriptMatch enabled = router->parse(QStringLiteral("flatten all positions"));
    r.check(enabled.matched && enabled.commandId == QLatin1String("trade.flattenAll"),
            QStringLiteral("trade-verb-routes-when-enabled"),
            QStringLiteral("matched=%1 id=%2 score=%3")
                .arg(QString::number(enabled.matched ? 1 : 0), enabled.commandId,
                     QString::number(enabled.score, 'f', 1)));
    QString offender;
    for (const char* phrase : {"flatten", "flatten all", "arm", "flatten the chart"}) {
        const TranscriptMatch m = router->parse(QString::fromLatin1(phrase));
        if (m.matched && m.commandId.startsWith(QLatin1String("trade."))) {
            offender = QStringLiteral("'%1'\u2192%2 (score=%3)")
                           .arg(QString::fromLatin1(phrase), m.commandId, QString::number(m.score, 'f', 1));
            break;
        }
    }
    r.check(offender.isEmpty(), QStringLiteral("fuzzy-trade-mismatch-never-fires"),
            QStringLiteral("a fuzzy mishearing fired a trade verb: %1").arg(offender));
    engine->setTradeVerbsEnabled(false);

    QString recognised;
    int low = 0;
    int escalated = 0;
    QObject::connect(router.get(), &TranscriptRouter::commandRecognized, router.get(),
                     [&recognised](const QString& id, const QVariantMap&) { recognised = id; });
    QObject::connect(router.get(), &TranscriptRouter::lowConfidence, router.get(), [&low](const QString&) { ++low; });
    QObject::connect(router.get(), &TranscriptRouter::escalateToLlm, router.get(),
                     [&escalated](const QString&) { ++escalated; });
    router->routeTranscript(QStringLiteral("open watchlist"));
    r.check(recognised == QLatin1String("view.panel.watchlist") && low == 0,
            QStringLiteral("signal-commandRecognized-on-match"), QStringLiteral("id=%1 low=%2").arg(recognised,
                                                                                                    QString::number(low)));
    router->routeTranscript(QStringLiteral("asdf"));
    r.check(low == 1 && escalated == 0, QStringLiteral("signal-lowConfidence-on-stray-token"),
            QStringLiteral("low=%1 esc=%2").arg(QString::number(low), QString::number(escalated)));
    router->routeTranscript(QStringLiteral("asdf qwerty zxcv"));
    r.check(escalated == 1 && low == 1, QStringLiteral("signal-escalate-on-coherent-no-match"),
            QStringLiteral("low=%1 esc=%2").arg(QString::number(low), QString::number(escalated)));

    const auto catalogue = [&](bool includeTrade) {
        return TranscriptRouter::commandCatalogJson(voicePhraseCommands(), engine->symbols(), timeframePhrases(),
                                                    includeTrade);
    };
    const QByteArray schema = catalogue(engine->tradeVerbsEnabled());
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(schema, &error);
    r.check(error.error == QJsonParseError::NoError && document.isObject(), QStringLiteral("schema-valid-json"),
            error.errorString());
    const QJsonArray tools = document.object().value(QStringLiteral("tools")).toArray();
    r.check(!tools.isEmpty(), QStringLiteral("schema-nonempty"), QStringLiteral("tools=%1").arg(tools.size()));
    QSet<QString> registered;
    for (const Command& command : CommandRegistry::instance()->commands())
        registered.insert(command.id);
    bool reachable = true;
    bool tradeLeaked = false;
    bool chartTakesTimeframe = false;
    for (const QJsonValue& value : tools) {
        const QJsonObject tool = value.toObject();
        const QString id = tool.value(QStringLiteral("id")).toString();
        reachable = reachable && registered.contains(id);
        tradeLeaked = tradeLeaked || tool.value(QStringLiteral("isTrade")).toBool();
        if (id == QLatin1String("view.panel.chartCanvas"))
            chartTakesTimeframe = tool.value(QStringLiteral("takesTimeframe")).toBool();
    }
    r.check(reachable, QStringLiteral("schema-ids-all-reachable"), QStringLiteral("a schema id is not in the registry"));
    r.check(!tradeLeaked, QStringLiteral("schema-omits-trade-when-disabled"),
            QStringLiteral("a trade id leaked into the schema"));
    r.check(chartTakesTimeframe, QStringLiteral("schema-chart-takes-timeframe"),
            QStringLiteral("chart panel not flagged takesTimeframe"));
    engine->setTradeVerbsEnabled(true);
    r.check(catalogue(engine->tradeVerbsEnabled()).contains("trade.flattenAll"),
            QStringLiteral("schema-includes-trade-when-enabled"), QStringLiteral("trade.flattenAll missing from enabled schema"));
    engine->setTradeVerbsEnabled(false);

    const int failures =
        r.finish(QStringLiteral("voiceroutertest: %1 (%2 failure(s))").arg(r.verdict(),
                                                                           QString::number(r.failures())), selectorValue);
    router.reset();
    engine.reset();
    return failures;
}

int runVoiceAssistantTestMode(std::FILE* out)
{
    VoiceReport r("voiceassistanttest", out);
    const QString empty = routerUserPrompt({}, QStringLiteral("what is NQ doing"));
    r.check(empty == QLatin1String("what is NQ doing"), QStringLiteral("empty-history-passthrough"), empty);
    const QString carried =
        routerUserPrompt({{QStringLiteral("what is NQ doing"), QStringLiteral("symbol_status"), QStringLiteral("NQ"), QString()}},
                         QStringLiteral("now do the same for ES"));
    r.check(carried.contains(QLatin1String("RECENT TURNS")) && carried.contains(QLatin1String("symbol_status NQ"))
                && carried.contains(QLatin1String("NEW REQUEST: now do the same for ES")),
            QStringLiteral("history-carries-prior-intent"), carried);
    {
        VoiceAssistant assistant;
        for (int i = 0; i < 7; ++i)
            assistant.rememberTurn(QStringLiteral("q%1").arg(i), QStringLiteral("get_metric"), QStringLiteral("ES"),
                                   QStringLiteral("price"));
        const QList<AssistantTurn>& turns = assistant.recentTurns();
        const QString prompt = routerUserPrompt(turns, QStringLiteral("again"));
        const bool metricShown = prompt.contains(QLatin1String("get_metric ES (price)"));
        r.check(turns.size() == 4 && turns.last().request == QLatin1String("q6")
                    && turns.first().request != QLatin1String("q0") && metricShown,
                QStringLiteral("recordTurn-caps-ring-and-renders-metric"),
                QStringLiteral("size=%1 metricShown=%2").arg(QString::number(turns.size()),
                                                             QString::number(metricShown ? 1 : 0)));
    }
    bool allBlocked = true;
    for (const char* line : {"You should buy NQ here.", "I recommend going long.", "This is basically guaranteed.",
                             "My price target is 21500.", "Your profit would be about 2 grand."}) {
        bool blocked = false;
        const QString replaced = honestyRail(QString::fromUtf8(line), &blocked);
        allBlocked = allBlocked && blocked && replaced.startsWith(QLatin1String("I can tell you what"));
    }
    r.check(allBlocked, QStringLiteral("honesty-blocks-advice-target-pnl"),
            QStringLiteral("a banned-phrase answer was not blocked"));
    bool allPassed = true;
    for (const char* line : {"NQ is up half a percent; a buy wall is resting at 21500.",
                             "ES sold off into the close, down twelve handles.",
                             "Volume is about three times the daily average."}) {
        bool blocked = false;
        const QString text = QString::fromUtf8(line);
        allPassed = allPassed && honestyRail(text, &blocked) == text && !blocked;
    }
    r.check(allPassed, QStringLiteral("honesty-passes-factual-readouts"),
            QStringLiteral("a factual readout was wrongly altered"));
    const QString unnamed = personaIntro(QString(), QString());
    const QString named = personaIntro(QStringLiteral("Atlas"), QString());
    const QString tempered = personaIntro(QStringLiteral("Atlas"), QStringLiteral("cold and clinical"));
    r.check(unnamed.contains(QLatin1String("the Veltrane ship's computer")) && !unnamed.contains(QLatin1String("Atlas"))
                && named.contains(QLatin1String("Atlas")) && tempered.contains(QLatin1String("Atlas"))
                && tempered.contains(QLatin1String("cold and clinical")),
            QStringLiteral("persona-default-unnamed-and-overridable"), unnamed);
    std::fprintf(out, "voiceassistanttest: %s (%d failure(s))\n", r.failures() == 0 ? "ALL PASS" : "FAILED", r.failures());
    std::fflush(out);
    return r.failures();
}

} // namespace veltrane
