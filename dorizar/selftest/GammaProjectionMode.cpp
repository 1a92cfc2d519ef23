/*
 * Checks that the projection parser and the profile window's gate agree on what counts as a usable
 * grid. One well-formed JSON fixture is parsed and verified field by field, then handed to a
 * window that must accept it. Two copies of the fixture, each spoilt in one place, must then be
 * refused with a status text naming the reason. The same window takes these inputs in turn, so
 * each verdict is read right after its own setProjection call. A picture of a saved payload comes
 * last, because it replaces the window's contents.
 */
#include "selftest/GammaProjectionMode.h"

#include "panels/gamma/GexAnswer.h"
#include "panels/gamma/GexProfileWindow.h"
#include "selftest/CheckReporter.h"
#include "selftest/HarnessSandbox.h"
#include "selftest/ShotImageCheck.h"
#include "ui/ApplicationStyle.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace veltrane {

namespace {

// The window's gate took the projection whole.
bool gexProjectionAccepted(const GexProfileWindow& window)
{
    // Both halves are needed: a grid that was never present has nothing to show, and any status
    // text counts as a refusal.
    return window.projection.present && window.projectionStatus().isEmpty();
}

// Runs a fixed number of event loop passes, so queued show, layout and paint work is delivered
// without entering exec().
void gexProjectionPump(int times)
{
    for (int i = 0; i < times; ++i)
        QCoreApplication::processEvents();
}

void gexCheckParsedGrid(CheckReporter& report, const GexPayload& grid)
{
    // The size tests stand before the indexing because && stops at the first false, so a short
    // grid fails the check instead of reading out of range. The outer index of netGex is the
    // horizon and the inner one the spot: [1][2] is 30 minutes at 7100, which the fixture sets to
    // 3e12.
    const bool whole = grid.present && grid.spotAxis.size() == 3 && grid.horizonsMin == QList<qint32>{0, 30}
                       && grid.netGex.size() == 2 && grid.netGex[1].size() >= 3 && grid.netGex[1][2] == 3e12
                       && grid.contracts == 120 && grid.totalOi == 50000.0;
    report.check(whole, QStringLiteral("the grid reads whole"));
    // The second horizon's flip is null in the fixture and must arrive as 0.0, so the list keeps
    // one entry per horizon.
    report.check(grid.flip == QList<double>{6950.5, 0.0}, QStringLiteral("a null flip reads as no crossing, never a price"));
    const bool stated = grid.hasAssumptions && nearlyEqual(grid.riskFree, 0.045) && nearlyEqual(grid.dividendYield, 0.013)
                        && !grid.stale && grid.ivSource == QLatin1String("chain_iv_held_constant")
                        && grid.oiBasis == QLatin1String("frozen_at_cycle");
    report.check(stated, QStringLiteral("the stated assumptions come along"));
    // An empty object must leave present false, which is also what a payload without a
    // "projection" key gives in the picture step.
    report.check(!parseGexPayload(QJsonObject()).present, QStringLiteral("no object, no projection"));
}

// The saved payload's strikes and projection on the window, pictured in its projection view.
void gexSaveRealPicture(CheckReporter& report, GexProfileWindow& window, const QString& bodyPath, const QString& path)
{
    // With the variable unset or the file unreadable, the function returns before drawing and adds
    // no check.
    QFile body(bodyPath);
    if (!body.open(QIODevice::ReadOnly))
        return;
    // A body that is not a JSON object leaves root empty; there are then no strikes and no
    // projection, and the check at the end fails.
    const QJsonObject root = QJsonDocument::fromJson(body.readAll()).object();
    QList<GexStrike> rows;
    for (const QJsonValue& value : root.value(QLatin1String("strikes")).toArray()) {
        const QJsonObject row = value.toObject();
        GexStrike strike;
        strike.strike = row.value(QLatin1String("strike")).toDouble();
        strike.callGex = row.value(QLatin1String("call_gex")).toDouble();
        strike.putGex = row.value(QLatin1String("put_gex")).toDouble();
        strike.netGex = row.value(QLatin1String("net_gex")).toDouble();
        if (strike.strike > 0.0)
            rows.append(strike);
    }
    window.setPinnedSymbol(QStringLiteral("ES"));
    window.setStrikes(rows, {}, QStringLiteral("live"));
    window.setProjection(parseGexPayload(root.value(QLatin1String("projection")).toObject()));
    window.setViewMode(5);
    window.resize(900, 620);
    window.show();
    // The window needs these passes between show() and grab(), so that pending layout is done
    // before the picture is taken.
    gexProjectionPump(10);
    window.grab().toImage().save(path);
    // The count and the yes/no come from the window after it took the payload, so they describe
    // what is pictured and not what the file held.
    reportShotContent(path, {{QStringLiteral("strikes"), QString::number(window.strikes.size())},
                             {QStringLiteral("projection"), window.projection.present ? QStringLiteral("yes") : QStringLiteral("no")}});
    report.check(gexProjectionAccepted(window), QStringLiteral("the saved real payload's grid passes the door"));
}

} // namespace

// The lists under net_gex, flip, live_contracts and expired_oi_share have one entry per horizon,
// and each inner net_gex list has one value per spot. A change to spot_axis or horizons_min must
// be carried through all of them, and into the numbers gexCheckParsedGrid expects.
QJsonObject gexProjectionTestObject()
{
    return QJsonObject{
        {QStringLiteral("kind"), QStringLiteral("model_projection")},
        {QStringLiteral("iv_source"), QStringLiteral("chain_iv_held_constant")},
        {QStringLiteral("oi_basis"), QStringLiteral("frozen_at_cycle")},
        {QStringLiteral("greeks_assumptions"), QJsonObject{{QStringLiteral("risk_free"), 0.045},
                                                           {QStringLiteral("dividend_yield"), 0.013},
                                                           {QStringLiteral("stale"), false}}},
        {QStringLiteral("contracts"), 120},
        {QStringLiteral("total_oi"), 50000},
        {QStringLiteral("spot_ref"), 7000},
        {QStringLiteral("spot_axis"), QJsonArray{6900, 7000, 7100}},
        {QStringLiteral("horizons_min"), QJsonArray{0, 30}},
        {QStringLiteral("net_gex"), QJsonArray{QJsonArray{-1e12, 2e12, 5e12}, QJsonArray{-5e11, 1e12, 3e12}}},
        {QStringLiteral("flip"), QJsonArray{6950.5, QJsonValue::Null}},
        {QStringLiteral("live_contracts"), QJsonArray{120, 100}},
        {QStringLiteral("expired_oi_share"), QJsonArray{0, 0.2}},
    };
}

int runGexProjectionChecks(QApplication* app, const QString& selectorValue, std::FILE* out)
{
    // The window stores its view choice: in a throw-away store, never the user's own.
    const TemporarySettingsSandbox settings;
    // Failures are gathered here and not acted on at once, so one failing check does not hide the
    // later ones.
    CheckReporter report(QStringLiteral("gexproj"), out);
    const QJsonObject fixture = gexProjectionTestObject();
    gexCheckParsedGrid(report, parseGexPayload(fixture));

    applyApplicationStyle(app);
    GexProfileWindow window;
    window.setProjection(parseGexPayload(fixture));
    report.check(gexProjectionAccepted(window), QStringLiteral("a well-formed grid passes the door"));

    QJsonObject ragged = fixture;
    // The second horizon has two values for three spots; the first is complete, so the refusal
    // must come from looking at every horizon's length.
    ragged.insert(QStringLiteral("net_gex"), QJsonArray{QJsonArray{1, 2, 3}, QJsonArray{1, 2}});
    window.setProjection(parseGexPayload(ragged));
    report.check(!gexProjectionAccepted(window) && window.projectionStatus().contains(QLatin1String("malformed")),
                 QStringLiteral("a short column is refused whole, and says so"));

    QJsonObject unstated = fixture;
    // Only the key is taken out and the numbers stay valid, so the refusal can come from nothing
    // but the missing basis.
    unstated.remove(QStringLiteral("oi_basis"));
    window.setProjection(parseGexPayload(unstated));
    report.check(!gexProjectionAccepted(window) && window.projectionStatus().contains(QLatin1String("basis")),
                 QStringLiteral("an unstated OI basis is refused, and says so"));

    if (selectorValue.endsWith(QLatin1String(".png")))
        gexSaveRealPicture(report, window, qEnvironmentVariable("VELTRANE_GEXPROJTEST_BODY"), selectorValue);

    std::fprintf(out, "gexproj: %s (%d failure(s))\n", report.failures() ? "FAILED" : "PASSED", report.failures());
    std::fflush(out);
    return report.failures();
}

} // namespace veltrane
