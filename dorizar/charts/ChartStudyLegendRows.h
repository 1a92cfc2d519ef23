// The study legend's rows: one per price-pane study at the plot's top left and a title on
// each study pane, each with the values of the readout bar, laid out clear of the trend
// panel and the Session Stats box. A hovered row offers its buttons, whose places a press
// is tested against.
#pragma once

#include "charts/ChartFrameLayout.h"
#include "charts/ChartStudyLegend.h"
#include "charts/ChartViewport.h"
#include "ui/ChartTheme.h"

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <functional>

class QPainter;

namespace veltrane {

class ChartStudyList;

namespace studies {
struct StudyOutput;
} // namespace studies

class ChartStudyLegendRows {
public:
    // What the layout needs of the chart. A crosshair coordinate below 0 is no pointer.
    struct Inputs {
        ChartPlotGeometry plot;
        int crosshairX = -1;
        int crosshairY = -1;
        int64_t readoutBar = 0;
        // The rows start beside the trend panel when it is shown, or go below it when the
        // plot has no room (an empty rect: the panel has not been drawn yet).
        bool trendPanelShown = false;
        QRectF trendPanelRect;
        QRectF sessionStatsRect;
        // Rows of studies without lines, and the pane titles.
        uint32_t plainColour = 0;
        int hiddenPanes = 0;
        bool paneLimitReached = false;
    };
    struct Row {
        quint64 id = 0;
        QByteArray text;
        float x = 0;
        float baseline = 0;
        float width = 0;
        uint32_t colour = 0;
        bool hovered = false;
        bool paneTitle = false;
        bool upActive = false;
        bool downActive = false;
        bool chevrons = false;
    };
    // What a press on a button asks for.
    struct Press {
        enum class Ask { Nothing, Settings, Visibility, Remove, PaneUp, PaneDown };
        Ask ask = Ask::Nothing;
        quint64 id = 0;
    };

    // The rows of the list's studies and of the panes in `panes`; the hit lists hold the
    // hovered rows' buttons.
    void layout(const ChartStudyList& list, const QList<StudyPaneRect>& panes, const Inputs& in);
    struct ReadoutView;
    // The chart's legend for this frame: none without studies or without bars in view, else
    // the rows read at the bar under the pointer over `view` (the last loaded one off it);
    // `in`'s readout bar is not read.
    void layoutOver(const ChartStudyList* list, const QList<StudyPaneRect>& panes, const ReadoutView& view,
                    bool barsInView, Inputs in);
    // No legend: no rows, no hits, no rect.
    void clear();
    void paint(QPainter& painter, const ChartTheme& theme) const;
    Press pressAt(const QPointF& point) const;
    // What the buttons ask of the chart: the gear the study's settings at the press's
    // global point, the cross its removal, the chevrons its pane one place up (-1) or down
    // (+1); the eye flips the study's visibility in the list and then says so.
    struct Actions {
        std::function<void(quint64 id, QPoint global)> settings;
        std::function<void()> visibilityFlipped;
        std::function<void(quint64 id)> remove;
        std::function<void(quint64 id, int step)> movePane;
    };
    // False when the press hit no button.
    bool press(const QPointF& point, const QPoint& global, ChartStudyList* list, const Actions& actions) const;

    // What else the painted legend shows: the theme, the candle style its values follow,
    // the studies' build and results, and the widget's width.
    struct PaintInputs {
        uint64_t themeFingerprint = 0;
        int candleStyle = 0;
        uint64_t studyGeneration = 0;
        uint64_t resultsVersion = 0;
        int widgetWidth = 0;
    };
    // The key of the painting the last layout gives: a change to its rows, their hover, the
    // readout bar, the list's entries, the panes or any of `in` gives a new one.
    uint64_t paintKey(const ChartStudyList& list, const QList<StudyPaneRect>& panes, const PaintInputs& in) const;

    bool shown() const { return shown_; }
    const QList<Row>& rows() const { return rows_; }
    float left() const { return left_; }
    int64_t readoutBar() const { return readoutBar_; }
    bool crosshairInPlot() const { return crosshairInPlot_; }
    bool hoverZone() const { return hoverZone_; }
    const QList<ChartLegendRowHit>& rowHits() const { return rowHits_; }
    const QList<ChartPaneTitleHit>& paneTitleHits() const { return paneTitleHits_; }
    // Where the rows on the price pane lie; empty when none.
    QRectF rect() const { return rect_; }

    // Where the pointer and the view stand when the rows' bar is chosen.
    struct ReadoutView {
        ChartPlotGeometry plot;
        // Below 0: no pointer.
        int crosshairX = -1;
        int crosshairY = -1;
        float chartHeight = 0;
        // The first visible bar with the scroll fraction.
        double firstBar = 0;
        float barSpacing = 0;
        int64_t lastVisibleBar = 0;
        int64_t lastLoadedBar = 0;
    };
    // The bar under a pointer inside the plot's columns, never past the last visible one;
    // the last loaded bar without such a pointer.
    static int64_t readoutBarOf(const ReadoutView& view);
    // The value texts, "--" for a missing value, joined while they fit 64 bytes.
    static QString valuesText(const studies::StudyOutput& output, int64_t bar, bool paneTitle);

private:
    // What the last layout was given.
    Inputs laidOut_;
    bool shown_ = false;
    int64_t readoutBar_ = 0;
    bool crosshairInPlot_ = false;
    bool hoverZone_ = false;
    float left_ = 0;
    QList<Row> rows_;
    QByteArray hiddenText_;
    float hiddenX_ = 0;
    float hiddenBaseline_ = 0;
    QList<ChartLegendRowHit> rowHits_;
    QList<ChartPaneTitleHit> paneTitleHits_;
    QRectF rect_;
};

// The legend's line for study panes the chart has no room for, and why.
QString hiddenStudyPanesText(int hidden, const QString& reason);

} // namespace veltrane
