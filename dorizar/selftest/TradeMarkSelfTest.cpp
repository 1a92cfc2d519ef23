/*
 * Checks the conversion from dollar excursions to chart prices with numbers worked out by hand,
 * then checks a chart that has received no bars. The conversion is passed in, so a wrong one can
 * be tried against the same checks. Both parts share one reporter, whose failure count is printed
 * and returned.
 */
#include "selftest/TradeMarkSelfTest.h"

#include "charts/ChartCanvasV3.h"
#include "journal/TradeExcursions.h"
#include "selftest/CheckReporter.h"
#include "selftest/HarnessSandbox.h"

namespace veltrane {

namespace {

void excursions(CheckReporter& r, const ExcursionPricing& excursionPrices)
{
    // Two contracts at 10 a point: 20 dollars a point.
    double mfe = -1;
    // A favorable 200 dollars is 10 points and an adverse 100 is 5, so the long gives 110 and 95.
    // The short mirrors them around the entry of 100, giving 90 and 105.
    double mae = -1;
    r.check(excursionPrices(100, 200, -100, 2, 10, true, &mfe, &mae), QStringLiteral("long: conversion ok"));
    r.check(nearlyEqual(mfe, 110), QStringLiteral("long: MFE 10pt above entry"));
    r.check(nearlyEqual(mae, 95), QStringLiteral("long: MAE 5pt below entry"));
    r.check(excursionPrices(100, 200, -100, 2, 10, false, &mfe, &mae), QStringLiteral("short: conversion ok"));
    r.check(nearlyEqual(mfe, 90), QStringLiteral("short: MFE 10pt below entry"));
    r.check(nearlyEqual(mae, 105), QStringLiteral("short: MAE 5pt above entry"));
    // Without this reset the short's 90 and 105 would still be here, and a refused call could not
    // be shown to leave the outputs alone.
    mfe = -1;
    mae = -1;
    r.check(!excursionPrices(100, 0, 0, 2, 10, true, &mfe, &mae), QStringLiteral("no-capture: returns false (no fake band)"));
    r.check(mfe == -1 && mae == -1, QStringLiteral("no-capture: out-params untouched"));
    r.check(!excursionPrices(0, 200, -100, 2, 10, true, &mfe, &mae), QStringLiteral("zero-entry: false"));
    // With no quantity a point is worth zero dollars, so there is nothing to divide by.
    r.check(!excursionPrices(100, 200, -100, 0, 10, true, &mfe, &mae), QStringLiteral("zero-qty: false"));
}

void coldChart(CheckReporter& r)
{
    ChartCanvasV3 chart;
    chart.resize(1200, 700);
    r.check(chart.lastBarTimeMs() == 0, QStringLiteral("cold chart: no bars"));
    // The window is a valid ten minutes running forward, so the refusal comes from the missing
    // bars and not from a malformed range.
    r.check(!chart.zoomToTimeRange(1780689000000, 1780689600000),
            QStringLiteral("cold chart: frameTimeWindow refuses (defers to Vora Rivu)"));
    r.check(!chart.tradeOverlayEnabled(), QStringLiteral("cold chart: no trade overlay by default (goldens safe)"));
}

} // namespace

int tradeMarkSelfTest(const QString& selectorValue, std::FILE* out)
{
    return tradeMarkSelfTest(excursionPrices, selectorValue, out);
}

// The parameter hides the free function of the same name, so the checks below use the conversion
// handed in.
int tradeMarkSelfTest(const ExcursionPricing& excursionPrices, const QString& selectorValue, std::FILE* out)
{
    // The chart reads its view and theme settings: a store thrown away afterwards.
    const TemporarySettingsSandbox settings;
    CheckReporter report(QStringLiteral("trademark"), out);
    // Comes before the first check so that the file is set up when the check lines start.
    report.appendLinesToFileNamedBy(selectorValue);
    excursions(report, excursionPrices);
    coldChart(report);
    std::fprintf(out, "trademark: %s (%d failure(s))\n", report.failures() == 0 ? "ALL PASS" : "FAILED",
                 report.failures());
    std::fflush(out);
    return report.failures();
}

} // namespace veltrane
