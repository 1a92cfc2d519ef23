// Sector strength against the S&P 500 fund: a heat table of the sector funds' changes and
// one-month relative strength, cyclicals above defensives, each group strongest first. The
// first answer reveals the rows one after another; a reordering answer slides them.
#pragma once

#include "panels/framework/PolledPanel.h"
#include "panels/sectors/PanelAnimationHooks.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace veltrane {

class EngineHandle;

class SectorRotationWindow : public PolledPanel {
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

    static Document readDocument(const QJsonObject& answer);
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

    const std::vector<Sector>& sectors() const { return rows_; }
    const QString& statusText() const { return frame_.status; }
    const QString& regime() const { return regime_; }
    int animationMode() const { return animation_.mode(); }
    double animationProgress() const { return animation_.progress(); }
    double animationDurationMs() const { return animation_.durationMs(); }
    bool animationRunning() const { return animation_.running(); }

    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    bool readAnswer(const QJsonObject& answer) override;
    void afterAnswer() override;
    void paintGroup(QPainter& painter, bool cyclical, int& y, int& position, int& stripe);

    std::vector<Sector> rows_;
    QString regime_;
    double spyChange1mo_ = 0.0;
    // The answer's own word that its sectors are not current.
    bool answerNoData_ = false;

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
