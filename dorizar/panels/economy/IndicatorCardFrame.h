#pragma once

// The frame of the single-indicator cards (claims, national activity, GDP nowcast): one
// backend path polled hourly, the live flag and status word, the failure handling, the
// empty states, the header, the headline line, the stat row, the chart with its hover and
// the legend footer. A card says only what it reads and what the frame draws for it.

#include "panels/framework/PolledPanel.h"
#include "ui/dense/DenseChart.h"
#include "ui/dense/DenseKit.h"

#include <QColor>
#include <QJsonObject>
#include <QRect>
#include <QString>

#include <array>
#include <vector>

namespace veltrane {

class EngineHandle;

// The fixed texts of one card; the titles and messages are translated when drawn.
struct IndicatorCardTexts {
    const char* path;
    const char* title;
    const char* offlineText;
    const char* awaitingText;
};

struct IndicatorCardStat {
    QString label;
    QString value;
    QColor color;
};

// What a live card draws, built from its stored fields at paint time.
struct IndicatorCardContent {
    QString headline;
    QColor headlineColor;
    QString sideText;  // right of the headline; empty: none
    QColor sideColor;
    double sidePoints = 11.0;
    QString caption;
    QString statsTitle;
    std::array<IndicatorCardStat, 3> stats;
    // The chart needs at least 2 values and its section to start above height - chartRoom.
    int chartRoom = 45;
    std::vector<double> chartValues;
    QString chartTitle;  // translated, %1 still to fill with the number of values
    dense::ProChartOpts chartOpts;
    std::vector<dense::LegendItem> legend;
    QString footerCaption;
    bool footerVerbatim = false;
};

class IndicatorCardFrame : public PolledPanel {
    Q_OBJECT
public:
    static constexpr int kRefreshIntervalMs = 3600000;
    static constexpr int kMinWidth = 360;
    static constexpr int kMinHeight = 290;

    const QString& status() const { return frame_.status; }
    const QString& asOf() const { return asOf_; }
    qint64 lastOkMs() const { return frame_.lastOkMs; }
    const QString& errorText() const { return frame_.errorText; }
    bool isLive() const { return frame_.hasData; }
    QRect chartRect() const { return chartRect_; }
    int hoverIndex() const { return hoverIndex_; }
    // The values the last paint charted; empty when it drew no chart.
    const std::vector<double>& shownSeries() const { return shownSeries_; }

    void paintContent(QPainter& painter, const QRect& rect) override;

protected:
    IndicatorCardFrame(EngineHandle* engine, const IndicatorCardTexts& texts, QWidget* parent);

    // Stores the answer's fields; returns whether its headline value was a number.
    virtual bool readCard(const QJsonObject& answer) = 0;
    virtual IndicatorCardContent content() const = 0;

    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

    // " · as of %1" after a caption, or nothing without a data date.
    QString asOfSuffix() const;

private:
    // Live only when the backend says so and the headline is a number.
    bool readAnswer(const QJsonObject& answer) final;

    IndicatorCardTexts texts_;
    QString asOf_;
    QRect chartRect_;
    int hoverIndex_ = -1;
    std::vector<double> shownSeries_;
};

} // namespace veltrane
