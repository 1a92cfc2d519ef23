/*
 * Renders one price chart from fixtures named in environment variables, then either saves its
 * picture or hands the built chart to a gate. The run fills the snapshot store, builds the chart,
 * adds studies, shows it and feeds the overlays. A status from a sub-switch ends the run in place
 * of the picture. The parsers turn raw bytes into lists, so a missing file and a malformed one
 * both arrive as an empty list, which leaves that overlay alone. The snapshot store, study
 * registry and plug-in trust store are reached through shared accessors, so they must be filled
 * before the chart steps that rely on them.
 */
#include "selftest/ChartV3ShotMode.h"

#include "charts/ChartCanvasV3.h"
#include "engine/EngineHandle.h"
#include "marketdata/DepthBook.h"
#include "marketdata/DorizarGexLevel.h"
#include "marketdata/GexRecords.h"
#include "marketdata/SnapshotStore.h"
#include "selftest/ChartGateInput.h"
#include "selftest/ChartShotSupport.h"
#include "selftest/HarnessSandbox.h"
#include "selftest/ShotImageCheck.h"
#include "studies/Study.h"
#include "studies/PluginTrustStore.h"
#include "studies/StudyPluginLoader.h"
#include "studies/StudyRegistry.h"
#include "ui/ChartTheme.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cmath>
#include <cstdio>

namespace veltrane {

namespace {

constexpr int kChartV3SettlePasses = 12;
constexpr int kOverlayPasses = 6;
constexpr int kMaxCandleStyle = 3;
constexpr double kDelayedFeedMinutes = 15;
constexpr double kShotTradeSize = 2;

QString env(const char* name)
{
    return qEnvironmentVariable(name);
}

// Presence alone counts, whatever the value: VELTRANE_CHARTV3SHOT_SIGMA=0 still adds the study.
bool envSet(const char* name)
{
    return qEnvironmentVariableIsSet(name);
}

// The file's bytes; empty when the variable is unset or the file does not open.
QByteArray fixtureBytes(const char* variable)
{
    const QString path = env(variable);
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Qt gives a null document for a parse error, and an empty array for a document that holds an
// object, so the callers' loops simply run zero times.
QJsonArray jsonArray(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).array();
}

// Unset, empty and non-integer text all return 0 with `read` false; only the flag tells them from
// a real 0.
int envInt(const char* name, bool* read)
{
    return env(name).trimmed().toInt(read);
}

studies::InputValue intInput(int value)
{
    studies::InputValue input;
    input.kind = studies::InputKind::Int;
    input.i = value;
    return input;
}

// The input is set only when `given`.
void addStudyWithInput(ChartCanvasV3& chart, const QString& type, const char* key, bool given, int value)
{
    // An id of 0 is taken as a study that was not added, so no input is sent for it.
    const quint64 id = chart.addStudy(type);
    if (id != 0 && given)
        chart.setStudyInput(id, key, intInput(value));
}

void applyTheme(ChartCanvasV3& chart, const QString& value)
{
    // A preset id is tried first, so it wins over a theme file of the same name. When neither
    // matches, the chart keeps its theme and the run goes on after the message.
    std::optional<ChartTheme> theme = chartThemeForId(value);
    if (!theme)
        theme = readChartThemeFile(value).theme;
    if (theme) {
        chart.setTheme(*theme);
        return;
    }
    std::fprintf(stderr, "chartv3shot: unknown theme '%s' (preset id or .velttheme path)\n",
                 value.toLocal8Bit().constData());
}

void addStudies(ChartCanvasV3& chart, bool chainGiven)
{
    // The greeks study is the default for a run with chain bytes. It stands back as soon as either
    // variable is present, even with an empty value.
    if (chainGiven && !envSet("VELTRANE_CHARTV3SHOT_PAYOFF") && !envSet("VELTRANE_CHARTV3SHOT_STUDY"))
        chart.addStudy(QStringLiteral("greeks"));
    if (envSet("VELTRANE_CHARTV3SHOT_SIGMA"))
        chart.addStudy(QStringLiteral("sigma"));
    // The number goes through payoffStructure, so 3 sets "structure" to 2, while unreadable text
    // reads as 0 and stays 0.
    if (envSet("VELTRANE_CHARTV3SHOT_PAYOFF"))
        addStudyWithInput(chart, QStringLiteral("payoff"), "structure", true,
                          payoffStructure(env("VELTRANE_CHARTV3SHOT_PAYOFF").trimmed().toInt()));
    if (envSet("VELTRANE_CHARTV3SHOT_DELAYED"))
        chart.setDelayedFeed(true, int(kDelayedFeedMinutes));
    if (envSet("VELTRANE_CHARTV3SHOT_CONE"))
        chart.addStudy(QStringLiteral("cone"));
    if (envSet("VELTRANE_CHARTV3SHOT_STUDY")) {
        // Unlike the payoff switch, this number is passed on unshifted, and the one value serves
        // each listed study that takes it. If it is missing or not an integer, those studies are
        // added with no input set.
        bool structRead = false;
        const int structure = envInt("VELTRANE_CHARTV3SHOT_STRUCT", &structRead);
        const bool structGiven = envSet("VELTRANE_CHARTV3SHOT_STRUCT") && structRead;
        for (const QString& part : env("VELTRANE_CHARTV3SHOT_STUDY").split(QLatin1Char(','))) {
            const QString id = part.trimmed();
            // Skips the empty parts that a doubled or trailing comma leaves, as in "cone,,sigma".
            if (id.isEmpty())
                continue;
            // The input's key depends on the study: "structure" for these three, "model" for
            // algocone. Other ids are added without the number.
            if (id == QLatin1String("deltacone") || id == QLatin1String("vegacone") || id == QLatin1String("payoff"))
                addStudyWithInput(chart, id, "structure", structGiven, structure);
            else if (id == QLatin1String("algocone"))
                addStudyWithInput(chart, id, "model", structGiven, structure);
            else
                chart.addStudy(id);
        }
    }
    if (envSet("VELTRANE_CHARTV3SHOT_RR")) {
        // Only 2 selects direction 1; anything else, including empty or non-numeric text, gives 0.
        const int direction = env("VELTRANE_CHARTV3SHOT_RR").trimmed().toInt() == 2 ? 1 : 0;
        addStudyWithInput(chart, QStringLiteral("rr"), "dir", true, direction);
    }
}

// Each overlay that has data is followed by its own event passes, so pending events are handled
// before the next one is fed. The hover comes last, when the overlays it may point at are already
// on the chart.
void feedOverlays(ChartCanvasV3& chart)
{
    if (const QList<DorizarGexLevel> levels = chartShotGexLevels(fixtureBytes("VELTRANE_CHARTV3SHOT_GEX"));
        !levels.isEmpty()) {
        chart.setGexLevels(levels);
        runEventPasses(kOverlayPasses);
    }
    if (const QList<GexStrike> strikes = chartShotGexStrikes(fixtureBytes("VELTRANE_CHARTV3SHOT_GEXSTRIKES"));
        !strikes.isEmpty()) {
        chart.setGexStrikes(strikes);
        // The ladder position is read only here, so it has no effect without at least one valid
        // strike row.
        bool read = false;
        const int pos = envInt("VELTRANE_CHARTV3SHOT_GEXPOS", &read);
        if (envSet("VELTRANE_CHARTV3SHOT_GEXPOS") && read)
            chart.setGammaLadderPos(pos);
        runEventPasses(kOverlayPasses);
    }
    if (const QList<QPointF> tops = chartShotGexTops(fixtureBytes("VELTRANE_CHARTV3SHOT_GEXTOP")); !tops.isEmpty()) {
        chart.setGexTopStrikes(tops);
        runEventPasses(kOverlayPasses);
    }
    if (envSet("VELTRANE_CHARTV3SHOT_GEXREGIME")) {
        GexSummary summary;
        summary.regime = env("VELTRANE_CHARTV3SHOT_GEXREGIME");
        chart.setGexSummary(summary);
        runEventPasses(kOverlayPasses);
    }
    if (const QList<GexPriorWindow> priors = chartShotGexPriors(fixtureBytes("VELTRANE_CHARTV3SHOT_GEXPRIORS"));
        !priors.isEmpty()) {
        chart.setGexPriors(priors);
        runEventPasses(kOverlayPasses);
    }
    // A parse error or a top-level array gives an empty object, which skips the snapshot.
    if (const QJsonObject depth = QJsonDocument::fromJson(fixtureBytes("VELTRANE_CHARTV3SHOT_DEPTH")).object();
        !depth.isEmpty()) {
        chart.ingestDepthSnapshot(QStringLiteral("ES"), depth);
        runEventPasses(kOverlayPasses);
    }
    // "400,300" gives two parts and hovers at (400, 300). An unset variable still splits into one
    // empty part, so the size test skips it. A part that is not a number becomes 0.
    const QStringList hover = env("VELTRANE_CHARTV3SHOT_HOVER").split(QLatin1Char(','));
    if (hover.size() == 2) {
        harnessHover(&chart, QPointF(hover[0].trimmed().toDouble(), hover[1].trimmed().toDouble()));
        runEventPasses(kOverlayPasses);
    }
}

// Sub-switches in their order; the zoom cycle, the alert menu and a passing clear-all go on.
std::optional<int> runSubSwitches(ChartCanvasV3& chart, const QString& path)
{
    if (envSet("VELTRANE_CHARTV3SHOT_ZOOMCYCLE")) {
        if (const std::optional<int> failed = runZoomCycleGate(chart, path))
            return failed;
    }
    // The click storm returns before the menu could be printed below, so it gets the flag as an
    // argument instead.
    const bool alertMenu = envSet("VELTRANE_CHARTV3SHOT_ALERTMENU");
    if (envSet("VELTRANE_CHARTV3SHOT_CLICKSTORM"))
        return runClickStormGate(chart, path, alertMenu);
    if (alertMenu)
        printAlertMenu(chart);
    if (envSet("VELTRANE_CHARTV3SHOT_CLEARALL")) {
        if (const std::optional<int> failed = runClearAllGate(chart))
            return failed;
    }
    // These three end the mode, so when several are set the first in this order wins and the
    // others do not run. Falling through to the empty result sends the caller on to the picture.
    if (envSet("VELTRANE_CHARTV3SHOT_GESTUREGATE"))
        return runGestureGate(chart, path);
    if (envSet("VELTRANE_CHARTV3SHOT_DRAWINGGATE"))
        return runDrawingGate(chart, path);
    if (envSet("VELTRANE_CHARTV3SHOT_EXPORT"))
        return runExportCheck(chart);
    return std::nullopt;
}

} // namespace

std::optional<QSize> chartShotSize(const QString& text)
{
    // Only a lower-case "x" separates: "1440 x 860" is accepted because the parts are trimmed,
    // while "1440X860" stays one part and "1440x860x2" makes three.
    const QStringList parts = text.split(QLatin1Char('x'));
    if (parts.size() != 2)
        return std::nullopt;
    bool wRead = false;
    bool hRead = false;
    const int w = parts[0].trimmed().toInt(&wRead);
    const int h = parts[1].trimmed().toInt(&hRead);
    if (!wRead || !hRead || w <= 0 || h <= 0)
        return std::nullopt;
    return QSize(w, h);
}

// Shifts a 1-based number to a 0-based one: 1 gives 0, 2 gives 1, 3 gives 2. Zero and negatives
// are held at 0.
int payoffStructure(int n)
{
    return n < 2 ? 0 : n - 1;
}

QList<DorizarGexLevel> chartShotGexLevels(const QByteArray& json)
{
    QList<DorizarGexLevel> levels;
    for (const QJsonValue& value : jsonArray(json)) {
        const QJsonObject o = value.toObject();
        // A missing or non-numeric price reads as 0 and is dropped by the test below. A missing
        // label or kind does not drop the entry; it stays with empty text or 0.
        const double price = o.value(QStringLiteral("price")).toDouble();
        if (!std::isfinite(price) || !(price > 0))
            continue;
        DorizarGexLevel level;
        level.price = price;
        level.label = o.value(QStringLiteral("label")).toString();
        level.type = o.value(QStringLiteral("kind")).toInt();
        levels.append(level);
    }
    return levels;
}

QList<GexStrike> chartShotGexStrikes(const QByteArray& json)
{
    QList<GexStrike> strikes;
    for (const QJsonValue& value : jsonArray(json)) {
        const QJsonObject o = value.toObject();
        GexStrike row;
        // The strike alone decides whether the row is kept; an exposure absent from the object
        // reads as 0.
        row.strike = o.value(QStringLiteral("strike")).toDouble();
        if (!std::isfinite(row.strike) || !(row.strike > 0))
            continue;
        row.callGex = o.value(QStringLiteral("call_gex")).toDouble();
        row.putGex = o.value(QStringLiteral("put_gex")).toDouble();
        row.netGex = o.value(QStringLiteral("net_gex")).toDouble();
        row.callGexVol = o.value(QStringLiteral("call_gex_vol")).toDouble();
        row.putGexVol = o.value(QStringLiteral("put_gex_vol")).toDouble();
        strikes.append(row);
    }
    return strikes;
}

// Each point carries the strike in x and the gamma in y, in the fixture's order.
QList<QPointF> chartShotGexTops(const QByteArray& json)
{
    QList<QPointF> tops;
    for (const QJsonValue& value : jsonArray(json)) {
        const QJsonObject o = value.toObject();
        const double strike = o.value(QStringLiteral("strike")).toDouble();
        if (std::isfinite(strike) && strike > 0)
            tops.append(QPointF(strike, o.value(QStringLiteral("gamma")).toDouble()));
    }
    return tops;
}

// Each window holds an array of [strike, value] pairs. With strikes [[500, 1.5], [0, 2]] only
// (500, 1.5) is kept. A window left without pairs is dropped, but its minutes are not checked, so
// a missing "window_min" gives 0.
QList<GexPriorWindow> chartShotGexPriors(const QByteArray& json)
{
    QList<GexPriorWindow> windows;
    for (const QJsonValue& value : jsonArray(json)) {
        const QJsonObject o = value.toObject();
        GexPriorWindow window;
        window.minutes = o.value(QStringLiteral("window_min")).toInt();
        for (const QJsonValue& pairValue : o.value(QStringLiteral("strikes")).toArray()) {
            const QJsonArray pair = pairValue.toArray();
            if (pair.size() != 2 || !pair[0].isDouble() || !pair[1].isDouble())
                continue;
            const double strike = pair[0].toDouble();
            if (std::isfinite(strike) && strike > 0)
                window.strikes.append(QPointF(strike, pair[1].toDouble()));
        }
        if (!window.strikes.isEmpty())
            windows.append(window);
    }
    return windows;
}

// A folder named in the environment is outside input like any other: no library of it runs
// unless the user trusts its bytes.
int loadChartShotPlugins(const QString& folder, std::FILE* out)
{
    // An empty name would make QDir mean the working folder, so it returns before the trust store
    // is touched.
    if (folder.isEmpty())
        return 0;
    // The folder's own trust file, as the terminal reads the user's studies folder.
    studies::PluginTrustStore& trust = studies::pluginTrustStore();
    // The path must be set before load() reads it, and both must come before loadStudyPlugins
    // checks the libraries.
    trust.setPath(QDir(folder).filePath(QStringLiteral("trusted.json")));
    trust.load();
    int registered = 0;
    for (const studies::LoadedPlugin& result :
         studies::loadStudyPlugins(studies::StudyRegistry::instance(), folder, true)) {
        registered += result.registered ? 1 : 0;
        if (result.untrusted)
            std::fprintf(out, "chartv3shot: untrusted study plug-in not loaded: %s\n",
                         result.path.toLocal8Bit().constData());
    }
    std::fflush(out);
    return registered;
}

// The picture's own extension stays: "shot.png" with ".txt" gives "shot.png.txt".
QString chartGateReportPath(const QString& picturePath, const char* suffix)
{
    return picturePath + QLatin1String(suffix);
}

int runChartV3ShotMode(QApplication* app, const QString& path)
{
    enterHarnessSandbox(app, QStringLiteral("chartv3shot"));
    // A named local, so it lasts until the mode returns; an unnamed temporary would end on this
    // line.
    const TemporarySettingsSandbox settings;
    // Both variables are set before the engine and chart exist, so code that reads them during
    // construction sees them.
    qputenv("VELTRANE_CAPTURE", "1");
    qputenv("VELTRANE_SHOT_NO_NET", "1");

    setDepthClockMs(kChartShotClockMs);
    const QString timeframe = env("VELTRANE_CHARTV3SHOT_TF");
    // Bars are filed under the requested timeframe, the same text given to setTimeframe later;
    // without one they go under "tpo".
    if (const QByteArray bars = fixtureBytes("VELTRANE_CHARTV3SHOT_JSON"); !bars.isEmpty())
        SnapshotStore::instance().ingestHistory(QStringLiteral("ES"),
                                                timeframe.isEmpty() ? QStringLiteral("tpo") : timeframe, bars);
    const QByteArray chain = fixtureBytes("VELTRANE_CHARTV3SHOT_CHAIN");
    if (!chain.isEmpty())
        SnapshotStore::instance().ingestOptionsChain(QStringLiteral("SPY"), chain);

    // Declared before the chart, which holds a pointer to it, so that it is destroyed after the
    // chart.
    EngineHandle engine;
    ChartCanvasV3 chart(&engine);
    chart.steer().flags.frozenView = true;
    chart.resize(chartShotSize(env("VELTRANE_CHARTV3SHOT_SIZE")).value_or(kChartV3ShotSize));
    bool styleRead = false;
    const int style = envInt("VELTRANE_CHARTV3SHOT_CANDLESTYLE", &styleRead);
    // Styles 0 to 3 are applied; other numbers and unreadable text leave the chart's own style.
    if (styleRead && style >= 0 && style <= kMaxCandleStyle)
        chart.setCandleStyle(style);
    if (envSet("VELTRANE_CHARTV3SHOT_THEME"))
        applyTheme(chart, env("VELTRANE_CHARTV3SHOT_THEME"));
    // Runs before addStudies, so a study that a plug-in registers can be named in
    // VELTRANE_CHARTV3SHOT_STUDY.
    loadChartShotPlugins(env("VELTRANE_STUDIES_DIR"), stderr);
    addStudies(chart, !chain.isEmpty());
    if (!timeframe.isEmpty())
        chart.setTimeframe(timeframe);
    bool tickRead = false;
    const double tick = env("VELTRANE_CHARTV3SHOT_TICK").trimmed().toDouble(&tickRead);
    if (tickRead && std::isfinite(tick) && tick > 0)
        chart.setLastTrade(QStringLiteral("ES"), tick, kShotTradeSize, true);

    chart.show();
    runEventPasses(kChartV3SettlePasses);
    feedOverlays(chart);

    if (const std::optional<int> status = runSubSwitches(chart, path))
        return *status;

    // An empty path counts as a failed save and gives exit code 1, without grabbing the chart.
    const bool saved = !path.isEmpty() && chart.grab().toImage().save(path);
    std::fprintf(stderr, "chartv3shot: %s -> %s\n", saved ? "saved" : "FAILED", path.toLocal8Bit().constData());
    // The content facts are reported even when the save failed; they do not change the exit code.
    QList<QPair<QString, QString>> facts{
        {QStringLiteral("bars"), QString::number(chart.parts().workspaceBuild.loadedBars())}};
    facts += chartDrawnContent(chart);
    reportShotContent(path, facts);
    return saved ? 0 : 1;
}

} // namespace veltrane
