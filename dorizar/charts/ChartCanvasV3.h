// The main chart as the shell reaches it. Until the canvas is built it keeps its symbol
// and timeframe, its layer switches and scale settings, its study types, the levels,
// alert lines and paper book it would draw, and counts what the feeds hand it; it raises
// the requests its gestures and menus will raise.
#pragma once

#include "journal/LevelObject.h"
#include "marketdata/TradeTick.h"
#include "paper/PaperOrder.h"
#include "paper/PaperPosition.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace veltrane {

class EngineHandle;

// A price alert drawn on the chart: the alert's id and its threshold.
struct ChartAlertLine {
    QString id;
    double price = 0.0;
};

// -- trade overlay --
// One fill of the journal trade shown on the chart.
struct TradeOverlayFill {
    qint64 timeMs = 0;
    double price = 0.0;
    bool buy = false;
    // True for the entry fills, false for the exits.
    bool entry = false;
};

// The journal trade the chart shows; the empty record (all zero, not shown, no fills)
// shows none. MFE and MAE prices are 0 when the trade cannot place them.
struct ChartTradeOverlay {
    qint64 tradeId = 0;
    qint64 entryMs = 0;
    qint64 exitMs = 0;
    double mfePrice = 0.0;
    double maePrice = 0.0;
    qint64 mfeMs = 0;
    qint64 maeMs = 0;
    double netPnl = 0.0;
    bool shown = false;
    QList<TradeOverlayFill> fills;
};
// (end of trade overlay)

class ChartCanvasV3 : public QWidget {
    Q_OBJECT
public:
    explicit ChartCanvasV3(EngineHandle* engine = nullptr, QWidget* parent = nullptr)
        : QWidget(parent), engine_(engine)
    {
    }

    // No external crosshair.
    static constexpr qint64 kNoCrosshair = std::numeric_limits<qint64>::min();

    EngineHandle* engine() const { return engine_; }
    const QString& symbol() const { return symbol_; }
    const QString& timeframe() const { return timeframe_; }

    // Only the main chart offers the click-trading entries of its context menu.
    bool chartTradingEnabled() const { return chartTrading_; }
    void setChartTradingEnabled(bool on) { chartTrading_ = on; }

    bool isHeatmapEnabled() const { return heatmap_; }
    bool isVolumeProfileEnabled() const { return volumeProfile_; }
    bool isSessionVolumeProfileEnabled() const { return sessionVolumeProfile_; }
    bool isNakedPocEnabled() const { return nakedPoc_; }
    bool isDevelopingVaEnabled() const { return developingVa_; }
    bool isClusterBubblesEnabled() const { return clusterBubbles_; }
    bool isGexEnabled() const { return gex_; }
    bool isGammaLadderEnabled() const { return gammaLadder_; }
    int gammaLadderPos() const { return gammaLadderPos_; }

    // 0..3; 0 and 3 draw alike, as do 1 and 2, so only a change across the pairs
    // recomputes the studies.
    int candleStyle() const { return candleStyle_; }
    void setCandleStyle(int style)
    {
        if (style == candleStyle_)
            return;
        if (candleGroup(style) != candleGroup(candleStyle_))
            ++studyGeneration_;
        candleStyle_ = style;
        invalidateLayers();
    }
    int scaleMode() const { return scaleMode_; }
    // A new price-scale mode also drops the scale offset.
    void setScaleMode(int mode)
    {
        if (mode == scaleMode_)
            return;
        scaleMode_ = mode;
        priceCenterOffset_ = 0.0;
        invalidateLayers();
    }
    bool isScaleInverted() const { return scaleInverted_; }
    void setScaleInverted(bool inverted) { applySwitch(scaleInverted_, inverted); }

    // Trimmed and upper-cased; the chart's own symbol counts as none. A new compare symbol
    // asks for its history at the chart's timeframe.
    const QString& compareSymbol() const { return compareSymbol_; }
    void setCompareSymbol(const QString& symbol)
    {
        QString next = symbol.trimmed().toUpper();
        if (next == symbol_.toUpper())
            next.clear();
        if (next == compareSymbol_)
            return;
        compareSymbol_ = next;
        ++compareSeriesResets_;
        invalidateLayers();
        if (!compareSymbol_.isEmpty())
            emit historyRequested(compareSymbol_, timeframe_);
    }
    int compareSeriesResets() const { return compareSeriesResets_; }
    bool isCompareSpread() const { return compareSpread_; }
    void setCompareSpread(bool on) { applySwitch(compareSpread_, on); }

    // Study types on the chart, in order. The restore replaces them from a
    // [{type, pane, inputs}, ...] array; anything else leaves them as they are.
    const QStringList& studyTypes() const { return studyTypes_; }
    int studyCount() const { return int(studyTypes_.size()); }
    bool hasStudy(const QString& typeId) const { return studyTypes_.contains(typeId); }
    void addStudy(const QString& typeId)
    {
        studyTypes_.append(typeId);
        ++studyGeneration_;
        invalidateLayers();
    }
    void restoreStudiesJson(const QByteArray& json)
    {
        const QJsonDocument document = QJsonDocument::fromJson(json);
        if (!document.isArray())
            return;
        QStringList types;
        for (const QJsonValue& study : document.array())
            types.append(study.toObject().value(QStringLiteral("type")).toString());
        studyTypes_ = types;
        ++studyGeneration_;
        invalidateLayers();
    }
    int studyGeneration() const { return studyGeneration_; }

    // The study template: {"version": 1, "studies": [{"type": ...}, ...]}; empty when the
    // chart has no studies.
    QByteArray exportStudyTemplate() const
    {
        if (studyTypes_.isEmpty())
            return {};
        QJsonArray studies;
        for (const QString& type : studyTypes_)
            studies.append(QJsonObject{{QStringLiteral("type"), type}});
        const QJsonObject document{{QStringLiteral("version"), 1}, {QStringLiteral("studies"), studies}};
        return QJsonDocument(document).toJson(QJsonDocument::Indented);
    }
    // Replaces the studies with the template's; false with `error` filled when the bytes
    // are no template or name a study without a type, leaving the studies as they were.
    bool importStudyTemplate(const QByteArray& bytes, QString& error)
    {
        const QJsonDocument document = QJsonDocument::fromJson(bytes);
        const QJsonValue studies = document.object().value(QStringLiteral("studies"));
        if (!document.isObject() || !studies.isArray()) {
            error = QStringLiteral("This file is not a study template.");
            return false;
        }
        QStringList types;
        for (const QJsonValue& study : studies.toArray()) {
            const QString type = study.toObject().value(QStringLiteral("type")).toString();
            if (type.isEmpty()) {
                error = QStringLiteral("The template names a study without a type.");
                return false;
            }
            types.append(type);
        }
        studyTypes_ = types;
        ++studyGeneration_;
        invalidateLayers();
        return true;
    }

    // The stored levels of the chart's symbol, as the owner hands them over.
    const QList<LevelObject>& levels() const { return levels_; }
    void setLevels(const QList<LevelObject>& levels)
    {
        levels_ = levels;
        ++levelRevision_;
        markDirty();
    }
    int levelRevision() const { return levelRevision_; }
    const QList<ChartAlertLine>& alertLines() const { return alertLines_; }
    void setAlertLines(const QList<ChartAlertLine>& lines)
    {
        alertLines_ = lines;
        ++alertLineRevision_;
        markDirty();
    }
    int alertLineRevision() const { return alertLineRevision_; }

    qint64 externalCrosshairTime() const { return externalCrosshairMs_; }
    int layerInvalidations() const { return layerInvalidations_; }

    const QList<PaperOrder>& workingPaperOrders() const { return paperOrders_; }
    void setWorkingPaperOrders(const QList<PaperOrder>& orders) { paperOrders_ = orders; }
    const PaperPosition& paperPosition() const { return paperPosition_; }
    void setPaperPosition(const PaperPosition& position) { paperPosition_ = position; }
    void markDirty()
    {
        ++repaintRequests_;
        update();
    }
    int repaintRequests() const { return repaintRequests_; }



    // -- trade overlay --
    // The span of the loaded bars; no bars while the count is 0. Filled with the history.
    int loadedBarCount = 0;
    qint64 loadedFirstBarMs = 0;
    qint64 loadedLastBarMs = 0;
    // The span the view was last fitted to.
    qint64 zoomedFromMs = 0;
    qint64 zoomedToMs = 0;
    // Fits the view to the span; false without bars or when the span leaves the loaded ones.
    bool zoomToTimeRange(qint64 fromMs, qint64 toMs)
    {
        const qint64 lo = fromMs < toMs ? fromMs : toMs;
        const qint64 hi = fromMs < toMs ? toMs : fromMs;
        if (loadedBarCount <= 0 || lo < loadedFirstBarMs || hi > loadedLastBarMs)
            return false;
        zoomedFromMs = lo;
        zoomedToMs = hi;
        markDirty();
        return true;
    }
    const ChartTradeOverlay& tradeOverlay() const { return tradeOverlay_; }
    int tradeOverlayRevision() const { return tradeOverlayRevision_; }
    // Every write bumps the revision and repaints; the empty record clears the overlay.
    void setTradeOverlay(ChartTradeOverlay overlay)
    {
        tradeOverlay_ = std::move(overlay);
        ++tradeOverlayRevision_;
        markDirty();
    }
    // (end of trade overlay)

    // The drawing tool in force (0 select) and the snapshots asked for; drawing and the
    // snapshot image come with the chart itself.
    int drawTool() const { return drawTool_; }
    int snapshotRequests = 0;

public slots:
    void setDrawTool(int tool) { drawTool_ = tool; }
    void copySnapshotToClipboard() { ++snapshotRequests; }
    // An empty or unchanged symbol (exact text) does nothing. A compare symbol equal to
    // the new symbol is dropped.
    void setSymbol(const QString& symbol)
    {
        if (symbol.isEmpty() || symbol == symbol_)
            return;
        symbol_ = symbol;
        if (!compareSymbol_.isEmpty() && compareSymbol_ == symbol.toUpper())
            compareSymbol_.clear();
        invalidateLayers();
        emit symbolChanged(symbol_);
        emit historyRequested(symbol_, timeframe_);
    }
    void setExternalCrosshairTime(qint64 ms)
    {
        if (ms == externalCrosshairMs_)
            return;
        externalCrosshairMs_ = ms;
        markDirty();
    }
    void clearExternalCrosshair() { setExternalCrosshairTime(kNoCrosshair); }

    void setHeatmapEnabled(bool on) { applySwitch(heatmap_, on); }
    void setVolumeProfileEnabled(bool on) { applySwitch(volumeProfile_, on); }
    void setSessionVolumeProfileEnabled(bool on) { applySwitch(sessionVolumeProfile_, on); }
    void setNakedPocEnabled(bool on) { applySwitch(nakedPoc_, on); }
    void setDevelopingVaEnabled(bool on) { applySwitch(developingVa_, on); }
    void setClusterBubblesEnabled(bool on) { applySwitch(clusterBubbles_, on); }
    void setGexEnabled(bool on) { applySwitch(gex_, on); }
    void setGammaLadderEnabled(bool on) { applySwitch(gammaLadder_, on); }
    void setGammaLadderPos(int pos)
    {
        const int clamped = std::clamp(pos, 0, 2);
        if (clamped == gammaLadderPos_)
            return;
        gammaLadderPos_ = clamped;
        invalidateLayers();
    }

signals:
    void symbolChanged(const QString& symbol);
    void timeframeChanged(const QString& tf);
    void crosshairTimeChanged(qint64 ms);
    void historyRequested(const QString& symbol, const QString& timeframe);
    void olderHistoryRequested(const QString& symbol, const QString& timeframe, qint64 beforeSec);
    void jumpToDateFailed(const QString& reason);
    void alertAtPriceRequested(const QString& symbol, double price, bool above);
    void alertMoveRequested(const QString& alertId, double price);
    void alertDisarmRequested(const QString& alertId);
    void snapshotCopied(const QString& symbol);
    void cancelOrderRequested(quint64 orderId);
    void modifyOrderRequested(quint64 orderId, double newPrice);
    void chartOrderRequested(const QString& symbol, bool buy, double price, bool stop);
    void studiesMenuRequested(const QPoint& globalPos);
    void studyConfigRequested(quint64 id, const QPoint& globalPos);
    void studyRemoved(const QString& typeId);
    void themeOverrideSelected(const QString& presetId);
    void themeCustomizeRequested();
    void filmRoomRequested(const QString& symbol, qint64 fromMs, qint64 toMs, const QString& contextLine);
    void patternMemoryRequested(const QString& symbol, qint64 lastMinuteStartMs, const QString& contextLine);
    void levelCreateRequested(const veltrane::LevelObject& obj);
    void levelEditRequested(const veltrane::LevelObject& obj);
    void levelDeleteRequested(qint64 id);
    void levelDeleteBatchRequested(const QList<qint64>& ids);
    void levelEditBatchRequested(const QList<veltrane::LevelObject>& before, const QList<veltrane::LevelObject>& after);
    void levelMuteToggleRequested(qint64 id, bool muted);
    void undoRequested();
    void redoRequested();

private:
    static int candleGroup(int style) { return style == 1 || style == 2 ? 1 : 0; }
    // Each switch compares first, so a value applied twice repaints once.
    void applySwitch(bool& field, bool on)
    {
        if (field == on)
            return;
        field = on;
        invalidateLayers();
    }
    void invalidateLayers()
    {
        ++layerInvalidations_;
        markDirty();
    }

    EngineHandle* engine_ = nullptr;
    QString symbol_;
    QString timeframe_;
    bool chartTrading_ = false;
    bool heatmap_ = true;
    bool volumeProfile_ = true;
    bool sessionVolumeProfile_ = false;
    bool nakedPoc_ = false;
    bool developingVa_ = false;
    bool clusterBubbles_ = true;
    bool gex_ = true;
    bool gammaLadder_ = true;
    int gammaLadderPos_ = 2;
    int candleStyle_ = 1;
    int scaleMode_ = 0;
    bool scaleInverted_ = false;
    double priceCenterOffset_ = 0.0;
    QString compareSymbol_;
    bool compareSpread_ = false;
    int compareSeriesResets_ = 0;
    QStringList studyTypes_;
    int studyGeneration_ = 0;
    QList<LevelObject> levels_;
    int levelRevision_ = 0;
    QList<ChartAlertLine> alertLines_;
    int drawTool_ = 0;
    int alertLineRevision_ = 0;
    qint64 externalCrosshairMs_ = kNoCrosshair;
    int layerInvalidations_ = 0;
    QList<PaperOrder> paperOrders_;
    PaperPosition paperPosition_;
    int repaintRequests_ = 0;
    // -- trade overlay --
    ChartTradeOverlay tradeOverlay_;
    int tradeOverlayRevision_ = 0;
    // (end of trade overlay)

    // -- timeframe and history --
public:
    // An empty or unchanged timeframe does nothing.
    Q_SLOT void setTimeframe(const QString& timeframe)
    {
        if (timeframe.isEmpty() || timeframe == timeframe_)
            return;
        timeframe_ = timeframe;
        invalidateLayers();
        emit timeframeChanged(timeframe_);
        if (!symbol_.isEmpty())
            emit historyRequested(symbol_, timeframe_);
    }
    // How many bars the last older-history page added; -1 before any page came.
    Q_SLOT void noteOlderHistoryResult(int added) { lastOlderPageBars_ = added; }
    int lastOlderPageBars() const { return lastOlderPageBars_; }

private:
    int lastOlderPageBars_ = -1;
    // (end of timeframe and history)

    // -- live prints and depth heat --
public:
    void ingestTrades(const QList<TradeTick>& batch) { printsSeen_ += batch.size(); }
    int64_t printsSeen() const { return printsSeen_; }

private:
    int64_t printsSeen_ = 0;
    // (end of live prints and depth heat)
};

} // namespace veltrane
