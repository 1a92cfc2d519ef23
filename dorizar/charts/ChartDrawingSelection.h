// What the Select tool holds of the drawings and reshapes: the selection (one primary
// among the selected ids), the drag of one drawing or of the whole selection, and the
// selection rectangle. The chart hands it the drawings and the prices and bar times under
// the pointer; the edits leave through the chart's level signals.
#pragma once

#include "charts/DrawingHitRegion.h"
#include "journal/LevelObject.h"
#include "ui/ChartTheme.h"

#include <QList>
#include <QMap>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QSet>

#include <cstdint>
#include <optional>

class QPainter;

namespace veltrane {

class ChartDrawingSelection {
public:
    // What a drag of the Select tool moves.
    enum class Motion { Level, ZoneEdge1, ZoneEdge2, Body, Anchor1, Anchor2, Anchor3 };

    // Where the pointer is during a drag: the raw price and bar time under it, and the
    // magnet's snapped ones (0 or non-finite where nothing is there).
    struct Pointer {
        double price = 0;
        int64_t timeMs = 0;
        double snappedPrice = 0;
        int64_t snappedTimeMs = 0;
    };

    // What a finished drag asks the owner to store: the moved drawings of a group drag
    // before and after, or the one dragged drawing; nothing when no anchor moved.
    struct Edits {
        QList<LevelObject> before;
        QList<LevelObject> after;
        std::optional<LevelObject> single;
    };

    // The primary is 0 exactly when nothing is selected, else one of the selected ids.
    qint64 primary() const { return primary_; }
    const QSet<qint64>& selected() const { return selected_; }
    bool isSelected(qint64 id) const { return id != 0 && selected_.contains(id); }
    bool isGroup() const { return selected_.size() > 1; }

    // The drawing alone (0 selects nothing).
    void select(qint64 id);
    // Adds the drawing as the primary, or takes it out (the primary then passes on).
    void toggle(qint64 id);
    // False when nothing was selected.
    bool clear();
    // The Delete key: the ids to delete, the primary alone or the whole group, and the
    // selection cleared; empty, and nothing changed, while nothing is selected.
    QList<qint64> takeForDelete();
    // The selected drawing becomes the primary; false (nothing changed) for any other id.
    bool makePrimary(qint64 id);
    // A drawing of the selected group becomes its primary; any other is selected alone.
    void focus(qint64 id);
    // Keeps the ids the owner still lists; a primary that left passes to the lowest
    // surviving id, so the choice is stable.
    void keepListed(const QSet<qint64>& listed);

    // The selection rectangle from the press point to `pos` (both truncated to pixels).
    void beginBox(const QPointF& pos);
    void moveBox(const QPointF& pos);
    QRectF box() const;
    // The rectangle, faintly filled and edged in the accent.
    void paintBox(QPainter& painter, const ChartTheme& theme) const;
    // Selects every drawing with a region meeting the rectangle; the last such region in
    // list order gives the primary.
    void selectInBox(const QList<DrawingHitRegion>& regions);

    // A press on `drawing` at `pos`, where the pointer stands for `pressPrice` and
    // `pressTimeMs`. A body press on a drawing of a selected group drags the whole group:
    // every selected drawing of `levels` is copied as it was.
    void beginDrag(const LevelObject& drawing, bool body, const QPointF& pos, double pressPrice,
                   int64_t pressTimeMs, const QList<LevelObject>& levels);
    // Moves the drawings of `levels` by the motion to the pointer; an unreadable price
    // (non-finite, 0 or below) or time (0 or below) leaves that coordinate as it is.
    void applyDrag(Motion motion, const Pointer& pointer, QList<LevelObject>& levels) const;
    Edits dragEdits(const QList<LevelObject>& levels) const;
    // The drag is over: the group's copies go.
    void endDrag() { groupOriginals_.clear(); }
    bool isGroupDrag() const { return !groupOriginals_.isEmpty(); }
    int groupDragSize() const { return int(groupOriginals_.size()); }

    QPoint pressPoint() const { return press_; }
    QPointF boxPoint() const { return boxPoint_; }
    // Pixels from the press point to the pixel of `pos`.
    double distanceFromPress(const QPointF& pos) const;

private:
    qint64 primary_ = 0;
    QSet<qint64> selected_;

    QPoint press_;
    QPointF boxPoint_;
    LevelObject original_;
    QMap<qint64, LevelObject> groupOriginals_;
    double priceOffset1_ = 0;
    double priceOffset2_ = 0;
    int64_t timeOffset_ = 0;
    double groupAnchorPrice_ = 0;
};

} // namespace veltrane
