// The gamma levels over the plot: labelled lines for those in the displayed range, markers
// at the plot's edge for those beyond it, or the feed's status pill while there are none.
// It keeps the labels as the last frame laid them out, and the painted backing of each
// shown one, copied again while nothing it shows or lies on has changed.
#pragma once

#include "charts/ChartViewport.h"
#include "charts/RestingLevel.h"
#include "charts/VolumeProfileBins.h"
#include "marketdata/DorizarGexLevel.h"
#include "ui/ChartTheme.h"
#include "ui/PaintedPatch.h"
#include "ui/SkiaText.h"

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstdint>
#include <functional>
#include <vector>

class QPainter;

namespace veltrane {

// One gamma level's label as the last frame laid it out.
struct ChartGexLabel {
    QByteArray text;  // UTF-8, cut only between graphemes
    // Length in bytes of the text before the agree suffix.
    qsizetype baseLength = 0;
    int agree = 1;
    uint32_t argb = 0;
    float levelY = 0;
    float labelY = 0;
    float x = 0;
    float rightEnd = 0;
    float width = 0;
    bool shown = false;
    // What the label writes: its text, or short of room its name, else its price.
    QByteArray written;
};

// Guarantees: the labels held are those of the last paint, top first, and there is one
// kept backing per label it showed.
class ChartGammaLabels {
public:
    // How many things agree with a level: a node of the profile or a shelf within its
    // tolerance; 1 for a level beyond the walls and the flip or outside (low, high).
    static int confluence(const DorizarGexLevel& level, const VolumeProfileBins& profile,
                          const QList<RestingLevel>& shelves, double low, double high, double tickSize);
    // "LABEL price" per level above 0, with "  ·  N agree" where two or more agree;
    // highest price first, for the chart menu's gamma alert entries.
    static QStringList alertMenuItems(const QList<DorizarGexLevel>& levels,
                                      const std::function<int(const DorizarGexLevel&)>& agreeing,
                                      const QString& symbol, double tickSize);

    const QList<ChartGexLabel>& drawn() const { return drawn_; }
    void clear() { drawn_.clear(); }

    // What a paint needs of the chart: the mapping, the plot, the colours, the levels and
    // the feed's status, the displayed range, where lines start and labels end, what is
    // drawn over the levels (the trend panel, the Session Stats box, the study legend), the
    // price decimals and how many things agree with a level.
    struct Frame {
        const ChartViewport& viewport;
        const ChartPlotGeometry& plot;
        const ChartTheme& theme;
        const QList<DorizarGexLevel>& levels;
        const QString& status;
        double low = 0;
        double high = 0;
        float startX = 0;
        float limit = 0;
        QRectF panel;
        QRectF stats;
        QRectF legend;
        int decimals = 2;
        std::function<int(const DorizarGexLevel&)> agreeing;
    };
    void paint(QPainter& canvas, const Frame& frame);

private:
    void paintStatusPill(QPainter& canvas, const Frame& frame) const;
    // One shown label on its backing, copied from `patch` when nothing it shows or lies on
    // has changed.
    void paintLabel(QPainter& canvas, const Frame& frame, const ChartGexLabel& entry, const SkFont& font,
                    PaintedPatch& patch) const;

    QList<ChartGexLabel> drawn_;
    // One for each shown label, in the order drawn.
    std::vector<PaintedPatch> patches_;
};

} // namespace veltrane
