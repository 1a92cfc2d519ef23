// The "Quote" tile: one symbol's last price and change from the engine's bars registry,
// bid and ask from the last matching depth book (written by the shell's depth handler)
// with their feed state, the range of the bars shown, a sparkline and the volume. It
// fetches nothing; a 500-ms timer repaints it. GUI thread only.
#pragma once

#include "panels/framework/RasterSurfaceWidget.h"

#include "panels/framework/FeedStatus.h"

#include <QString>

#include <cstdint>

namespace veltrane {

class EngineHandle;

class SymbolQuoteWindow : public RasterSurfaceWidget {
    Q_OBJECT

public:
    static constexpr int kRepaintMs = 500;
    static constexpr int kDecimatedBars = 20;

    // `engine` is not owned; without one the tile only waits.
    explicit SymbolQuoteWindow(EngineHandle* engine, QWidget* parent = nullptr);
    ~SymbolQuoteWindow() override;

    // A new symbol starts without a quote.
    void setSymbol(const QString& symbol);

    // The quote row's feed state at that depth-clock time.
    FeedStatus feedStatusAt(int64_t nowMs) const;

    QString symbol = QStringLiteral("ES");
    uint64_t seriesId = 0;  // the symbol's series in the bars registry
    double bid = 0.0;       // 0: none
    double ask = 0.0;       // 0: none
    int64_t quoteMs = 0;    // epoch ms of the last matching book with a price; 0: none

protected:

private:
    void paintSurface() override;

    EngineHandle* engine = nullptr;
};

// The sparkline's footer: the volume over `bars` bars.
QString quoteVolumeText(const QString& volume, int bars);

} // namespace veltrane
