// The eleven S&P 500 sector funds as a cap-weighted table: weight, price, 1-day change with a
// signed bar, 5-day to 6-month changes and relative strength against SPY as heat cells,
// sorted by the 1-day change. A clicked row becomes the active symbol.
#pragma once

#include "panels/framework/PolledPanel.h"
#include "panels/sectors/ChangeFlashes.h"
#include "panels/sectors/PanelAnimationHooks.h"

#include <QByteArray>
#include <QHash>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

class QTimer;

namespace veltrane {

class SymbolBus;

class SectorTreemapWindow : public PolledPanel {
    Q_OBJECT
public:
    struct Sector {
        QString name;
        QString ticker;
        double weight = 0.0;
        bool cyclical = false;
        double price = std::numeric_limits<double>::quiet_NaN();
        double change1d = std::numeric_limits<double>::quiet_NaN();
        double change5d = std::numeric_limits<double>::quiet_NaN();
        double change1mo = std::numeric_limits<double>::quiet_NaN();
        double change3mo = std::numeric_limits<double>::quiet_NaN();
        double change6mo = std::numeric_limits<double>::quiet_NaN();
        double rs1mo = std::numeric_limits<double>::quiet_NaN();
        double rs3mo = std::numeric_limits<double>::quiet_NaN();
        bool live = false;
        QRectF hitRect;
    };

    // The top-level figures of one answer; NaN where the answer had no number.
    struct Summary {
        QString dataState;
        QString regime;
        double spyChange1mo = std::numeric_limits<double>::quiet_NaN();
        double spyChange3mo = std::numeric_limits<double>::quiet_NaN();
        std::int64_t asOfMs = 0;
    };

    static constexpr int kValueColumns = 7;

    // The eleven sector funds in list order, numbers NaN, not live.
    static std::vector<Sector> fixedSectors();
    // Folds one answer into `rows`; false (and nothing changed) when the body is not a JSON
    // object. A fund missing from the answer keeps its numbers and is no longer live.
    static bool readDocument(const QByteArray& body, std::vector<Sector>& rows, Summary& summary);
    static void readDocument(const QJsonObject& answer, std::vector<Sector>& rows, Summary& summary);
    static bool isValidRow(const Sector& sector);
    // Row indices: valid rows by 1-day change, largest first, then by weight.
    static std::vector<int> displayOrder(const std::vector<Sector>& rows);
    // Cap-weighted 1-day change of the live rows, in percent; 0 without any.
    static double sectorIndex(const std::vector<Sector>& rows);
    // 1-day to 6-month change, then 1- and 3-month RS: the largest absolute finite value
    // over the live rows, at least 0.001.
    static std::array<double, kValueColumns> columnScales(const std::vector<Sector>& rows);
    static std::array<double, kValueColumns> columnValues(const Sector& sector);
    static double heatPosition(double value, double scale);
    static double barFraction(double value, double scale);

    explicit SectorTreemapWindow(SymbolBus* symbolBus, QWidget* parent = nullptr);

    std::vector<int> displayOrder() const { return displayOrder(rows_); }
    // Pins the running animation's progress (clamped to 0..1); the mode stays.
    void setAnimT(double t);
    void startAnimation(int mode);

    SymbolBus* symbolBus() const { return symbolBus_; }
    const std::vector<Sector>& sectors() const { return rows_; }
    const QString& statusText() const { return frame_.status; }
    const QString& regime() const { return summary_.regime; }
    bool isLive() const { return live_; }
    // The funds the last answers held live.
    int liveRowCount() const
    {
        return int(std::count_if(rows_.begin(), rows_.end(), [](const Sector& sector) { return sector.live; }));
    }
    int animationMode() const { return animation_.mode(); }
    double animationProgress() const { return animation_.progress(); }
    std::int64_t flashEndMs(const QString& ticker) const { return flashes_.endMs(ticker); }
    int flashDirection(const QString& ticker) const { return flashes_.direction(ticker); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintContent(QPainter& painter, const QRect& rect) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString requestPath() const override;
    bool readAnswer(const QJsonObject& answer) override;
    void afterAnswer() override;
    void afterFailure(const QString& reason) override;
    void onFlashTick();
    bool anyLiveRow() const;

    SymbolBus* symbolBus_;
    QTimer* flashTimer_ = nullptr;

    std::vector<Sector> rows_;
    Summary summary_;
    bool live_ = false;
    ChangeFlashes<QString> flashes_;
    QStringList tickerOrder_;
    QHash<QString, int> previousPositions_;
    PanelAnimation animation_;
};

} // namespace veltrane
