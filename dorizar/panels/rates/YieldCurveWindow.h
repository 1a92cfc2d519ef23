// The Treasury (or a named country's) yield curve against itself a day or a week earlier,
// with the key spreads, implied forwards, older reference curves, the 2s10s history, the
// per-tenor changes and a one-line reading of the curve's regime. A click flips the
// comparison and replays the staged entry.
#pragma once

#include "panels/framework/PolledPanel.h"
#include "ui/dense/DenseFormats.h"

#include <QImage>
#include <QPixmap>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QTimer;

namespace veltrane {

class EngineHandle;

struct YieldPoint {
    QString label;
    double months = 0;
    double yieldPct = 0;
    double change1dBps = 0;
    double change1wBps = 0;
};

struct YieldHistoryCurve {
    QString label;
    std::vector<std::pair<double, double>> points;  // months, yield in percent; ascending
};

struct YcChartGeometry;

// A layer of the picture kept across the frames of one entry run.
struct YcKeptLayer {
    QImage image;
    int generation = -1;
};

struct ParsedTenor {
    double months = 0;
    QString label;
};

class YieldCurveWindow : public PolledPanel {
    Q_OBJECT
public:
    static constexpr int kRefreshIntervalMs = 60000;
    static constexpr int kAnimIntervalMs = 16;

    explicit YieldCurveWindow(EngineHandle* engine, QWidget* parent = nullptr);

    // "M3" -> 3 months "3M", "y10" -> 120 months "10Y"; unit first, a finite number above 0,
    // at most 100 years.
    static std::optional<ParsedTenor> parseTenor(const QString& text);
    // The regime word from the 2-year and 10-year one-day changes.
    static QString regimeFor(double d2, double d10);

    const std::vector<YieldPoint>& points() const { return points_; }
    const QString& country() const { return country_; }
    const QString& status() const { return frame_.status; }
    const std::vector<YieldHistoryCurve>& history() const { return history_; }
    const std::vector<double>& spreadHistory() const { return spreadHistory_; }
    double forward1y1y() const { return forward1y1y_; }
    double forward5y5y() const { return forward5y5y_; }
    double spread2s10s() const { return spread2s10s_; }
    double spread3m10y() const { return spread3m10y_; }
    double spread5s30s() const { return spread5s30s_; }
    double spread2s10sChange1d() const { return spread2s10sChange1d_; }
    double hoverX() const { return hoverX_; }
    double animT() const { return animT_; }
    double animRunMs() const { return animRunMs_; }
    bool oneDayMode() const { return oneDayMode_; }
    const QPixmap& clickSnapshot() const { return clickSnapshot_; }
    bool animationRunning() const;
    // How often a layer kept for the entry run was painted; once per layer per run.
    int layerBuilds() const { return layerBuilds_; }

    // "1-DAY" or "1-WEEK".
    QString modeWord() const;
    // The point's yield before the change of the current mode.
    double priorYield(const YieldPoint& point) const;
    // d2 and d10: the one-day changes at 2 and 10 years, 0 where the curve has no such tenor.
    std::pair<double, double> keyChanges() const;

    void startEntryAnimation();
    // One step of the entry clock; the animation timer calls it every 16 ms.
    void onAnimTick();

    void paintContent(QPainter& painter, const QRect& rect) override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool readAnswer(const QJsonObject& answer) override;
    void afterAnswer() override;
    void afterFailure(const QString& reason) override;
    static void ycTrace(const QString& line);
    double tenorX(double months, double width) const;
    void paintRunFrame(QPainter& painter, const QRect& rect, bool charted);
    void drawKeptLayer(QPainter& painter, const QRect& rect, YcKeptLayer& layer, const QRectF& shown,
                       const std::function<void(QPainter&)>& paint);
    void paintHeader(QPainter& painter, const QRect& rect);
    void paintTiles(QPainter& painter, int width);
    void paintSpreadHistory(QPainter& painter, double x, double y, double tw);
    YcChartGeometry chartGeometry(int width, int height) const;
    QList<double> paintPlotSurface(QPainter& painter, const YcChartGeometry& g) const;
    void paintPlotMoving(QPainter& painter, const YcChartGeometry& g, const QRect& rect, bool run);
    // When the older curves and the prior curve are all drawn in.
    double referenceCurvesSettledMs() const;
    void paintReferenceCurves(QPainter& painter, const YcChartGeometry& g);
    void paintPlotEdge(QPainter& painter, const YcChartGeometry& g, const QList<double>& ticks) const;
    void paintPlotCallouts(QPainter& painter, const YcChartGeometry& g);
    void paintChangesFrame(QPainter& painter, int width, int height) const;
    void paintChangeBars(QPainter& painter, int width, int height);
    void paintRegime(QPainter& painter, int width, int height);
    double reveal(double delayMs, double durationMs) const;

    std::vector<YieldPoint> points_;
    QString country_;
    double hoverX_ = -1;
    std::vector<YieldHistoryCurve> history_;
    std::vector<double> spreadHistory_;
    double forward1y1y_;
    double forward5y5y_;
    double spread2s10s_;
    double spread3m10y_;
    double spread5s30s_;
    double spread2s10sChange1d_;
    QTimer* animTimer_ = nullptr;
    qint64 animStartMs_ = 0;
    double animT_ = 1.0;
    double animRunMs_ = 1200.0;
    bool hasAnswer_ = false;
    bool oneDayMode_ = false;
    QPixmap clickSnapshot_;
    // The reveal clock of the paint under way.
    dense::RevealState reveal_;
    // What stays put through an entry run, and the older and prior curves once they are in;
    // a new run, answer or mode paints them again.
    YcKeptLayer staticLayer_;
    YcKeptLayer curvesLayer_;
    int layerGeneration_ = 0;
    int layerBuilds_ = 0;
};

} // namespace veltrane
