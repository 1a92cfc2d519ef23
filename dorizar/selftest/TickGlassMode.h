#pragma once

// VELTRANE_TICKGLASSTEST: the time from a print pushed into the trade bus to the chart's
// next paint, and the chart's draw cost per paint, against budgets; with a soak length the
// drift of both over session age. Wall-clock budgets: it runs in the nightly tier, alone.
// Exit code: 0 pass, 1 fail or a fixture it cannot measure with, 2 a refused soak.

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

class QApplication;

namespace veltrane {

inline constexpr char kTickGlassSelector[] = "VELTRANE_TICKGLASSTEST";
inline constexpr char kTickGlassDefaultFixture[] = "dorizar/tests/fixtures/chart_es_perf.json";

// A budget-like parameter: its number when it reads as one above 0, else `fallback`.
double positiveParameter(const char* name, double fallback);

// The soak length asked for: nullopt for none (unset or empty); a refusal message (the
// mode exits 2) for a value that is not a number or lies above 0 and below 10 minutes.
struct SoakRequest {
    double minutes = 0.0;
    QString refusal;
};
std::optional<SoakRequest> tickGlassSoakRequest(const QByteArray& value);

// The bar array's times moved so that the last bar is at `nowSeconds`, written back in
// compact form; empty when the document has no "ohlc" bars. `lastClose` receives the
// last bar's close, `bars` the bar count.
QByteArray rebasedChartFixture(const QByteArray& document, qint64 nowSeconds, double* lastClose, int* bars);

// The price of print `counter` (counting from 0): a triangle of quarter points over eight
// prints above `base`.
double tickGlassPrice(double base, int counter);

// The leak in ms per hour of draw cost a ten-segment soak of `minutes` can still catch,
// given the early segments' mean draw cost and the drift limit; 0 when it cannot.
double tickGlassLeakSensitivity(double minutes, double earlyDrawMs, double driftMax);

int runTickGlassMode(QApplication* app);

} // namespace veltrane
