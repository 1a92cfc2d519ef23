// The chart's toolbar band under the header line: the chart-type and timeframe chips, the
// studies button, the drawing-tool chips and the "»" button for what has no room, with
// the x ranges its last paint gave each, for the press handler.
#pragma once

#include <QPoint>
#include <QString>

#include <array>
#include <functional>

class QMenu;
class QPainter;
class QPointF;
class QWidget;

namespace veltrane {

struct ChartTheme;

// One chip or button of the toolbar band: its x range, -1, -1 while not shown.
struct ChartBandRange {
    float x0 = -1;
    float x1 = -1;
};

// What the band shows.
struct ChartBandContent {
    int chartType = 0;
    QString timeframe;
    // The film chart has the chart-type chips only.
    bool film = false;
    int studies = 0;
    int tool = 0;
};

// What a press on the band met: a chip or button with its index, or the band between and
// just past them (which takes the press without acting), or nothing of the band.
struct ChartBandHit {
    enum class Kind { None, Gap, ChartType, Timeframe, Studies, Tool, Overflow };
    Kind kind = Kind::None;
    int index = -1;
};

// Guarantees: every range is unset until a paint shows its chip, and all of them again
// after clear() or a paint too small for the band; shown ranges run left to right without
// overlapping and end before the band's right edge; the first tool in the "»" menu is
// within [0, kToolChips], kToolChips when every tool chip is on the band.
class ChartToolbarBand {
public:
    static constexpr int kChartTypeChips = 4;
    static constexpr int kTimeframeChips = 6;
    static constexpr int kToolChips = 14;
    // The band is left out of charts smaller than this.
    static constexpr int kMinHeight = 300;
    static constexpr int kMinWidth = 420;

    // The timeframe each timeframe chip sets, and the DrawTool each tool chip sets.
    static const std::array<const char*, kTimeframeChips>& timeframeChipIds();
    static const std::array<int, kToolChips>& toolChipTools();
    // Empty for a chip that is not one.
    static const char* toolChipLabel(int chip);
    // The studies button's text for a number of studies.
    static QString studiesLabel(int studies);

    void clear();
    // Paints the band on a widget of the given size and lays out its ranges; nothing on a
    // widget too small for it.
    void paint(QPainter& painter, const ChartTheme& theme, float width, float height, const ChartBandContent& content);
    // The film chart's press never meets a timeframe chip.
    ChartBandHit hitAt(const QPointF& pos, bool film) const;

    // What a press on the band asks of the chart; the menus open under their button, at
    // the band's point given.
    struct Actions {
        std::function<void(int chip)> chartType;
        std::function<void(const QString& timeframe)> timeframe;
        std::function<void(QPoint under)> studiesMenu;
        std::function<void(int tool)> tool;
        std::function<void(QPoint under)> overflowMenu;
    };
    // True when the band took the press, the gaps between its chips included.
    bool press(const QPointF& pos, bool film, const Actions& actions) const;
    // The "»" menu at `at` (global): the studies entry while the studies button has no room,
    // then the tools left off the band, the current one checked. Shown without a loop of its
    // own, it deletes itself once closed; null while the band shows no "»" button.
    QMenu* openOverflowMenu(QWidget* parent, QPoint at, int studies, int currentTool,
                            const std::function<void(QPoint at)>& studiesMenu,
                            const std::function<void(int tool)>& tool) const;

    float bandTop() const { return top_; }
    float bandBottom() const { return bottom_; }
    const std::array<ChartBandRange, kChartTypeChips>& chartTypeChips() const { return chartTypeChips_; }
    const std::array<ChartBandRange, kTimeframeChips>& timeframeChips() const { return timeframeChips_; }
    const ChartBandRange& studiesButton() const { return studiesButton_; }
    const std::array<ChartBandRange, kToolChips>& toolChips() const { return toolChips_; }
    const ChartBandRange& toolOverflowButton() const { return toolOverflowButton_; }
    int firstOverflowTool() const { return firstOverflowTool_; }

private:
    // One chip group or one button at the band's cursor, which they advance.
    void paintSegments(QPainter& painter, const ChartTheme& theme, const QString* labels, int count, int selected,
                       ChartBandRange* out);
    void paintButton(QPainter& painter, const ChartTheme& theme, const QString& label, bool active,
                     ChartBandRange& out);
    void paintTools(QPainter& painter, const ChartTheme& theme, float width, const ChartBandContent& content);

    float top_ = -1;
    float bottom_ = -1;
    float cursor_ = 0;
    std::array<ChartBandRange, kChartTypeChips> chartTypeChips_{};
    std::array<ChartBandRange, kTimeframeChips> timeframeChips_{};
    ChartBandRange studiesButton_;
    ChartBandRange toolOverflowButton_;
    int firstOverflowTool_ = kToolChips;
    std::array<ChartBandRange, kToolChips> toolChips_{};
};

} // namespace veltrane
