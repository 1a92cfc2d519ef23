// The drawing surface of the playbook editor: a fixed-size widget in a scroll area that owns
// one playbook document, paints its group frames, connections and nodes, and turns mouse,
// wheel, key and context-menu input into edits of it. It knows nothing of saving or files.
#pragma once

#include "journal/PlaybookDoc.h"

#include <QColor>
#include <QHash>
#include <QPainterPath>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <cstdint>
#include <functional>

class QScrollArea;

namespace veltrane {

// The twelve node accents; an index outside 0..11 reads the nearest end.
QColor accentPalette(int32_t index);

// "GROUP", "DECISION", ... for a node kind. The replay area owns the wording; the shell
// hands it down.
using PlaybookKindLabeler = std::function<QString(int32_t kind)>;

class PlaybookCanvas : public QWidget {
    Q_OBJECT
public:
    static constexpr double kAreaWidth = 4200.0;
    static constexpr double kAreaHeight = 3000.0;
    static constexpr double kMinZoom = 0.3;
    static constexpr double kMaxZoom = 2.5;

    explicit PlaybookCanvas(QWidget* parent = nullptr);

    void setDocument(const PlaybookDoc& doc);
    // The window edits node fields and the edge list in place, then repaints.
    PlaybookDoc& document() { return doc_; }
    const PlaybookDoc& document() const { return doc_; }
    void setSnapshotId(int64_t id);
    int64_t snapshotId() const { return snapshotId_; }
    void setScrollArea(QScrollArea* area) { scrollArea_ = area; }
    void setZoom(double zoom);
    double zoom() const { return zoom_; }
    void setKindLabeler(PlaybookKindLabeler labeler) { kindLabeler_ = std::move(labeler); }
    QString kindLabel(int32_t kind) const { return kindLabeler_ ? kindLabeler_(kind) : QString(); }

    int32_t selectedNodeId() const { return selectedNode_; }
    int selectedEdgeIndex() const { return selectedEdge_; }
    void selectNode(int32_t id);
    void selectEdge(int index);
    void deleteSelected();
    void addNodeAt(PlaybookNodeKind kind, QPointF at);

    QRectF nodeRect(const PlaybookNode& node) const;
    QRectF groupFrame(const PlaybookNode& group, int32_t excluded = 0) const;

    // Linked trades per node of the current snapshot, counted once per snapshot and again
    // after the journal's trades change.
    const QHash<int32_t, int>& tradeCounts();
    int tradeCountPassesForTests() const { return tradeCountPasses_; }

signals:
    void selectionChanged();
    void modelEdited();
    void nodeDoubleClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QPointF portOf(const PlaybookNode& node) const;
    QPainterPath edgePath(const PlaybookEdge& edge) const;
    int32_t portAt(QPointF p) const;
    int32_t nodeAt(QPointF p) const;
    int edgeAt(QPointF p) const;
    int32_t groupHandleAt(QPointF p) const;
    int32_t groupAt(QPointF p, int32_t excluded) const;
    void applyFixedSize();
    void dragNodeTo(QPointF p);
    void disconnectAll(int32_t id);
    void removeFromGroup(int32_t id);
    void dropTradeCounts() { tradeCountsValid_ = false; }

    void paintGrid(QPainter& painter, const QRectF& visible) const;
    void paintGroups(QPainter& painter) const;
    void paintEdges(QPainter& painter) const;
    void paintNode(QPainter& painter, const PlaybookNode& node, int trades) const;

    PlaybookDoc doc_;
    QScrollArea* scrollArea_ = nullptr;
    PlaybookKindLabeler kindLabeler_;
    int64_t snapshotId_ = -1;
    double zoom_ = 1.0;
    int32_t selectedNode_ = 0;
    int selectedEdge_ = -1;
    int32_t hoveredNode_ = 0;
    bool panning_ = false;
    bool spaceHeld_ = false;
    QPoint panStart_;
    QPoint panStartBars_;
    int32_t draggedNode_ = 0;
    bool moved_ = false;
    QPointF grabOffset_;
    int32_t connectionSource_ = 0;
    QPointF connectionEnd_;

    QHash<int32_t, int> tradeCounts_;
    bool tradeCountsValid_ = false;
    int tradeCountPasses_ = 0;
};

} // namespace veltrane
