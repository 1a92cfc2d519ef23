// The frame shared by the bar-analysis panels: a 28-px toolbar with the symbol field and
// the panel's parameters, the symbol bus followed, a tick that reads the newest bars of
// the symbol through the bar cache and recomputes, and the painting skeleton (header,
// plot boxes, captions, empty state). Everything runs on the GUI thread.
#pragma once

#include "panels/framework/PerfPanel.h"
#include "panels/statistics/AnalysisColours.h"
#include "ui/PlotFrame.h"
#include "ui/dense/DenseKit.h"

#include <veltrane/bars.h>

#include <QColor>
#include <QRect>
#include <QString>

#include <vector>

class QDoubleSpinBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace veltrane {

class EngineHandle;
class SymbolBus;

class BarAnalysisPanel : public PerfPanel {
    Q_OBJECT

public:
    static constexpr int kToolbarHeight = 28;
    static constexpr int kDefaultBarCount = 250;
    static constexpr int kDefaultTickMs = 5000;
    // Long enough for any canonical symbol (a dated future with its exchange suffix), so
    // an edit in the field never stores a cut symbol.
    static constexpr int kSymbolMaxLength = 24;
    static constexpr int kSymbolFieldWidth = 60;
    static constexpr int kSpinBoxWidth = 52;
    static inline const QString kDefaultSymbol = QStringLiteral("AAPL");

    const QString& symbol() const { return symbol_; }
    EngineHandle* engine() const { return engine_; }
    QLineEdit* symbolField() const { return symbolField_; }
    // The last read served old bars because the engine refused the refresh.
    bool staleBars() const { return stale_; }
    // Bars the last tick received (0 without an engine or before any read).
    int barsReceived() const { return barsReceived_; }
    // "STALE · <status>" after a read that served old bars, else the status.
    static QString withStaleMark(bool stale, const QString& status);
    // A box filled with `fill` and outlined 1 px in the border colour.
    static void fillPlotBox(QPainter& painter, const QRect& box, const QColor& fill);
    // The lowest and highest close (a range under 1e-6 widened to 1), each end moved out by
    // `padFraction` of the range.
    struct ValueRange {
        double low = 0;
        double high = 1;
    };
    static ValueRange paddedCloseRange(const std::vector<double>& closes, double padFraction);

signals:
    // The symbol field took a symbol other than the one before, for the bar feed to watch.
    void symbolEdited(const QString& symbol);

public slots:
    // Reads the bars and recomputes; a panel that ticks otherwise overrides it.
    virtual void onTick();
    // Takes the symbol field and every parameter control into the panel, then ticks.
    void onParamsChanged();
    // Takes the symbol field alone, then ticks.
    void onSymbolEdited();

protected:
    // Without `withSymbolField` the toolbar starts empty: a pair panel adds its own fields.
    BarAnalysisPanel(EngineHandle* engine, QWidget* parent, const QSize& minimumSize = QSize(640, 460),
                     AnalysisRole background = AnalysisRole::Window, bool withSymbolField = true);

    // Toolbar building, between the base constructor and finishFrame. Each control's
    // change runs onParamsChanged.
    QSpinBox* addSpinBox(const QString& label, int minimum, int maximum, int value, int width = kSpinBoxWidth);
    QDoubleSpinBox* addDoubleSpinBox(const QString& label, double minimum, double maximum, double step,
                                     int decimals, double value, int width);
    // A control of the panel's own; the panel connects it.
    void addToolbarWidget(QWidget* widget);
    // For the panels that paint their header at the top edge: the controls become a plain
    // row 43 px down inside margins of 10 (labels "color:#a0a5aa;", no strip, no form style),
    // the symbol label reads `symbolLabel` and the field is `fieldWidth` wide. Call right
    // after the base constructor.
    void useControlsRow(const QString& symbolLabel, int fieldWidth);
    QHBoxLayout* toolbarLayout() const { return toolbarLayout_; }
    // Pieces of a pair panel's toolbar: a leg's label styled "color:%1;font-weight:600;" in
    // the role's colour, and a symbol field as long as any canonical symbol.
    QLabel* legLabel(const QString& text, AnalysisRole role) const;
    QLineEdit* pairSymbolField(const QString& text, int width) const;

    // Ends construction: the body area, the bus connection (when `bus` is given), the tick
    // (a non-positive interval arms none) and the first recompute. The symbol field drives
    // onParamsChanged when the toolbar has parameters, else onSymbolEdited.
    void finishFrame(SymbolBus* bus, int tickMs = kDefaultTickMs, int bodyMinimumHeight = 0);

    // The panel's hooks. The tick empties the results, reads `barCount` bars and hands
    // them to `compute` when at least `minimumBars` came back.
    virtual void clearResults() {}
    virtual void readParams() {}
    virtual void compute(const std::vector<EngineBar>&) {}
    virtual int barCount() const { return kDefaultBarCount; }
    virtual int minimumBars() const { return 20; }

    // What a symbol or parameter change and the end of construction run: onTick unless the
    // panel says otherwise (a panel that refits only while visible still follows edits).
    virtual void recompute() { onTick(); }
    // The frame's tick: empty the results, read the bars, compute when there are enough.
    void readAndCompute();

    // The newest `count` bars of a symbol through the shared cache; sets staleBars.
    std::vector<EngineBar> readRecentBars(const QString& symbol, int count);

    // Painting skeleton. fillSurface fills the whole panel; drawHeader and
    // drawHeaderWithStats draw the strip under the toolbar and return the body's top y.
    // A stale read shows "STALE" in amber ahead of the status.
    void fillSurface(QPainter& painter, const QRect& rect) const;
    int drawHeader(QPainter& painter, const QRect& rect, const QString& title, const QString& status,
                   const QColor& statusColour) const;
    int drawHeaderWithStats(QPainter& painter, const QRect& rect, const QString& title, const QString& subtitle,
                            const std::vector<dense::StatItem>& cells, const QString& status,
                            const QColor& statusColour) const;
    // The status without results: the symbol followed by " · —".
    QString noResultStatus() const;
    // "Awaiting bars for %1…" and "NOT ENOUGH BARS (%1/%2)", translated.
    QString awaitingText() const;
    QString notEnoughBarsText() const;
    void drawBodyEmptyState(QPainter& painter, const QRect& rect, int bodyTop, const QString& text) const;

    // Plot boxes: one box 8 px in from the sides, or two stacked with the upper one taking
    // `numerator / denominator` of the space below the body top, less `shareSlack` and the
    // reserve. Invalid rectangles when they do not fit.
    static QRect singleBox(const QRect& rect, int bodyTop, int bottomReserve = 0);
    struct StackedBoxes {
        QRect upper;
        QRect lower;
        bool fits = false;
    };
    static StackedBoxes stackedBoxes(const QRect& rect, int bodyTop, int numerator, int denominator,
                                     int bottomReserve = 0, int shareSlack = 12);
    // The plot area inside an outer box: 4 px below its top, `belowPx` free at the bottom
    // and the 56-px label gutter at the right; the range spans every finite value given,
    // widened to (min, min + 1) when narrower than 1e-6.
    static PlotFrame plotFrameFor(const QRect& outer, const std::vector<const std::vector<double>*>& series,
                                  int belowPx = 6);
    static PlotFrame plotFrameFor(const QRect& outer, double minimum, double maximum, int belowPx = 6);
    static void widenRange(double& minimum, double& maximum);
    // Under 50 px wide nothing below the header is drawn.
    static bool plotTooNarrow(const PlotFrame& frame);
    // Fills the plot area (inset role, or the fixed plot fill) and draws its grid; returns the ticks.
    static QList<double> beginPlot(QPainter& painter, const PlotFrame& frame, bool insetFill = false,
                                   double minimumStep = 0);
    // Straight segments between consecutive points; non-finite values break the line.
    static void drawSeries(QPainter& painter, const PlotFrame& frame, const std::vector<double>& values,
                           const QColor& colour, double width = 1.2);
    static double xFor(const PlotFrame& frame, int index, int count);
    // The caption at 5 px right and 13 px below the plot's top, in the dim colour.
    static void drawCaption(QPainter& painter, const PlotFrame& frame, const QString& text);
    // A boxed chart of the closes without grid or labels: the fixed plot fill, a border
    // outline, 4 % headroom at both ends, whole-pixel points in the muted colour and the
    // caption "CLOSE" on a baseline `captionBaseline` px below the top.
    static void drawBoxedCloseLine(QPainter& painter, const QRect& chart, const std::vector<double>& closes,
                                   int captionBaseline, const QString& caption = QStringLiteral("CLOSE"));
    // The right-edge rule and the y labels.
    static void endPlot(QPainter& painter, const PlotFrame& frame, const QList<double>& ticks, int decimals);

private:
    void followBusSymbol(const QString& symbol);
    void takeSymbolField();
    void connectParam(QWidget* control);
    QLabel* addLabel(const QString& text);

    EngineHandle* engine_ = nullptr;
    QLineEdit* symbolField_ = nullptr;
    QHBoxLayout* toolbarLayout_ = nullptr;
    QString symbol_ = kDefaultSymbol;
    QLabel* symbolLabel_ = nullptr;
    int headerTop_ = kToolbarHeight;
    bool hasParams_ = false;
    bool stale_ = false;
    int barsReceived_ = 0;
};

} // namespace veltrane
