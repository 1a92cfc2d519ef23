// The market-profile (TPO) panel: one column per trading session of one symbol, each a
// profile of price rows built by the engine off the GUI thread, with an optional composite
// of the last sessions and a split line. Live prints are collected between builds.
//
// The class is split by concern over several sources (TpoV2Window*.cpp); each marked
// section of this header belongs to one of them.
#pragma once

#include "engine/TpoV2Workspace.h"
#include "profiles/ProfileSymbolWindow.h"
#include "profiles/ReadoutRow.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QPen;
class QTimer;

namespace veltrane {


inline constexpr char kTpoRenderModeKey[] = "tpo/renderMode";
inline constexpr char kTpoCompositeSessionsKey[] = "tpo/compositeSessions";

// -- profile statistics (TpoV2WindowStats.cpp) --
struct TpoKeyedVolume {
    int64_t key;
    uint64_t volume;
};
struct TpoCompositeProfile {
    double poc = 0;
    double vah = 0;
    double val = 0;
    uint64_t total = 0;
};
// Rows of equal key add up; the value area grows from the POC, a tie going below.
TpoCompositeProfile mergeCompositeProfile(const std::vector<TpoKeyedVolume>& rows, double tick, double fraction);

struct TpoPricedVolume {
    double price;
    uint64_t volume;
};
struct TpoSplitProfile {
    uint64_t volumeAbove = 0;
    uint64_t volumeBelow = 0;
    double pocAbove = 0;
    double pocBelow = 0;
};
// A row exactly at the split counts below; on a tie the first row keeps the POC.
TpoSplitProfile splitProfileAt(const std::vector<TpoPricedVolume>& rows, double splitPrice);

// "MMM d" of the UTC day in the UI language.
QString formatDayLabel(int64_t day);
inline QString tpoSessionDateLabel(int64_t day)
{
    return formatDayLabel(day);
}
// A 1-px, 5 on 4 off dash of the pen's colour, without anti-aliasing.
void drawDashedHLine(QPainter& canvas, float xFrom, float y, float xTo, uint32_t color);
// (end of profile statistics)

class TpoV2Window : public ProfileSymbolWindow {
    Q_OBJECT
public:
    using PriceToY = std::function<float(double)>;

    struct PriceRange {
        bool ok = false;
        double lo = 0;
        double hi = 0;
        float top = 0;
        float bottom = 0;
    };

    explicit TpoV2Window(EngineHandle* engine = nullptr, QWidget* parent = nullptr);
    ~TpoV2Window() override;

    // -- feed: interface (TpoV2WindowFeed.cpp) --
    void setSymbol(const QString& symbol) override;
    const QString& timeframe() const { return timeframe_; }
    void rebuildWorkspace();
    // Calls of rebuildWorkspace so far, whether or not a build was due.
    int rebuildCount() const { return rebuildCalls_; }
    const TpoV2Workspace* workspace() const { return workspace_.get(); }
    // An installed workspace with an engine result and at least one session.
    bool hasData() const override;
    int loadedSessions() const { return installed_.sessions; }
    float builtHeight() const { return installed_.height; }
    bool rebuildPending() const;
    void handleBuilt(qulonglong token, std::shared_ptr<void> result);
    void onWorkspaceBuilt(qulonglong token, std::shared_ptr<void> result) override { handleBuilt(token, result); }
    // (end of feed: interface)

    // -- live: interface (TpoV2WindowFeed.cpp) --
    void ingestTrade(const QString& symbol, double price, double size, bool isBuy);
    // (end of live: interface)

    // -- settings: interface (TpoV2WindowFeed.cpp) --
    // 0 letters, 1 bars, 2 mixed (drawn as letters).
    int renderMode() const { return renderMode_; }
    void setRenderMode(int mode);
    int compositeSessions() const { return compositeSessions_; }
    void setCompositeSessions(int count);
    double splitPrice() const { return splitPrice_; }
    // (end of settings: interface)

    // -- input: interface (TpoV2WindowInput.cpp) --
    PriceRange visiblePriceRange() const;
    // The price at a plot height, 0 without a range.
    double priceAtY(const PriceRange& range, double y) const;
    float zoom() const { return zoom_; }
    float pan() const { return pan_; }
    int hoverColumn() const { return hover_.column; }
    int64_t hoverRowKey() const { return hover_.rowKey; }
    // (end of input: interface)

    // -- paint: interface (TpoV2WindowPaint.cpp, TpoV2WindowOverlays.cpp) --
    bool columnsValid() const { return columns_.valid; }
    float columnsLeft() const { return columns_.left; }
    float columnWidth() const { return columns_.width; }
    int columnCount() const { return columns_.count; }
    float plotHeight() const { return plotHeight_; }
    // The readout lines of the hovered row; empty when the readout is not drawn.
    std::vector<ReadoutRow> hoverReadoutRows(std::string* title = nullptr, std::string* footer = nullptr) const;
    // (end of paint: interface)

public slots:
    void setTimeframe(const QString& timeframe);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // -- feed --
    void fetchHistory() override;
    void rebuildFromStoredHistory() override;
    void themeChanged() override;
    bool surfaceHoldsFrame() const override;
    void surfaceRefitted(const QSize& size) override;
    void clearLive();
    uint32_t installedRowTicks() const;

    // -- input: the price pan and zoom, the composite and render-mode keys --
    bool dragTo(const QPointF& point) override;
    void wheelStepped(int steps, Qt::KeyboardModifiers modifiers) override;
    void resetView() override;
    bool keyTaken(QKeyEvent* event) override;
    void setSplit(double price);
    void fillContextMenu(QMenu& menu, const QPoint& at) override;
    std::optional<HoverCell> hoverCellAt(const QPointF& point) const override;

    // -- paint --
    bool ensureSurface();
    // False when the frame is not to be shown (no plot height or no price range).
    bool renderFrame(QPainter& canvas);
    void drawWaitingScreen(QPainter& canvas);
    void drawSessionColumn(QPainter& canvas, const TpoV2Workspace::SessionEntry& entry, int index, float columnWidth,
                           float bottom, const PriceToY& priceToY, int decimals);
    void drawKeyLevelLabels(QPainter& canvas, const TpoV2Session& newest, float labelX, float bottom,
                            const PriceToY& priceToY, int decimals);
    void drawPriceAxis(QPainter& canvas, double lo, double hi, float axisLeft, float bottom, const PriceToY& priceToY,
                       int decimals);
    void drawLastPriceMarker(QPainter& canvas, const TpoV2Session& newest, float axisLeft, float axisWidth,
                             const PriceToY& priceToY, int decimals);
    void drawLevelMarkers(QPainter& canvas, float axisLeft, float bottom, const PriceToY& priceToY, int decimals);

    // -- overlays --
    void drawCompositeHeader(QPainter& canvas, const TpoV2Workspace& workspace, const PriceToY& priceToY, float left,
                             float right, float top, float bottom) const;
    void drawSplitStrip(QPainter& canvas, const TpoV2Workspace::SessionEntry& newest, const PriceToY& priceToY,
                        float left, float right, float top, float bottom) const;
    void drawHoverReadout(QPainter& canvas, double lo, double hi, float top, float bottom, int decimals) const;

    // Where the session columns were painted, for the hover.
    struct Columns {
        bool valid = false;
        float left = 0;
        float width = 0;
        int count = 0;
    };

    // What a build is made for: its sessions, its symbol and the window's height then.
    struct BuildFor {
        int sessions = 0;
        QString symbol;
        float height = 0;

        // No height yet, or `now` is more than `share` of it away.
        bool heightMoved(int now, double share) const { return height <= 0 || std::abs(now - height) / height > share; }
    };

    // The build under way; `carry` when it lays out the installed body again, keeping the
    // live prints, which are restored while its rows stay `carriedRowTicks` wide.
    struct PendingBuild {
        BuildFor made;
        bool carry = false;
        LivePrints carried;
        uint64_t carriedRowTicks = 1;
    };

    // -- feed state --
    QString timeframe_ = QStringLiteral("1m");
    QTimer* rebuildTimer_ = nullptr;
    std::shared_ptr<const TpoV2Workspace> workspace_;
    uint64_t compositeToken_ = 0;
    int rebuildCalls_ = 0;
    BuildFor installed_;
    PendingBuild pending_;

    // -- settings --
    int renderMode_ = 0;
    int compositeSessions_ = 1;
    double splitPrice_ = 0;

    // -- view and input --
    float zoom_ = 1.0f;
    float pan_ = 0;

    // -- frame and layout written by the paint --
    Columns columns_;
};

} // namespace veltrane
