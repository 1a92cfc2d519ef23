// Sector strength against the S&P 500 fund: a heat table of the sector funds' changes and
// one-month relative strength, cyclicals above defensives, each group strongest first. The
// first answer reveals the rows one after another; a reordering answer slides them.
#pragma once

#include "panels/framework/PerfPanel.h"
#include "panels/sectors/PanelAnimationHooks.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class QTimer;

namespace veltrane {

class EngineHandle;
class PanelDataFetcher;

class SectorRotationWindow : public PerfPanel {
    Q_OBJECT
public:
    struct Sector {
        QString ticker;
        QString name;
        bool cyclical = false;
        double change1d = 0.0;
        double change5d = 0.0;
        double change1mo = 0.0;
        double change3mo = 0.0;
        double change6mo = 0.0;
        double rs1mo = 0.0;
        double rs3mo = 0.0;
    };

    // What this panel reads of one sector-rotation answer.
    struct Document {
        std::vector<Sector> sectors;  // strongest one-month RS first
        QString regime;
        double spyChange1mo = 0.0;
        QString dataState;
    };

    static constexpr int kShownColumns = 6;

    // Empty when the body is not a JSON object.
    static std::optional<Document> readDocument(const QByteArray& body);
    // The six shown values of a row: 1-day to 6-month change, then one-month RS.
    static std::array<double, kShownColumns> shownValues(const Sector& sector);
    // Per shown column, the largest absolute value, at least 0.001.
    static std::array<double, kShownColumns> heatScales(const std::vector<Sector>& sectors);
    // 0 maps to 0.5, -scale to 0 and +scale to 1.
    static double heatPosition(double value, double scale);

    explicit SectorRotationWindow(EngineHandle* engine, QWidget* parent = nullptr);

    // Pins the running animation's progress (clamped to 0..1); the mode stays.
    void setAnimT(double t);
    void startAnimation(int mode);
    // Cyclical rows, then the others, each in row order.
    QStringList tickerOrder() const;

    EngineHandle* engine() const { return engine_; }
    const std::vector<Sector>& sectors() const { return rows_; }
    const QString& statusText() const { return status_; }
    const QString& regime() const { return regime_; }
    int animationMode() const { return animation_.mode(); }
    double animationProgress() const { return animation_.progress(); }
    double animationDurationMs() const { return animation_.durationMs(); }
    bool animationRunning() const { return animation_.running(); }
    QTimer* refreshTimer() const { return refreshTimer_; }

    void paintContent(QPainter& painter, const QRect& rect) override;

public slots:
    void refresh();
    void onFetched(const QByteArray& body);
    void onFetchFailed(const QString& reason);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void repaintContent();
    void paintGroup(QPainter& painter, bool cyclical, int& y, int& position, int& stripe);

    EngineHandle* engine_;
    PanelDataFetcher* fetcher_ = nullptr;
    QTimer* refreshTimer_ = nullptr;

    std::vector<Sector> rows_;
    QString regime_;
    double spyChange1mo_ = 0.0;
    QString status_;
    std::int64_t lastGoodMs_ = 0;
    QString lastError_;

    QStringList tickerOrder_;
    QHash<QString, int> previousPositions_;
    PanelAnimation animation_;

    // Layout of the last paint, for paintGroup.
    struct RowLayout {
        int x = 0;
        int width = 0;
        int height = 0;
        std::array<int, kShownColumns + 1> columnWidths{};
        std::array<double, kShownColumns> scales{};
        double elapsedMs = 0.0;
        bool finished = true;
    };
    RowLayout layout_;
};

} // namespace veltrane
