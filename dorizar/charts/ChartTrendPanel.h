// The Redav Uravizara panel the trend study draws over the plot: whether the trader hid it
// (the setting chart/trend_panel_hidden, read once per chart), the image it is drawn from,
// made again only when what it shows changes, and where the last paint put it.
#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <cstdint>

class QPainter;

namespace veltrane {

struct ChartPlotGeometry;
struct ChartTheme;

namespace studies {
struct TrendPanelState;
} // namespace studies

inline constexpr auto kTrendPanelHiddenKey = "chart/trend_panel_hidden";

class ChartTrendPanel {
public:
    // Read from the settings on the first ask.
    bool hidden();
    // As far as it was read: false before the first ask.
    bool hiddenSoFar() const { return hidden_; }
    // The trader flipped it: the new value, written to the setting.
    bool toggleHidden();
    // A trend study was added: the panel shows again, and a setting that hid it is cleared.
    void showForNewStudy();
    // Where the last paint drew the panel, in the chart's coordinates; empty when none drew
    // it since the place was forgotten (each chrome paint forgets it first).
    QRectF rect() const { return rect_; }
    void forgetPlace() { rect_ = QRectF(); }
    // What the panel shows: the study's read-out as of its results, in a theme and language.
    struct Shown {
        quint64 entryId = 0;
        uint64_t resultsVersion = 0;
        uint64_t themeFingerprint = 0;
        QString language;
    };
    // The panel of `state` over the plot, from the image made for what it shows at the plot's
    // size and the painter's pixel ratio; a change to any of them makes it again, and
    // nothing is drawn before the state is ready.
    void paint(QPainter& painter, const Shown& shown, const ChartTheme& theme, const ChartPlotGeometry& plot,
               const studies::TrendPanelState& state);

private:
    bool hidden_ = false;
    bool hiddenLoaded_ = false;
    QRectF rect_;
    // The panel as last made, relative to the plot's top left.
    QImage image_;
    QPointF imageAt_;
    QRectF drawn_;
    uint64_t key_ = 0;
};

} // namespace veltrane
