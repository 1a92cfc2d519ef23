/*
 * Checks the dealer hedge arithmetic first and then the window that shows it, feeding both from
 * one small made-up gamma grid so that each expected figure can be worked out by hand. The runner
 * puts a settings sandbox in place, tests the model without any widget, applies the application
 * style and only then creates tape windows. A selector value ending in ".png" adds a picture drawn
 * from saved data. The steps share one reporter, whose failure count is the result.
 */
#include "selftest/HedgeTapeMode.h"

#include "panels/gamma/GexAnswer.h"
#include "panels/options/GammaCurve.h"
#include "panels/options/HedgeTapeWindow.h"
#include "selftest/CheckReporter.h"
#include "selftest/HarnessSandbox.h"
#include "selftest/ShotImageCheck.h"
#include "ui/ApplicationStyle.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr double kHedgeUnitsPerEsContract = 50.0;
// Gamma per point at the spots 6900, 7000 and 7100, in that order. The crossing set rises by 1,000
// units per point and is zero at 7000.
constexpr std::array<double, 3> kHedgeFlatGamma{100000.0, 100000.0, 100000.0};
constexpr std::array<double, 3> kHedgeCrossingGamma{-100000.0, 0.0, 100000.0};

// Runs several passes because handling one event, such as a show or a resize, can post further
// ones that a single pass might leave waiting.
void hedgePump(int times)
{
    for (int i = 0; i < times; ++i)
        QCoreApplication::processEvents();
}

void hedgeCheckModel(CheckReporter& report)
{
    const DealerHedgeModel flat = DealerHedgeModel::fromPayload(gexProjectionFixture(kHedgeFlatGamma));
    // The hedge is minus the integral of gamma over the move: -(100,000 × 1 point) = -100,000
    // units, and at 50 units a contract that is -2,000 ES.
    report.check(flat.isValid() && nearlyEqual(flat.hedgeUnits(7000, 7001) / kHedgeUnitsPerEsContract, -2000.0, 1e-6),
                 QStringLiteral("long gamma 100k units/pt: +1 pt sells 2,000 ES"));
    report.check(nearlyEqual(flat.hedgeUnits(7001, 7000) / kHedgeUnitsPerEsContract, 2000.0, 1e-6),
                 QStringLiteral("the way back buys the same 2,000"));
    const DealerHedgeModel crossing = DealerHedgeModel::fromPayload(gexProjectionFixture(kHedgeCrossingGamma));
    // From 6950 to 7000 the negative gamma gives +1,250,000 units and from 7000 to 7050 the
    // positive gamma gives -1,250,000, so the two halves cancel.
    report.check(nearlyEqual(crossing.hedgeUnits(6950, 7050), 0.0, 1e-6),
                 QStringLiteral("gamma crossing zero mid-move: a symmetric move hedges to nothing"));
    report.check(nearlyEqual(crossing.hedgeUnits(7000, 7100), -5000000.0, 0.001),
                 QStringLiteral("the half above the flip integrates exactly: -g'h^2/2 = -5,000,000 units"));
    // The grid ends at 6900 and 7100, so 7200 and 6899 both lie outside. The answer must be NaN,
    // since a zero would read as "no hedge needed".
    report.check(std::isnan(flat.hedgeUnits(7000, 7200)) && std::isnan(flat.gammaAt(6899)),
                 QStringLiteral("off the grid there is no answer, not an extrapolation"));
    const bool roots = eminiRootFor(QStringLiteral("MESZ6")) == QLatin1String("ES")
                       && eminiRootFor(QStringLiteral("MNQ")) == QLatin1String("NQ")
                       && eminiRootFor(QStringLiteral("RTY")).isEmpty() && eminiRootFor(QStringLiteral("SPY")).isEmpty();
    report.check(roots, QStringLiteral("ES and NQ and their micros, nothing else"));
}

void hedgeCheckTape(CheckReporter& report)
{
    const qint64 b = QDateTime(QDate(2026, 9, 22), QTime(14, 30), QTimeZone::utc()).toMSecsSinceEpoch();
    HedgeTapeWindow tape;
    tape.setSymbol(QStringLiteral("ES"));
    tape.setProjection(gexProjectionFixture(kHedgeFlatGamma));
    // The first print only sets the reference price. The second is +1.00 in the same minute
    // (-2,000 ES), and the third, 70 seconds after the first, is -0.50 in the next minute
    // (+1,000), which leaves a running total of -1,000.
    tape.onSpotPrice(7000.0, b);
    tape.onSpotPrice(7001.0, b + 10000);
    tape.onSpotPrice(7000.5, b + 70000);
    const QString newest = tape.rowText(0);
    const QString older = tape.rowText(1);
    report.check(tape.rowCount() == 2 && newest == QString::fromUtf8("14:31 | 7000.50 | −0.50 | 1000 | -1000")
                     && older.startsWith(QStringLiteral("14:30 | 7001.00 | +1.00 | -2000")),
                 QStringLiteral("a row a minute, newest first, running total (got '%1' / '%2')").arg(newest, older));
    // 7300 is above the grid's last spot, and it falls in the same minute as the newest row, so
    // that row carries the mark while the total stays at -1,000.
    tape.onSpotPrice(7300.0, b + 75000);
    report.check(tape.rowText(0).contains(QLatin1String("OFF GRID")) && nearlyEqual(tape.runningTotal(), -1000.0, 1e-6),
                 QStringLiteral("an off-grid print is counted apart and adds nothing"));
    // Changing the symbol must also drop the two ES rows, or the count below would not be zero.
    tape.setSymbol(QStringLiteral("CL"));
    tape.onSpotPrice(70.0, b + 90000);
    report.check(tape.rowCount() == 0, QStringLiteral("an uncovered symbol starts no tape"));
}

// A tape of the saved grid and prints; nothing when either file does not open.
void hedgeSaveRealPicture(CheckReporter& report, const QString& path)
{
    QFile body(qEnvironmentVariable("VELTRANE_HEDGETAPETEST_BODY"));
    QFile prints(qEnvironmentVariable("VELTRANE_HEDGETAPETEST_PRINTS"));
    if (!body.open(QIODevice::ReadOnly) || !prints.open(QIODevice::ReadOnly))
        return;
    HedgeTapeWindow tape;
    tape.setSymbol(QStringLiteral("ES"));
    const QJsonObject root = QJsonDocument::fromJson(body.readAll()).object();
    tape.setProjection(parseGexPayload(root.value(QLatin1String("projection")).toObject()));
    for (const QJsonValue& value : QJsonDocument::fromJson(prints.readAll()).array()) {
        const QJsonArray pair = value.toArray();
        // A print is [time, price] while onSpotPrice takes the price first, hence the swapped
        // indexes. Shorter entries are skipped.
        if (pair.size() >= 2)
            tape.onSpotPrice(pair.at(1).toDouble(), qint64(pair.at(0).toDouble()));
    }
    tape.resize(560, 640);
    tape.show();
    // Layout and painting must have run before the grab, or the picture could miss them.
    hedgePump(10);
    tape.grab().toImage().save(path);
    // Minute rows come from the prints alone; a hedge figure needs the projection's curve.
    const auto hedged = std::count_if(tape.rows().cbegin(), tape.rows().cend(),
                                      [](const HedgeTapeRow& row) { return row.hedge != 0.0; });
    reportShotContent(path, {{QStringLiteral("rows"), QString::number(tape.rowCount())},
                             {QStringLiteral("hedged"), QString::number(hedged)}});
    report.check(tape.rowCount() >= 1, QStringLiteral("the saved real grid and prints make a tape"));
}

} // namespace

GexPayload gexProjectionFixture(const std::array<double, 3>& gammaPerPoint)
{
    GexPayload grid;
    grid.present = true;
    grid.spotRef = 7000.0;
    grid.spotAxis = {6900.0, 7000.0, 7100.0};
    grid.horizonsMin = {0};
    QList<double> row;
    // Net gamma is stored scaled by spot squared, so 100,000 per point at 7000 becomes 4.9e12. The
    // model has to divide the square out again to arrive at the figures the checks expect.
    for (qsizetype i = 0; i < grid.spotAxis.size(); ++i)
        row.append(gammaPerPoint[size_t(i)] * grid.spotAxis[i] * grid.spotAxis[i]);
    grid.netGex = {row};
    // This list and the ones around it hold one entry for each horizon, and the grid has a single
    // horizon, 0.
    grid.flip = {0.0};
    grid.liveContracts = {1};
    grid.expiredOiShare = {0.0};
    grid.ivSource = QStringLiteral("chain_iv_held_constant");
    grid.oiBasis = QStringLiteral("frozen_at_cycle");
    return grid;
}

int runHedgeTapeChecks(QApplication* app, const QString& selectorValue, std::FILE* out)
{
    // Whatever the tape stores goes to a throw-away store, never the user's own.
    const TemporarySettingsSandbox settings;
    CheckReporter report(QStringLiteral("hedgetape"), out);
    hedgeCheckModel(report);
    applyApplicationStyle(app);
    hedgeCheckTape(report);
    if (selectorValue.endsWith(QLatin1String(".png")))
        hedgeSaveRealPicture(report, selectorValue);
    std::fprintf(out, "hedgetape: %s (%d failure(s))\n", report.failures() ? "FAILED" : "PASSED", report.failures());
    std::fflush(out);
    return report.failures();
}

} // namespace veltrane
