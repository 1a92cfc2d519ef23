// The dealer-gamma window ("Gamma Stream") as the shell drives it: the symbol it
// shows, the current spot with a one-point-per-second trail, the picture-dirty flag,
// the gamma-alerts indicator and the signals of a pinned symbol and of gamma alerts
// switched on or off. The gamma profile itself comes with the gamma panels.
#pragma once

#include "marketdata/DepthBook.h"
#include "ui/ChartTheme.h"

#include <QLabel>
#include <QList>
#include <QPointF>
#include <QSettings>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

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

    // One hour of trail at one point per second.
    static constexpr size_t kMaxTrailPoints = 3600;

    explicit GexProfileWindow(EngineHandle* engine = nullptr, SymbolBus* symbolBus = nullptr,
                              QWidget* parent = nullptr)
        : QWidget(parent), engine_(engine), symbolBus_(symbolBus)
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("Gamma Stream"), this));
    }

    QString symbol() const { return symbol_; }
    void setSymbol(const QString& symbol) { symbol_ = symbol; }

    double currentSpot() const { return currentSpot_; }
    void setCurrentSpot(double price) { currentSpot_ = price; }

    // A second print within the same second replaces that second's point.
    void pushSpot(double price)
    {
        const int64_t second = depthClockMs() / 1000;
        if (!trail_.empty() && trail_.back().second == second) {
            trail_.back().price = price;
            return;
        }
        trail_.push_back(SpotPoint{second, price});
        if (trail_.size() > kMaxTrailPoints)
            trail_.pop_front();
    }
    const std::deque<SpotPoint>& spotTrail() const { return trail_; }
    // The day's one-minute closes (x: time in ms, y: close) replace the trail; a window
    // that has seen no live price yet shows the last close.
    void appendSpotHistory(const QList<QPointF>& points)
    {
        trail_.clear();
        for (const QPointF& point : points)
            trail_.push_back(SpotPoint{int64_t(point.x()) / 1000, point.y()});
        while (trail_.size() > kMaxTrailPoints)
            trail_.pop_front();
        spotSeeded = !points.isEmpty();
        if (currentSpot_ <= 0 && !points.isEmpty())
            currentSpot_ = points.last().y();
        update();
    }
    bool spotSeeded = false;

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
    EngineHandle* engine_ = nullptr;
    SymbolBus* symbolBus_ = nullptr;
    QString symbol_ = QStringLiteral("SPX");
    double currentSpot_ = 0.0;
    std::deque<SpotPoint> trail_;
};

} // namespace veltrane
