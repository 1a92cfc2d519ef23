// What the chart's two written readouts share and compute: shown times and quantities,
// the Candle Autopsy's fingerprint and reconciliation, and the Price Dossier built from
// what the chart holds.
#pragma once

#include "charts/ChartCanvasV3.h"
#include "charts/ChartPrintRing.h"
#include "journal/LevelObject.h"
#include "journal/LevelTouchSummary.h"
#include "marketdata/DorizarGexLevel.h"

#include <veltrane/chart_v2.h>

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace veltrane {

class ChartReadoutDialog;
struct SessionTemplate;

// The time in the display zone in a QDateTime format, a space and the zone's label.
QString displayTimeText(int64_t timeMs, const QString& format);
// Two decimals when the number is more than 1e-9 away from a whole one, else none.
QString formatQuantity(double value);

// -- Candle Autopsy --
inline constexpr int kAutopsyMaxPrintRows = 2000;
// The climax kind's words ("buy · light" ...); "none" for 0 and anything unknown.
QString climaxKindText(int kind);
// FNV-1a over "SYMBOL|TIMEFRAME|stored bar time" and "|LABEL=value" per field, in order.
uint64_t autopsyFingerprint(const ChartWorkspaceBuild& build, const ChartIdentity& identity, int64_t barIndex,
                            const QStringList& fields);
// The footnote's reconciliation of the summed print sizes against the bar's volume.
QString autopsyReconciliationText(qsizetype printCount, double sizeSum, double barVolume);
// What the autopsy reads of a chart when it opens. A last bar matching the forming one
// of a live chart is shown as forming.
struct CandleAutopsyInputs {
    const ChartWorkspaceBuild& build;
    const ChartIdentity& identity;
    const ChartLiveBar& liveBar;
    const ChartPrintRing& prints;
    bool live = false;
    int64_t nowMs = 0;
};
// Filled but not run; null for an index outside the loaded bars.
std::unique_ptr<ChartReadoutDialog> makeCandleAutopsy(const CandleAutopsyInputs& in, int64_t barIndex,
                                                      QWidget* parent);

// -- Price Dossier --
struct PriceDossierInputs {
    QString symbol;
    // 0 or less: the match band is a ten-thousandth of the price.
    double tickSize = 0;
    // 0 until a print arrived.
    double lastPrice = 0;
    std::span<const ChartV2Bar> bars;
    std::span<const ChartV2SwingLevel> clusters;
    QList<LevelObject> levels;
    QHash<int64_t, LevelTouchSummary> touchSummaries;
    QList<ChartPeriodLevel> periodLevels;
    QList<DorizarGexLevel> gexLevels;
    // Null: the symbol's template.
    const SessionTemplate* sessionTemplate = nullptr;
    // The print ledger, oldest first.
    QList<ChartPrint> prints;
};

inline constexpr int kDossierMaxSessionRows = 12;
inline constexpr int kDossierMinBins = 32;
inline constexpr int kDossierMaxBins = 2048;
// Decided tests below this are not turned into a rate.
inline constexpr int kDossierMinDecidedTests = 5;

// Bins of a session's model: one a tick over its range (256 without a tick), 32..2048.
int dossierBinCount(double low, double high, double tickSize);

// A session's volume spread evenly over each bar's own range and the 70 % area around the
// point of control; hasValueArea is false when no bin took volume.
struct DossierValueArea {
    int bins = 0;
    double binWidth = 0;
    bool hasValueArea = false;
    double val = 0;
    double vah = 0;
    double poc = 0;
};
// bars[first..last] with the run's lowest low and highest high; `scratch` keeps its capacity.
DossierValueArea modelDossierSession(std::span<const ChartV2Bar> bars, size_t first, size_t last, double low,
                                     double high, double tickSize, std::vector<double>& scratch);

// What the dossier reads of a chart, once, when it opens: the loaded bars and their swing
// clusters, the stored levels and their touch statistics, the period and gamma levels, and
// the whole print ledger.
PriceDossierInputs priceDossierInputs(const ChartWorkspaceBuild& build, const ChartIdentity& identity, double lastPrice,
                                      const ChartPrintRing& prints, const QList<LevelObject>& levels,
                                      const QHash<int64_t, LevelTouchSummary>& touchSummaries,
                                      const ChartMarketLevels& market);
// Null when the price is not above 0 or there are no bars.
std::unique_ptr<ChartReadoutDialog> makePriceDossier(const PriceDossierInputs& inputs, double price,
                                                     QWidget* parent);

} // namespace veltrane
