/*
 * Builds a complete set of gamma profile data, hands it to the window and saves a picture of it.
 * The data starts as a made-up fixture, in which a live payload can replace strikes, walls, spot
 * and regime. Totals, top strikes and positioning are derived afterwards, so they match whichever
 * strikes are in place. An optional second stage sends a wheel turn and a drag to the window, then
 * writes a second picture and a verdict on whether the view moved.
 */
#include "selftest/GexProfileShotMode.h"

#include "engine/EngineHandle.h"
#include "panels/gamma/GexProfileWindow.h"
#include "selftest/ChartShotSupport.h"
#include "selftest/HarnessSandbox.h"
#include "selftest/ShotImageCheck.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QTimeZone>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <random>

namespace veltrane {

namespace {

constexpr QSize kGexProfileShotSize(360, 900);
// The made-up call and put exposures change sides at this price. The spot shown in the window is a
// separate number, 7535.
constexpr double kSpot = 7541.0;
constexpr int kShowPasses = 10;
constexpr int kInteractPasses = 6;
constexpr qint64 kMinuteMs = 60000;

double square(double x)
{
    return x * x;
}

// Shapes one strike from smooth curves, so the picture has clear peaks and no randomness. near
// fades with distance from kSpot, while c, p and f are bumps around 7589, 7528 and 7535. The first
// two match the call and put walls of syntheticWalls and should move with them.
GexStrike syntheticStrike(double k)
{
    const double e = k - kSpot;
    const double near = std::exp(-std::abs(e) / 95.0);
    const double c = std::exp(-square((k - 7589.0) / 30.0));
    const double p = std::exp(-square((k - 7528.0) / 34.0));
    const double f = std::exp(-square((k - 7535.0) / 42.0));
    // Runs from 0.25 far away to 0.80 at 7535, so each volume figure stays a part of its full one.
    const double volShare = f * 0.55 + 0.25;
    const double base = near * 5.5e6 + 1.5e6;
    GexStrike row;
    row.strike = k;
    // The side facing away from spot gets 0.35 of the base. At 7541 the base is 7.0e6: the call
    // side comes to about 7.39e6 and the put side to about 6.77e6, so the net is near 0.62e6.
    row.callGex = base * (e >= 0 ? 1.0 : 0.35) + c * 5e6;
    row.putGex = base * (e < 0 ? 1.0 : 0.35) + p * 5e6;
    // Put gamma is held as a positive amount, so the net is a difference. Put delta below is
    // already negative, so its net is a sum.
    row.netGex = row.callGex - row.putGex;
    row.callGexVol = volShare * row.callGex;
    row.putGexVol = volShare * row.putGex;
    row.netGexVol = row.callGexVol - row.putGexVol;
    row.zeroDteGex = row.netGex * 0.5 * f;
    const double spread = (2.0 * near + 1.0) * 1000.0;
    // The tanh term moves the call factor from 0 to 100 across spot and the put factor from -100
    // to 0. At 7541 spread is 3000, which gives 150000 and -150000, a net of 0.
    row.callDex = (std::tanh(e / 60.0) * 0.5 + 0.5) * 100.0 * spread;
    row.putDex = (0.5 - std::tanh(e / 60.0) * 0.5) * -100.0 * spread;
    row.netDex = row.callDex + row.putDex;
    row.callDexVol = volShare * row.callDex;
    row.putDexVol = volShare * row.putDex;
    row.netDexVol = row.callDexVol + row.putDexVol;
    row.callOi = c * 18000.0 + near * 6000.0 + 1500.0;
    row.putOi = p * 21000.0 + near * 6000.0 + 1500.0;
    // Both vanna and charm are zero at 7535, positive below it and negative above it.
    row.vanna = std::tanh((k - 7535.0) / 55.0) * -420000.0 * (near + 0.35);
    row.charm = std::tanh((7535.0 - k) / 48.0) * 1900000.0 * (f + 0.3);
    return row;
}

// These prices lie between the made-up strikes: 7589, for example, falls between 7580.5 and 7592.
// A made-up strike is therefore never left out of the top strikes for sitting on a wall.
QList<DorizarGexLevel> syntheticWalls()
{
    return {{7589, QStringLiteral("Call Wall"), DorizarGexLevel::CallWall},
            {7528, QStringLiteral("Put Wall"), DorizarGexLevel::PutWall},
            {7541, QStringLiteral("Gamma Flip"), DorizarGexLevel::GammaFlip},
            {7550, QStringLiteral("Max Pain"), DorizarGexLevel::MaxPain},
            {7565, QStringLiteral("Vol Trigger"), DorizarGexLevel::VolTrigger},
            {7573, QStringLiteral("EM+"), DorizarGexLevel::ExpectedMoveUp},
            {7497, QString::fromUtf8("EM−"), DorizarGexLevel::ExpectedMoveDown},
            {7561, QStringLiteral("Vanna"), DorizarGexLevel::Vanna},
            {7517, QStringLiteral("Charm"), DorizarGexLevel::Charm}};
}

qint64 newYorkEightAm()
{
    QTimeZone zone(QByteArrayLiteral("America/New_York"));
    // Without time zone data the named zone is invalid, and the machine's own zone stands in.
    if (!zone.isValid())
        zone = QTimeZone::systemTimeZone();
    // The date is taken after conversion, because the UTC date is already tomorrow during the New
    // York evening.
    const QDate today = QDateTime::currentDateTimeUtc().toTimeZone(zone).date();
    return QDateTime(today, QTime(8, 0), zone).toMSecsSinceEpoch();
}

int levelKind(const QString& type)
{
    // The position in this list is the result, so "flip" gives 2. The order must follow the values
    // of the DorizarGexLevel constants, because finishGexProfile compares the stored kind with
    // them.
    static const char* const kTypes[] = {"call_wall",   "put_wall",           "flip",
                                         "max_pain",    "vol_trigger",        "expected_move_high",
                                         "expected_move_low"};
    for (int kind = 0; kind < int(std::size(kTypes)); ++kind) {
        if (type == QLatin1String(kTypes[kind]))
            return kind;
    }
    // The caller drops a level whose type is not listed.
    return -1;
}

bool sameNumber(double a, double b)
{
    return std::abs(a - b) < 1e-9;
}

void sendMouse(QWidget* window, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held)
{
    // sendEvent delivers at once, so the window has handled each step before the next is sent.
    // button is the one that changed, and held is the state after the change.
    QMouseEvent event(type, at, window->mapToGlobal(at), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &event);
}

// The strikes the window holds, by its own count, for the picture's content condition.
void reportGexProfileContent(const GexProfileWindow& window, const QString& path, std::FILE* out)
{
    if (!path.isEmpty())
        reportShotContent(path, {{QStringLiteral("strikes"), QString::number(window.strikes.size())}}, out);
}

} // namespace

// Everything on the time axis counts from baseMs in one-minute steps, so the spot path, the wall
// trail and the earlier windows line up.
GexProfileFixture syntheticGexProfile(qint64 baseMs)
{
    GexProfileFixture fixture;
    for (int i = 0;; ++i) {
        // Computed from the index and not by repeated adding, so no rounding builds up. The last
        // strike is 7270 + 11.5 * 38 = 7707, which makes 39 strikes.
        const double k = 7270.0 + 11.5 * i;
        if (k > 7707.0)
            break;
        fixture.strikes.append(syntheticStrike(k));
    }
    fixture.walls = syntheticWalls();

    // The fixed seed gives the same sequence of numbers on every run, so pictures can be compared.
    std::mt19937 generator(1234);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    double price = 7549.0;
    for (int i = 0; i < 159; ++i) {
        // Each step moves by at most 2.4 and is pulled back by 1% of the distance to 7535; at 7549
        // the pull is 0.14.
        price += uniform(generator) * 2.4 - (price - 7535.0) * 0.01;
        fixture.spotHistory.append(QPointF(double(baseMs + kMinuteMs * i), price));
    }
    // 9.54e6 ms is 159 minutes, so this point follows the 159 above at the same spacing. It ends
    // the path on the spot price given in the summary.
    fixture.spotHistory.append(QPointF(double(baseMs) + 9.54e6, 7535.0));

    for (int i = 0; i < 160; ++i) {
        GexWallTrailPoint point;
        point.t = double(baseMs + kMinuteMs * i);
        // The walls change in steps at different minutes, so the trail shows jumps as well as
        // level runs. The final call wall of 7595 belongs to the trail only; the current wall list
        // has 7589.
        point.callWall = i < 55 ? 7580 : i < 110 ? 7589 : 7595;
        point.putWall = i < 40 ? 7532 : i < 100 ? 7528 : 7522;
        point.zeroGamma = 7536.0 + 0.05 * i;
        point.callWallVol = i < 70 ? 7568 : 7583;
        point.putWallVol = i < 50 ? 7538 : 7530;
        fixture.wallTrail.append(point);
    }

    // Earlier windows are measured back from the last spot point and not from the present time.
    const double lastSpotMs = fixture.spotHistory.last().x();
    for (const int minutes : {1, 5, 10, 15, 30}) {
        GexPriorWindow window;
        window.minutes = minutes;
        window.t = lastSpotMs - double(minutes) * kMinuteMs;
        for (const GexStrike& row : std::as_const(fixture.strikes)) {
            const double c = std::exp(-square((row.strike - 7589.0) / 30.0));
            // The further back, the more the exposure differs from now, most of all around 7589.
            // For 30 minutes, a distant strike keeps 1 - 0.006 * 30 = 0.82 of its net, while the
            // factor at 7589 itself is 1 - 0.034 * 30 = -0.02.
            window.strikes.append(QPointF(row.strike, row.netGex * (1.0 - (c * 0.028 + 0.006) * minutes)));
        }
        fixture.priors.append(window);
    }

    fixture.openInterestLevels = {{1, 7589, 420000, QStringLiteral("oi")},
                                  {5, 7589, 1150000, QStringLiteral("oi")},
                                  {10, 7589, 1900000, QStringLiteral("oi")},
                                  {15, 7528, -1360000, QStringLiteral("oi")},
                                  {30, 7528, -2600000, QStringLiteral("oi")}};

    // The total exposure is not set here, since finishGexProfile computes it once the strikes are
    // final.
    fixture.summary.regime = QStringLiteral("negative");
    fixture.summary.zeroDtePct = 42.0;
    fixture.summary.spot = 7535.0;
    fixture.summary.updatedAt = QDateTime::fromMSecsSinceEpoch(qint64(lastSpotMs), QTimeZone::utc())
                                    .toString(Qt::ISODateWithMs);
    return fixture;
}

// Puts a saved backend answer over the fixture and returns false if it holds no usable strike.
// Strikes and walls are then left as they were, but spot and regime may already have been taken
// over. The wall trail, earlier windows and spot path are not touched in either case.
bool applyLiveGexPayload(const QByteArray& json, GexProfileFixture& fixture)
{
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    QList<GexStrike> strikes;
    // A field missing from a row reads as 0. Delta, open interest, vanna and charm are not read,
    // so they keep the defaults of GexStrike.
    for (const QJsonValue& value : root.value(QStringLiteral("strikes")).toArray()) {
        const QJsonObject o = value.toObject();
        GexStrike row;
        row.strike = o.value(QStringLiteral("strike")).toDouble();
        row.callGex = o.value(QStringLiteral("call_gex")).toDouble();
        row.putGex = o.value(QStringLiteral("put_gex")).toDouble();
        row.netGex = o.value(QStringLiteral("net_gex")).toDouble();
        row.callGexVol = o.value(QStringLiteral("call_gex_vol")).toDouble();
        row.putGexVol = o.value(QStringLiteral("put_gex_vol")).toDouble();
        row.netGexVol = o.value(QStringLiteral("net_gex_vol")).toDouble();
        row.zeroDteGex = o.value(QStringLiteral("zero_dte_gex")).toDouble();
        // A strike at or below 0, or not a number, is no strike.
        if (row.strike > 0.0 && std::isfinite(row.strike))
            strikes.append(row);
    }
    QList<DorizarGexLevel> walls;
    for (const QJsonValue& value : root.value(QStringLiteral("levels")).toArray()) {
        const QJsonObject o = value.toObject();
        const QString type = o.value(QStringLiteral("level_type")).toString();
        const int kind = levelKind(type);
        const double price = o.value(QStringLiteral("price")).toDouble();
        // A level of unknown type is skipped and the rest are still used.
        if (kind >= 0 && std::isfinite(price))
            walls.append({price, type.toUpper(), kind});
    }
    const QJsonObject summary = root.value(QStringLiteral("summary")).toObject();
    const double spot = summary.value(QStringLiteral("spot_price")).toDouble();
    // A missing spot reads as 0 and fails this test, so the fixture's spot stays.
    if (spot > 0.0 && std::isfinite(spot))
        fixture.summary.spot = spot;
    if (summary.contains(QStringLiteral("regime")))
        fixture.summary.regime = summary.value(QStringLiteral("regime")).toString();
    if (strikes.isEmpty())
        return false;
    fixture.strikes = strikes;
    // With no usable level in the payload, the walls already in the fixture stay.
    if (!walls.isEmpty())
        fixture.walls = walls;
    return true;
}

// Fills in what depends on the strikes, so it must run after the last change to them and before
// the window is filled. With no strikes the total is 0, and the top strikes and positioning rows
// are empty.
void finishGexProfile(GexProfileFixture& fixture)
{
    double total = 0.0;
    for (const GexStrike& row : std::as_const(fixture.strikes))
        total += row.netGex;
    fixture.summary.totalGex = total;
    fixture.summary.hasTotalGex = true;

    QList<GexStrike> candidates;
    for (const GexStrike& row : std::as_const(fixture.strikes)) {
        // Strikes on the call wall, put wall or max pain are left out of the ranking. One on
        // another kind of level, such as the gamma flip, can still be ranked.
        const bool onWall = std::any_of(fixture.walls.begin(), fixture.walls.end(), [&](const DorizarGexLevel& wall) {
            return (wall.type == DorizarGexLevel::CallWall || wall.type == DorizarGexLevel::PutWall ||
                    wall.type == DorizarGexLevel::MaxPain) &&
                   sameNumber(wall.price, row.strike);
        });
        if (!onWall)
            candidates.append(row);
    }
    // Largest exposure first; a tie keeps strike order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const GexStrike& a, const GexStrike& b) { return std::abs(a.netGex) > std::abs(b.netGex); });
    fixture.topStrikes.clear();
    // Fewer than five candidates give a shorter list. The signed net is stored, although the
    // ranking went by its size.
    for (int i = 0; i < std::min<qsizetype>(5, candidates.size()); ++i)
        fixture.topStrikes.append(QPointF(candidates[i].strike, candidates[i].netGex));

    fixture.positioning = GexPositioning{};
    fixture.positioning.asOfMs = 1752600000000;
    fixture.positioning.delayedMin = 15;
    for (int i = 0; i < fixture.strikes.size(); ++i) {
        // Every third strike, starting with the first, is negative, and the size stays between 140
        // and 660. For i = 0 lots is -400, which gives -240 for calls, -160 for puts, -400 net and
        // a volume of 960.
        const double lots = (i % 3 == 0 ? -1.0 : 1.0) * (std::sin(1.3 * i) * 260.0 + 400.0);
        GexPositioningStrike row;
        row.strike = fixture.strikes[i].strike;
        row.callSigned = 0.6 * lots;
        row.putSigned = 0.4 * lots;
        row.netSigned = row.callSigned + row.putSigned;
        row.vol = std::abs(lots) * 2.4;
        fixture.positioning.strikes.append(row);
    }
}

int gexProfileViewMode(const QString& name)
{
    static const std::pair<const char*, int> kViews[] = {{"full", 1}, {"levels", 2}, {"pos", 3}, {"delta", 4},
                                                          {"oi", 6},   {"vanna", 7},  {"charm", 8}};
    for (const auto& [word, mode] : kViews) {
        if (name == QLatin1String(word))
            return mode;
    }
    // An unset or unknown name gives view 0. No word here leads to view 5.
    return 0;
}

int runGexProfileShotMode(QApplication* app, const QString& path, std::FILE* out)
{
    // The window keeps its view and lens in the settings and asks the backend on its own:
    // the settings are a throw-away store, and nothing but the picture below reaches it.
    enterHarnessSandbox(app, QStringLiteral("gexprofileshot"));
    const TemporarySettingsSandbox settings;
    // Both variables are set before the window is constructed, because it can start requests of
    // its own from then on.
    qputenv("VELTRANE_CAPTURE", "1");
    qputenv("VELTRANE_SHOT_NO_NET", "1");
    EngineHandle engine;
    GexProfileWindow window(&engine);
    window.resize(shotSizeParameter("VELTRANE_GEXPROFILESHOT", kGexProfileShotSize));
    GexProfileFixture fixture = syntheticGexProfile(newYorkEightAm());

    QFile live(qEnvironmentVariable("VELTRANE_GEXPROFILESHOT_LIVEJSON"));
    if (!live.fileName().isEmpty()) {
        // A live picture never shows the made-up strikes in place of a payload it could not use.
        if (live.open(QIODevice::ReadOnly) && applyLiveGexPayload(live.readAll(), fixture))
            std::fprintf(out, "gexprofileshot: LIVE payload %d strikes, %d walls, spot %.2f\n",
                         int(fixture.strikes.size()), int(fixture.walls.size()), fixture.summary.spot);
        else
            fixture.strikes.clear();
    }
    // Runs after the live payload had its chance, so the derived figures belong to the strikes
    // that are shown.
    finishGexProfile(fixture);

    window.setStrikes(fixture.strikes, fixture.walls, QString());
    window.setSummary(fixture.summary);
    window.setWallTrail(fixture.wallTrail);
    window.setPriors(fixture.priors);
    window.setMaxChange(fixture.openInterestLevels);
    window.setTopStrikes(fixture.topStrikes);
    window.setPositioning(fixture.positioning);
    window.setSpotHistory(fixture.spotHistory);
    // The spot also arrives as a price for ES, in addition to the summary; 7535 is used only if
    // the summary holds no positive value.
    window.onSpotPrice(QStringLiteral("ES"), fixture.summary.spot > 0.0 ? fixture.summary.spot : 7535.0);

    window.setLens(qEnvironmentVariable("VELTRANE_GEXPROFILESHOT_LENS") == QLatin1String("1"));
    window.setViewMode(gexProfileViewMode(qEnvironmentVariable("VELTRANE_GEXPROFILESHOT_VIEW")));
    QFile positioning(qEnvironmentVariable("VELTRANE_GEXPROFILESHOT_POSHIST"));
    if (!positioning.fileName().isEmpty() && positioning.open(QIODevice::ReadOnly)) {
        // No request was sent, so the symbol and the in-flight mark are set by hand before the
        // saved body is passed to the reply handler.
        window.posStatsSymbol = window.symbol();
        window.posStatsInFlight = true;
        window.onPosHistFetched(positioning.readAll());
    }

    window.show();
    runEventPasses(kShowPasses);
    // An empty path skips the grab and counts as not saved, so the run ends with 1.
    const bool saved = !path.isEmpty() && grabShot(&window).save(path);
    std::fprintf(out, "gexprofileshot: %s -> %s (%d strikes, %d path)\n", saved ? "saved" : "FAILED",
                 path.toUtf8().constData(), int(fixture.strikes.size()), int(fixture.spotHistory.size()));
    reportGexProfileContent(window, path, out);
    if (qEnvironmentVariable("VELTRANE_GEXPROFILESHOT_INTERACT") != QLatin1String("1"))
        return saved ? 0 : 1;

    const QPointF centre(window.width() / 2.0, window.height() / 2.0);
    // An angle delta of 120 is one notch of an ordinary mouse wheel.
    QWheelEvent wheel(centre, window.mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&window, &wheel);
    sendMouse(&window, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
    // During a move no button changes, so the button is NoButton while the left one is still held.
    // The 60 pixel drag keeps to one direction, downwards.
    sendMouse(&window, QEvent::MouseMove, centre + QPointF(0, 60), Qt::NoButton, Qt::LeftButton);
    sendMouse(&window, QEvent::MouseButtonRelease, centre + QPointF(0, 60), Qt::LeftButton, Qt::NoButton);
    runEventPasses(kInteractPasses);
    const QString interactPath = path + QStringLiteral(".interact.png");
    const bool interactSaved = !path.isEmpty() && grabShot(&window).save(interactPath);
    reportGexProfileContent(window, interactPath, out);
    // The window must report a user view and also have left zoom 1.0 or pan 0.0; a change in
    // either is enough.
    const bool passed = window.userView() && (window.zoom != 1.0 || window.pan != 0.0);
    // The verdict file is written for a failure too, with the zoom and pan that led to it. The
    // exit code does not depend on whether the file could be written.
    QFile verdict(path + QStringLiteral(".interact.txt"));
    if (!path.isEmpty() && verdict.open(QIODevice::WriteOnly | QIODevice::Truncate))
        verdict.write(QStringLiteral("zoom=%1 pan=%2 userView=%3 verdict=%4\n")
                          .arg(QString::number(window.zoom, 'g'), QString::number(window.pan, 'g'),
                               QString::number(window.userView() ? 1 : 0),
                               passed ? QStringLiteral("PASS") : QStringLiteral("FAIL"))
                          .toUtf8());
    // In this stage 0 requires both pictures to be saved and the view to have moved.
    return saved && interactSaved && passed ? 0 : 1;
}

} // namespace veltrane
