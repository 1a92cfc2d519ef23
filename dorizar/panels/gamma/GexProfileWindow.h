// The dealer-gamma profile panel of one market: the strike ladder of dealer gamma with
// its named levels around the spot, in nine views. The shell's gamma feed pushes the
// records through the setters, the tape pushes traded prices; the panel keeps its own
// spot trail, scrubs today's stored ladders and fetches the positioning statistics.
// The state and input live in GexProfileWindow.cpp, the drawing in GexProfilePaint.cpp.
#pragma once

#include "marketdata/DorizarGexLevel.h"
#include "marketdata/GexRecords.h"
#include "panels/framework/PerfPanel.h"
#include "ui/ChartTheme.h"

#include <QImage>
#include <QList>
#include <QPair>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>

#include <array>
#include <cstdint>

class QFont;
class QMenu;
class QTimer;

namespace veltrane {

struct GexPlotFrame;
struct GexCardRow;

class EngineHandle;
class PanelDataFetcher;
class SymbolBus;

enum GammaView : int {
    Spot = 0,
    Full = 1,
    Levels = 2,
    Positioning = 3,
    Delta = 4,
    Projection = 5,
    OpenInterest = 6,
    Vanna = 7,
    Charm = 8,
};

struct PositioningHorizon {
    int horizonMin = 0;
    int64_t n = 0;
    int64_t episodes = 0;
    bool enough = false;
    double medianMove = 0.0;
    double q25 = 0.0;
    double q75 = 0.0;
    double upShare = 0.0;
};

struct PositioningStats {
    bool found = false;
    int64_t computedMs = 0;
    int lookbackDays = 0;
    double bandPct = 0.0;
    int64_t minSamples = 0;
    int64_t minEpisodes = 0;
    QList<PositioningHorizon> horizons;
    QString note;
};

struct GammaVolReading {
    bool valid = false;
    double ratio = 0.0;
    double realizedVolPct = 0.0;
    double totalGex = 0.0;
    int samples = 0;
    int64_t spanMs = 0;
    QString note;
};

// Median spacing of the strike prices (the upper median for an even count), 0 when unknown.
double medianStrikeStep(const QList<GexStrike>& strikes);
// The projection the panel keeps for `p`: itself when drawable and its bases are stated,
// else a default one whose refusal says why.
GexProjection acceptedProjection(const GexProjection& p);
// Start of today's scrub window: 08:00 New York, or six hours back before 08:30.
int64_t gexScrubWindowStart(int64_t nowMs);
// A backend path with the symbol as one encoded query value; empty for a symbol carrying
// control characters.
QString gexPanelPath(const char* path, const QString& symbol, const QList<QPair<QString, QString>>& more = {});

class GexProfileWindow : public PerfPanel {
    Q_OBJECT
public:
    static constexpr int64_t kSpotTickSpanMs = 900000;
    static constexpr int kFetchTimeoutMs = 9000;
    static constexpr double kZoomMin = 0.1;
    static constexpr double kZoomMax = 20.0;

    explicit GexProfileWindow(EngineHandle* engine = nullptr, SymbolBus* symbolBus = nullptr,
                              QWidget* parent = nullptr);
    ~GexProfileWindow() override;

    const QString& symbol() const { return symbol_; }

    void setPinnedSymbol(const QString& s);

    void setStrikes(const QList<GexStrike>& rows, const QList<DorizarGexLevel>& named, const QString& status);
    void setSummary(const GexSummary& value);
    void setWallTrail(const QList<GexWallTrailPoint>& value);
    void setPriors(const QList<GexPriorWindow>& value);
    void setMaxChange(const QList<GexMaxChange>& value);
    void setTopStrikes(const QList<QPointF>& value);
    void setPositioning(const GexPositioning& value);
    void setProjection(const GexProjection& p);
    void adoptSpotHistory(const QList<QPointF>& points);
    void setSpotHistory(const QList<QPointF>& points);

    void onSpotPrice(const QString& printSymbol, double price);
    void pushSpot(double price);
    double strikeStep() const;
    void updateGammaVolReading();
    void seedSpotTrailFromEngine();

    static QString positioningSourceLabel(const GexPositioning& p, bool longForm);
    static QString projectionBasisLabel(const GexProjection& p);
    // Why the Projection view is not drawn, or empty when it is.
    QString projectionStatus() const;
    void saveView() const;
    void saveZeroDteLens() const;
    void setViewMode(int mode);
    void setLens(bool on);
    bool userView() const { return viewAdjusted; }
    void resetUserView();

    // History scrub and positioning statistics.
    void scrubTo();
    void requestScrub(int64_t atMs);
    void resetScrub();
    int64_t scrubWindowStart() const;
    void maybeFetchPositioningStats();

    bool updateHover(const QPointF& p);
    void openSymbolMenu(const QPoint& globalPos);
    static QString glossaryText(const QString& term);
    // Paints the hover card for `hoveredStrike` at `hoverPos` over the cached picture:
    // a crosshair and the readout of the view drawn last.
    void drawGexHoverReadout(QPainter& painter) const;
    void paintHoverCard(QPainter& painter) const { drawGexHoverReadout(painter); }
    // The card's title, rows and footer before translation; `crosshairY` is where its
    // horizontal line goes.
    QList<GexCardRow> hoverCardRows(QString& title, QString& footer, double& crosshairY) const;
    int cardPriceDecimals() const;
    // The line above the plot for the current view; `strikesBeyondView` ladder rows lie off the range.
    QString titleLineText(int strikesBeyondView, double displaySpot) const;
    // The line under the plot; `asOfMs` 0 when the payload's time is unknown.
    QString footerLineText(int64_t asOfMs) const;

    // -- state (read by the painting and the tests) --
    EngineHandle* engine = nullptr;
    SymbolBus* symbolBus = nullptr;
    QString symbol_;
    uint64_t seriesId = 0;
    QTimer* tickTimer = nullptr;
    ChartTheme theme;
    int viewMode = Spot;
    bool zeroDteLens = false;
    bool alertsArmed = false;
    QList<GexStrike> strikes;
    QList<DorizarGexLevel> levels;
    QString statusText;
    double measuredStrikeStep = 0.0;
    GexSummary summary;
    QList<GexWallTrailPoint> wallTrail;
    QList<GexPriorWindow> priors;
    QList<GexMaxChange> maxChange;
    QList<QPointF> topStrikes;
    GexPositioning positioning;
    GexProjection projection;
    QList<QPair<int64_t, double>> spotTicks;
    QList<QPointF> spotTrail;
    bool hasShellHistory = false;
    double liveSpot = 0.0;
    double spot = 0.0;
    GammaVolReading gammaVol;
    double gammaVolMin = 0.0;
    double gammaVolMax = 0.0;
    int gammaVolCount = 0;
    int64_t gammaVolSinceMs = 0;

    PanelDataFetcher* scrubFetcher = nullptr;
    bool scrubDragging = false;
    double scrubPos = 1.0;
    bool scrubbing = false;
    int64_t scrubComputedMs = 0;
    int64_t scrubRequestedMs = 0;
    int64_t scrubQueuedMs = 0;
    bool scrubInFlight = false;
    QString scrubNote;
    QList<GexStrike> scrubStrikes;
    QRect scrubTrackRect;
    QRect scrubHitRect;
    QRect scrubLiveRect;
    int scrubRequests = 0;

    PanelDataFetcher* posStatsFetcher = nullptr;
    bool posStatsInFlight = false;
    int64_t posStatsFetchedMs = 0;
    QString posStatsSymbol;
    PositioningStats posStats;

    QRectF symbolMenuRect;
    QRect lensOffRect, lensOnRect;
    std::array<QRect, 6> viewTabRects{};
    QRect resetViewRect, zoomInRect, zoomOutRect, alertsChipRect;
    std::array<QRect, 4> symbolChipRects{};
    QRect plotRect;
    double plotMinPrice = 0.0;
    double plotMaxPrice = 0.0;
    double zoom = 1.0;
    double pan = 0.0;
    bool viewAdjusted = false;
    bool panning = false;
    QPoint panPressPos;
    double panAtPress = 0.0;
    QList<QPair<QRectF, QString>> glossaryZones;
    QList<QPair<QRectF, double>> strikeRowZones;
    bool hoverActive = false;
    QPointF hoverPos;
    double hoveredStrike = 0.0;
    bool hoverEnabled = false;
    int hoverLayout = -1;
    // Partial high-resolution wheel deltas waiting for a whole notch.
    int wheelRemainder = 0;

    // Left by the painting.
    double timeAxisStartMs = 0.0;
    double timeAxisEndMs = 0.0;
    bool timeAxisValid = false;
    bool hasVolumeLegs = false;
    bool hasZeroDteLegs = false;
    bool lensActive = false;
    bool hasViewLegs = false;
    bool scrubShown = false;
    // The narrow layout's spot tag; empty where the spot is off the plot or tagged in the margin.
    QRectF spotTagRect;
    QImage headerImage;

    bool contentDirty() const { return dirty; }

public slots:
    void onSymbolChanged(const QString& s);
    void onTick();
    void onScrubFetched(const QByteArray& body);
    void onScrubFailed(const QString& reason);
    void onPosHistFetched(const QByteArray& body);
    void onPosHistFailed(const QString& reason);
    // A positioning statistics' body handed in: the answer to the current symbol's request.
    void onPosHistBody(const QByteArray& body);
    void cycleView();
    void toggleGammaAlerts();
    void toggleZeroDteLens();

signals:
    void pinnedSymbolChanged(const QString& symbol);
    void gammaAlertsToggled(const QString& symbol, bool armed);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    void repaint();
    void runQueuedScrub();
    void drawLevelHistory(QPainter& painter, const GexPlotFrame& frame) const;
    void drawPositioningBars(QPainter& painter, const GexPlotFrame& frame, bool wide, const QFont& baseFont);
    void drawProjectionGrid(QPainter& painter, const GexPlotFrame& frame, const QFont& baseFont) const;
    void drawProjectionStats(QPainter& painter, const GexPlotFrame& frame) const;
    QMenu* makePopupMenu();
    void fillSymbolMenu(QMenu& menu);
    void pinFromMenu(const QString& chosen);
    void clearHover();
    double scrubPosAt(int x) const;
};

// The head's ladder rows off the range, and a level's visits in its history row.
QString strikesBeyondViewText(int strikes);
// The projection view's head: its basis, its rates, the held book's contracts and open interest.
QString projectionHeadText(const QString& basis, const QString& rates, qint64 contracts, const QString& openInterest);
QString levelVisitsText(qint64 visits);

} // namespace veltrane
