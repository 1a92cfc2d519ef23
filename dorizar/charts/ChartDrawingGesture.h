// Which drawing gesture the left button drives from the press to the release: placing a
// zone or a ruler, the selection rectangle, or the drag of a drawing's level, edge, anchor
// or body. Each step says what the chart must do (pan instead, store the edit, select in
// the box); the chart does it and sends the signals.
#pragma once

#include "charts/ChartDrawingSelection.h"

#include <qnamespace.h>

#include <QList>

#include <cstdint>
#include <functional>

namespace veltrane {

// One gesture at a time: a gesture begins only from None; an armed press (a level, a zone
// or a body that has not moved past the slop) becomes its move or hands the press to the
// pan; the box's press becomes the box once it moved; every gesture ends back at None.
class ChartDrawingGesture {
public:
    // 3 is not used.
    enum class Mode : int {
        None = 0,
        ZonePlacing = 1,
        Measuring = 2,
        LevelMove = 4,
        ZoneEdge1 = 5,
        ZoneEdge2 = 6,
        ZoneMove = 7,
        Anchor1Move = 8,
        Anchor2Move = 9,
        Anchor3Move = 10,
        BodyMove = 11,
        LevelArmed = 12,
        ZoneArmed = 13,
        BodyArmed = 14,
        BoxSelecting = 15,
        BoxArmed = 16,
    };

    // Movement an armed press must exceed before it drags (Euclidean, px).
    static constexpr double kDragSlop = 3.0;

    Mode mode() const { return mode_; }
    bool active() const { return mode_ != Mode::None; }
    // A Zone or Measure gesture.
    bool placing() const { return mode_ == Mode::ZonePlacing || mode_ == Mode::Measuring; }
    bool measuring() const { return mode_ == Mode::Measuring; }
    bool zonePlacing() const { return mode_ == Mode::ZonePlacing; }
    // The selection rectangle, pressed or drawn.
    bool boxing() const { return mode_ == Mode::BoxArmed || mode_ == Mode::BoxSelecting; }
    bool boxSelecting() const { return mode_ == Mode::BoxSelecting; }
    // A press on a level, a zone or a body that has not moved past the slop yet.
    bool armed() const { return isArmed(mode_); }

    // Each begin is refused (false, nothing changed) while another gesture runs.
    bool beginPlacing(bool zone);
    bool beginBox();
    // A press on a selected drawing of `kind` at its `part` (0 the body, 1..3 an anchor or
    // a zone's edge).
    bool beginDrawingDrag(int32_t kind, int part);

    // What a move of the held pointer asks of the chart.
    enum class Step {
        // No selection or editing gesture runs (none, or a placement one).
        NotMine,
        // The box follows the pointer; `shown` once it moved past the slop.
        Box,
        // An armed press still within the slop.
        Hold,
        // A sideways pull on an armed level or zone meant the chart: the pan takes the
        // press (the gesture is over).
        PanHandoff,
        // The drawing follows the pointer by `motion`.
        Drag,
    };
    struct Move {
        Step step = Step::NotMine;
        bool shown = false;
        ChartDrawingSelection::Motion motion = ChartDrawingSelection::Motion::Body;
    };
    // The pointer `moved` px from the press, dx/dy from it.
    Move move(double moved, int dx, int dy);

    // What the left release asks of the chart; the gesture is over after it.
    enum class End {
        NotMine,
        Zone,
        Measure,
        // The box was pressed but never drawn.
        BoxClick,
        BoxSelect,
        // An armed press released within the slop: nothing to store.
        Armed,
        // A drag: its edit is stored.
        Edit,
    };
    End release();
    // What a press, move or release of the Select tool asks of the chart beyond what this
    // object and the selection did themselves.
    struct Press {
        // The press is the drawings': nothing else handles it.
        bool taken = false;
        // What the drawings show changed: they are painted anew.
        bool changed = false;
        // A selection press, never a pan: the chart forgets the press's movement.
        bool stopsPan = false;
    };
    // A Select press at `pos` on `hit` (id 0 off the drawings), where the raw pointer stands
    // for `price` and `timeMs`: Ctrl off the drawings begins the box, Shift or Ctrl on one
    // toggles it, a first press selects, a press on the selected drawing of `levels`
    // arms its drag. A press off the drawings without Ctrl clears the selection and is not
    // taken.
    Press pressSelect(ChartDrawingSelection& selection, const DrawingHit& hit, const QPointF& pos,
                      Qt::KeyboardModifiers modifiers, double price, int64_t timeMs,
                      const QList<LevelObject>& levels);
    struct Follow {
        Move move;
        // PanHandoff: the pixel the pan starts from (the press's x).
        QPoint panFrom;
    };
    // A move of the held pointer to `pos`: the box follows, or the drag moves the drawings
    // of `levels` to `pointer()` (asked only then), or the press goes to the pan.
    Follow follow(ChartDrawingSelection& selection, const QPointF& pos, QList<LevelObject>& levels,
                  const std::function<ChartDrawingSelection::Pointer()>& pointer);
    struct Finish {
        // NotMine while no selection or editing gesture runs (a placement one is left
        // running for its own release).
        End end = End::NotMine;
        // Edit: what the owner is asked to store.
        ChartDrawingSelection::Edits edits;
        bool changed = false;
    };
    // The left release of a selection or editing gesture: the box selects what meets
    // `regions`, a drag's edit is collected from `levels`, the drag ends.
    Finish finish(ChartDrawingSelection& selection, const QList<DrawingHitRegion>& regions,
                  const QList<LevelObject>& levels);

    // The placement gestures only; false for any other.
    bool cancelPlacing();
    // The box only; false for any other.
    bool cancelBox();
    // Whatever ran, without its release (leaving, a menu, a new symbol); false when none did.
    bool cancel();
    // Whatever ran ends without its release, and the selection's drag with it (leaving the
    // widget, a press without the left button): no edit is asked for.
    void abandon(ChartDrawingSelection& selection);
    // The selection rectangle, only while it is being dragged.
    void paintBox(QPainter& painter, const ChartDrawingSelection& selection, const ChartTheme& theme) const;

private:
    static bool isArmed(Mode mode)
    {
        return mode == Mode::LevelArmed || mode == Mode::ZoneArmed || mode == Mode::BodyArmed;
    }

    Mode mode_ = Mode::None;
};

} // namespace veltrane
