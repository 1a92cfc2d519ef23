// The dealer-gamma window ("Gamma Stream") as the shell drives it: the symbol it
// shows, the current spot with a one-point-per-second trail, the picture-dirty flag,
// the gamma-alerts indicator and the signals of a pinned symbol and of gamma alerts
// switched on or off, and the dealer-gamma picture of its market as the shell's gamma feed
// hands it over. The gamma profile itself comes with the gamma panels.
#pragma once

#include "marketdata/DepthBook.h"
#include "marketdata/DorizarGexLevel.h"
#include "marketdata/GexRecords.h"
#include "ui/ChartTheme.h"

#include <QLabel>
#include <QList>
#include <QPointF>
#include <QSettings>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>
#include <cstdint>
#include <deque>

namespace veltrane {

class EngineHandle;
class SymbolBus;

class GexProfileWindow : public QWidget {
    Q_OBJECT
public:
    struct SpotPoint {
        int64_t second = 0;  // epoch seconds
        double price = 0.0;
    };

    // One hour of seeded history at one point per second; the live trail keeps 15 minutes.
    static constexpr size_t kMaxTrailPoints = 3600;
    static constexpr int64_t kLiveTrailMs = 900000;

    explicit GexProfileWindow(EngineHandle* engine = nullptr, SymbolBus* symbolBus = nullptr,
                              QWidget* parent = nullptr)
        : QWidget(parent), engine_(engine), symbolBus_(symbolBus)
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("Gamma Stream"), this));
    }

    QString symbol() const { return symbol_; }
    void setSymbol(const QString& symbol) { symbol_ = symbol; }

    // The displayed spot; the print fan-out sets it together with the last live price.
    double currentSpot() const { return currentSpot_; }
    void setCurrentSpot(double price) { currentSpot_ = price; }
    double lastLivePrice() const { return lastLivePrice_; }
    void setLastLivePrice(double price) { lastLivePrice_ = price; }

    // A second print within the same second replaces that second's point; points older
    // than the live span fall off the front.
    void pushSpot(double price)
    {
        const int64_t nowMs = depthClockMs();
        const int64_t second = nowMs / 1000;
        if (!trail_.empty() && trail_.back().second == second) {
            trail_.back().price = price;
            return;
        }
        trail_.push_back(SpotPoint{second, price});
        const int64_t oldestSecond = (nowMs - kLiveTrailMs) / 1000;
        while (!trail_.empty() && trail_.front().second < oldestSecond)
            trail_.pop_front();
        if (trail_.size() > kMaxTrailPoints)
            trail_.pop_front();
    }
    const std::deque<SpotPoint>& spotTrail() const { return trail_; }
    // The day's one-minute closes (x: time in ms, y: close) replace the trail; a window
    // that has seen no live price yet shows the last close.
    void appendSpotHistory(const QList<QPointF>& points)
    {
        if (points.isEmpty())
            return;
        trail_.clear();
        for (const QPointF& point : points)
            trail_.push_back(SpotPoint{int64_t(point.x()) / 1000, point.y()});
        while (trail_.size() > kMaxTrailPoints)
            trail_.pop_front();
        spotSeeded = true;
        if (lastLivePrice_ <= 0)
            currentSpot_ = points.last().y();
        update();
    }
    bool spotSeeded = false;

    // The gamma feed's picture of the window's market root, each stored whole, then a repaint.
    void setStrikes(const QList<GexStrike>& strikes, const QList<DorizarGexLevel>& levels, const QString& status)
    {
        strikes_ = strikes;
        levels_ = levels;
        status_ = status;
        strikeSpacing_ = smallestStrikeStep(strikes_);
        update();
    }
    void setSummary(const GexSummary& summary) { summary_ = summary; update(); }
    void setWallTrail(const QList<GexWallTrailPoint>& trail) { wallTrail_ = trail; update(); }
    void setPriors(const QList<GexPriorWindow>& priors) { priors_ = priors; update(); }
    void setLevels(const QList<GexMaxChange>& changes) { maxChanges_ = changes; update(); }
    void setTopStrikes(const QList<QPointF>& tops) { topStrikes_ = tops; update(); }
    void setPositioning(const GexPositioning& positioning) { positioning_ = positioning; update(); }
    // A grid whose rows do not match its axes is kept as "not present".
    void setProjection(const GexPayload& payload)
    {
        projection_ = payload;
        if (!projectionFits(projection_))
            projection_.present = false;
        update();
    }

    const QList<GexStrike>& strikes() const { return strikes_; }
    const QList<DorizarGexLevel>& gexLevels() const { return levels_; }
    const QString& gexStatus() const { return status_; }
    double strikeSpacing() const { return strikeSpacing_; }
    const GexSummary& summary() const { return summary_; }
    const QList<GexWallTrailPoint>& wallTrail() const { return wallTrail_; }
    const QList<GexPriorWindow>& priors() const { return priors_; }
    const QList<GexMaxChange>& maxChanges() const { return maxChanges_; }
    const QList<QPointF>& topStrikes() const { return topStrikes_; }
    const GexPositioning& positioning() const { return positioning_; }
    const GexPayload& projection() const { return projection_; }

    // The shell copies its chart theme in, sets pictureDirty and repaints.
    ChartTheme theme;
    bool pictureDirty = false;
    bool gammaAlertsArmed = false;

    int viewCycles = 0;
    bool zeroDteLens = false;
    void saveZeroDteLens() const { QSettings().setValue(QStringLiteral("gamma/zeroDteLens"), zeroDteLens); }

public slots:
    // The view modes come with the gamma panel itself; the steps are counted.
    void cycleView() { ++viewCycles; }
    void toggleGammaAlerts()
    {
        gammaAlertsArmed = !gammaAlertsArmed;
        emit gammaAlertsToggled(symbol_, gammaAlertsArmed);
        pictureDirty = true;
        update();
    }

signals:
    void pinnedSymbolChanged(const QString& symbol);
    void gammaAlertsToggled(const QString& symbol, bool armed);

private:
    static double smallestStrikeStep(const QList<GexStrike>& strikes)
    {
        double step = 0.0;
        for (qsizetype i = 1; i < strikes.size(); ++i) {
            const double gap = std::abs(strikes.at(i).strike - strikes.at(i - 1).strike);
            if (gap > 0 && (step == 0.0 || gap < step))
                step = gap;
        }
        return step;
    }
    static bool projectionFits(const GexPayload& payload)
    {
        if (!payload.present)
            return false;
        if (payload.netGex.size() != payload.horizonsMin.size())
            return false;
        for (const QList<double>& row : payload.netGex)
            if (row.size() != payload.spotAxis.size())
                return false;
        return true;
    }

    EngineHandle* engine_ = nullptr;
    SymbolBus* symbolBus_ = nullptr;
    QString symbol_ = QStringLiteral("SPX");
    double currentSpot_ = 0.0;
    double lastLivePrice_ = 0.0;
    std::deque<SpotPoint> trail_;
    QList<GexStrike> strikes_;
    QList<DorizarGexLevel> levels_;
    QString status_;
    double strikeSpacing_ = 0.0;
    GexSummary summary_;
    QList<GexWallTrailPoint> wallTrail_;
    QList<GexPriorWindow> priors_;
    QList<GexMaxChange> maxChanges_;
    QList<QPointF> topStrikes_;
    GexPositioning positioning_;
    GexPayload projection_;
};

} // namespace veltrane
