// The strip of index cells in the main window's top toolbar: per symbol its last price
// and its change against an earlier day's close, read from the engine's bars registry,
// with the price of a fresh print in place of the last close. A click on a cell makes
// that symbol the active one. A 500-ms timer repaints it. GUI thread only.
#pragma once

#include "panels/framework/RasterSurfaceWidget.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace veltrane {

class EngineHandle;

class IndexMarqueeWidget : public RasterSurfaceWidget {
    Q_OBJECT

public:
    static constexpr int kCellWidth = 148;  // marqueeCellWidth
    static constexpr int kStripHeight = 32;
    static constexpr int kRepaintMs = 500;
    static constexpr int kRecentBars = 8;
    static constexpr qint64 kLiveFreshMs = 15000;

    // What one cell shows; without bars a fresh print still gives the price, with no change
    // to show against a close (a restored symbol read "—" until a chart asked for its bars).
    struct Cell {
        bool hasData = false;
        bool hasChange = false;
        double last = 0.0;
        double percent = 0.0;
        bool up = true;
    };

    // `engine` is not owned; without one every cell shows no data.
    explicit IndexMarqueeWidget(EngineHandle* engine, QWidget* parent = nullptr);
    ~IndexMarqueeWidget() override;

    void setSymbols(const QStringList& symbols);

    // The cell of a symbol as a paint at `nowMs` (epoch ms) shows it.
    Cell cellFor(const QString& symbol, qint64 nowMs) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QStringList symbols;  // the cells, in order
    // Written by the shell's print fan-out, under the upper-cased symbol.
    QHash<QString, double> livePrice;
    QHash<QString, qint64> liveMs;

signals:
    void symbolClicked(const QString& symbol);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void paintSurface() override;

    EngineHandle* engine = nullptr;
};

} // namespace veltrane
