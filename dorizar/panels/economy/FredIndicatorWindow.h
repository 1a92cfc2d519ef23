#pragma once

// The single-series indicator panel behind the catalog's economic series: one backend path,
// its latest value and change, statistics, a zoomable history with companion series and,
// when wide, a table of the newest prints.

#include "panels/framework/PolledPanel.h"
#include "ui/UiPalette.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

#include <array>
#include <optional>
#include <vector>


namespace veltrane {

class EngineHandle;

namespace dense {
struct ProChartOpts;
}

struct IndicatorExtraSeries {
    QString label;
    std::vector<double> values;
};

// What the latest accepted answer said; a failure leaves it as it was.
struct IndicatorModel {
    double value = 0;
    bool hasValue = false;
    QString prefix;
    QString suffix;
    QString subtitle;
    int decimals = 1;
    double mom = 0;
    bool hasMom = false;
    QString momText;
    double yoyPct = 0;
    bool hasYoy = false;
    QString avgLabel = QStringLiteral("3M AVG");
    double avg = 0;
    bool hasAvg = false;
    double rangeLo = 0;
    double rangeHi = 0;
    bool hasRange = false;
    bool upIsGood = true;
    std::vector<double> spark;
    std::vector<QString> monthLabels;
    std::vector<qint64> sparkDays;
    std::vector<QString> dayLabels;
    std::vector<IndicatorExtraSeries> extras;
    QString primaryLabel;
    QString asOf;
    bool live = false;
};

class FredIndicatorWindow : public PolledPanel {
    Q_OBJECT
public:
    static constexpr int kRefreshIntervalMs = 21600000;

    FredIndicatorWindow(EngineHandle* engine, const QString& endpoint, const QString& bigTitle,
                        QWidget* parent = nullptr);

    QString formatIndicatorValue(double v) const;
    void setZoomWindow(int start, int count);

    const IndicatorModel& model() const { return model_; }
    const QString& endpoint() const { return endpoint_; }
    // The entry's big title, shown in the header.
    const QString& bigTitle() const { return title_; }
    QRect chartRect() const { return chartRect_; }
    int hoverIndex() const { return hoverIndex_; }
    int viewStart() const { return viewStart_; }
    int viewCount() const { return viewCount_; }
    // Whether the latest paint drew the footer's recession note.
    bool footerNamedRecession() const { return footerNamedRecession_; }

    void paintContent(QPainter& painter, const QRect& rect) override;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

    void drawRecentPrints(QPainter& painter, const QRect& rect);

private:
    bool readAnswer(const QJsonObject& answer) override;

    struct ZoomWindow {
        int start = 0;
        int count = 0;
    };
    ZoomWindow zoomWindow() const;
    double plotWidth() const;
    bool pointerOverChart(const QPointF& at) const;
    QColor improvementColor(double change) const;
    void repaintContent();
    bool drawKeptChart(QPainter& painter, const std::vector<double>& values, const dense::ProChartOpts& opts,
                       int windowStart);
    void drawKeptPrints(QPainter& painter, const QRect& rect, const QRect& panelRect);
    int drawHeroBand(QPainter& painter, const QRect& rect, int headerBottom, bool draw);
    int drawKeptHeroBand(QPainter& painter, const QRect& rect, int headerBottom);

    QString endpoint_;
    QString title_;
    IndicatorModel model_;
    int viewStart_ = 0;
    int viewCount_ = 0;
    QRect chartRect_;
    int hoverIndex_ = -1;
    int wheelRemainder_ = 0;
    bool footerNamedRecession_ = false;
    std::optional<std::array<QColor, 6>> companionColors_;
    // The prints table's value texts, widest integer and fraction parts, widest first column
    // label, value and step, kept until the answer, the font, the device resolution or the language
    // changes.
    struct PrintsLayout {
        quint64 answer = 0;
        QFont font;
        int dpi = 0;
        QString language;
        std::vector<QString> texts;
        int integerWidth = 0;
        int fractionWidth = 0;
        int firstLabelWidth = 0;
        int valueTextWidth = 0;
        int stepTextWidth = 0;
    };
    quint64 answerSerial_ = 0;
    std::optional<PrintsLayout> printsLayout_;
    // What a kept picture of part of the panel was drawn for; any change draws it afresh.
    struct LayerKey {
        quint64 answer = 0;
        int windowStart = 0;
        int windowCount = 0;
        QRect rect;
        qreal dpr = 0;
        int dpi = 0;
        QFont font;
        UiPalette palette;
        QString language;
        friend bool operator==(const LayerKey&, const LayerKey&) = default;
    };
    struct KeptLayer {
        LayerKey key;
        QImage image;
        bool shaded = false;
    };
    // The chart without its hover readout: a hover change only draws the readout over it.
    std::optional<KeptLayer> chartLayer_;
    // The prints table, which neither the hover nor the wheel changes.
    std::optional<KeptLayer> printsLayer_;
    // The value, its change, the subtitle and the statistics line under the header: only a
    // new answer or another size changes them.
    std::optional<KeptLayer> heroLayer_;
};

// The release list's note when it holds more releases than it can show.
QString fredShowingPrintsText(int shown, int prints);

} // namespace veltrane
