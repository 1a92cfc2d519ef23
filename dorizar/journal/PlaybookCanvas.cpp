#include "journal/PlaybookCanvas.h"

#include "journal/JournalChipPalette.h"
#include "journal/TradeStore.h"
#include "ui/PaintedText.h"
#include "ui/Prompt.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr double kNodeHeight = 30.0;
constexpr double kNodeTextPadding = 28.0;
constexpr double kNodeMinWidth = 96.0;
constexpr double kNodeMaxWidth = 260.0;
constexpr double kEmptyGroupWidth = 260.0;
constexpr double kEmptyGroupHeight = 170.0;
constexpr double kGroupSide = 22.0;

// A seeded node keeps the English it was made with in the document; it is shown in the
// language on screen, while a name the trader gave stays as typed.
QString nodeShownLabel(const PlaybookNode& node)
{
    return translateOrKeep(node.label);
}
constexpr double kGroupTop = 34.0;
constexpr double kGroupBottom = 20.0;
constexpr double kPortHitRadius = 8.0;
constexpr double kEdgeHitRadius = 6.0;
constexpr int kEdgeSamples = 32;
constexpr double kGridStep = 28.0;
constexpr double kGridMinZoom = 0.42;
constexpr double kWheelStep = 1.12;
constexpr double kVisibleMargin = 8.0;
// The largest top-left a dragged node may take.
constexpr double kNodeMaxX = 4140.0;
constexpr double kNodeMaxY = 2960.0;
// A new node of default size centred on the click, kept inside the area.
constexpr double kNewNodeHalfWidth = 48.0;
constexpr double kNewNodeHalfHeight = 15.0;
constexpr double kNewNodeMaxX = 4080.0;
constexpr double kNewNodeMaxY = 2940.0;
constexpr int kLabelPointSize = 8;
constexpr int kGroupTitlePointSize = 9;
constexpr int kBadgePointSize = 7;

constexpr char kDeleteNodeTitle[] = "Delete Node";
constexpr char kDeleteNodeText[] = "Delete “%1” and its %2 connection?";
constexpr char kDeleteNodeTextMany[] = "Delete “%1” and its %2 connections?";
constexpr char kDeleteButton[] = "DELETE";

// Dark-theme colours that have no palette role.
const QColor kDarkGridDot(32, 32, 39);
const QColor kDarkGroupFill(15, 15, 20);
const QColor kDarkHoverFill(25, 25, 32);
const QColor kDarkBadgeFill(32, 32, 39);

struct CanvasColours {
    QColor background;
    QColor surface;
    QColor raised;
    QColor accent;
    QColor deepAccent;
    QColor text;
    QColor secondary;
    QColor dim;
    QColor border;
    bool light;
};

CanvasColours canvasColours()
{
    const UiPalette& p = uiPalette();
    return {p.panelBackground, p.raisedBackground, p.hairline, p.accent, p.accentPressed, p.textPrimary,
            p.textMuted,       p.textDim,          p.border,   isLightTheme()};
}

QFont sizedFont(const QFont& base, int points, int weight = -1)
{
    QFont font = base;
    font.setPointSize(points);
    if (weight > 0)
        font.setWeight(QFont::Weight(weight));
    return font;
}

QPen canvasPen(const QColor& colour, double width, Qt::PenStyle style = Qt::SolidLine)
{
    return QPen(colour, width, style, Qt::SquareCap, Qt::RoundJoin);
}

QColor withAlpha(QColor colour, int alpha)
{
    colour.setAlpha(alpha);
    return colour;
}

bool fuzzyEqualZoom(double a, double b)
{
    return std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b));
}

} // namespace

QColor accentPalette(int32_t index)
{
    return journalChipRgbColor(std::clamp(index, 0, kJournalChipCount - 1));
}

PlaybookCanvas::PlaybookCanvas(QWidget* parent)
    : QWidget(parent)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    applyFixedSize();
    const TradeStore* store = &TradeStore::instance();
    const auto tradesChanged = [this] {
        dropTradeCounts();
        update();
    };
    connect(store, &TradeStore::tradeOpened, this, tradesChanged);
    connect(store, &TradeStore::tradeUpdated, this, tradesChanged);
    connect(store, &TradeStore::tradeIdChanged, this, tradesChanged);
    connect(store, &TradeStore::tradeClosed, this, tradesChanged);
    connect(store, &TradeStore::storeReset, this, tradesChanged);
}

void PlaybookCanvas::setDocument(const PlaybookDoc& doc)
{
    doc_ = doc;
    selectedNode_ = 0;
    selectedEdge_ = -1;
    hoveredNode_ = 0;
    draggedNode_ = 0;
    connectionSource_ = 0;
    emit selectionChanged();
    update();
}

void PlaybookCanvas::setSnapshotId(int64_t id)
{
    if (id == snapshotId_)
        return;
    snapshotId_ = id;
    dropTradeCounts();
    update();
}

void PlaybookCanvas::setZoom(double zoom)
{
    zoom_ = std::max(std::min(zoom, kMaxZoom), kMinZoom);
    applyFixedSize();
    update();
}

void PlaybookCanvas::applyFixedSize()
{
    setFixedSize(int(kAreaWidth * zoom_), int(kAreaHeight * zoom_));
}

void PlaybookCanvas::selectNode(int32_t id)
{
    if (id == selectedNode_ && selectedEdge_ < 0)
        return;
    selectedNode_ = id;
    selectedEdge_ = -1;
    emit selectionChanged();
    update();
}

void PlaybookCanvas::selectEdge(int index)
{
    if (index == selectedEdge_ && selectedNode_ == 0)
        return;
    selectedEdge_ = index;
    selectedNode_ = 0;
    emit selectionChanged();
    update();
}

// -- geometry --

QRectF PlaybookCanvas::nodeRect(const PlaybookNode& node) const
{
    const QFontMetricsF metrics(sizedFont(font(), kLabelPointSize));
    const double width = std::max(
        std::min(metrics.horizontalAdvance(nodeShownLabel(node)) + kNodeTextPadding, kNodeMaxWidth), kNodeMinWidth);
    return QRectF(node.x, node.y, width, kNodeHeight);
}

QRectF PlaybookCanvas::groupFrame(const PlaybookNode& group, int32_t excluded) const
{
    QRectF members;
    for (const PlaybookNode& node : doc_.nodes) {
        if (node.group != group.id || node.id == excluded || node.isGroup())
            continue;
        members = members.isNull() ? nodeRect(node) : members.united(nodeRect(node));
    }
    if (members.isNull())
        return QRectF(group.x, group.y, kEmptyGroupWidth, kEmptyGroupHeight);
    return QRectF(members.left() - kGroupSide, members.top() - kGroupTop, members.width() + 2 * kGroupSide,
                  members.height() + kGroupTop + kGroupBottom);
}

QPointF PlaybookCanvas::portOf(const PlaybookNode& node) const
{
    const QRectF rect = nodeRect(node);
    return QPointF(rect.center().x(), rect.bottom());
}

QPainterPath PlaybookCanvas::edgePath(const PlaybookEdge& edge) const
{
    const PlaybookNode* from = doc_.findNode(edge.from);
    const PlaybookNode* to = doc_.findNode(edge.to);
    QPainterPath path;
    if (!from || !to)
        return path;
    const QRectF source = nodeRect(*from);
    const QRectF target = nodeRect(*to);
    const QPointF start(source.center().x(), source.bottom() + 3.2);
    const QPointF end(target.center().x(), target.top() - 1.0);
    const double handle = std::max(std::min(std::abs(end.y() - start.y()) * 0.55, 130.0), 26.0);
    path.moveTo(start);
    path.cubicTo(QPointF(start.x(), start.y() + handle), QPointF(end.x(), end.y() - handle), end);
    return path;
}

// -- hit tests --

int32_t PlaybookCanvas::portAt(QPointF p) const
{
    for (qsizetype i = doc_.nodes.size() - 1; i >= 0; --i) {
        const PlaybookNode& node = doc_.nodes[i];
        if (!node.isGroup() && QLineF(portOf(node), p).length() <= kPortHitRadius)
            return node.id;
    }
    return 0;
}

int32_t PlaybookCanvas::nodeAt(QPointF p) const
{
    for (qsizetype i = doc_.nodes.size() - 1; i >= 0; --i) {
        const PlaybookNode& node = doc_.nodes[i];
        if (!node.isGroup() && nodeRect(node).adjusted(-2, -2, 2, 2).contains(p))
            return node.id;
    }
    return 0;
}

int PlaybookCanvas::edgeAt(QPointF p) const
{
    for (qsizetype i = doc_.edges.size() - 1; i >= 0; --i) {
        const QPainterPath path = edgePath(doc_.edges[i]);
        if (path.isEmpty())
            continue;
        for (int j = 0; j <= kEdgeSamples; ++j)
            if (QLineF(path.pointAtPercent(double(j) / kEdgeSamples), p).length() <= kEdgeHitRadius)
                return int(i);
    }
    return -1;
}

int32_t PlaybookCanvas::groupHandleAt(QPointF p) const
{
    for (qsizetype i = doc_.nodes.size() - 1; i >= 0; --i) {
        const PlaybookNode& node = doc_.nodes[i];
        if (!node.isGroup())
            continue;
        const QRectF frame = groupFrame(node);
        const QRectF title(frame.x(), frame.y() - 22, frame.width(), 24);
        const bool onBorder = frame.adjusted(-5, -5, 5, 5).contains(p) && !frame.adjusted(7, 7, -7, -7).contains(p);
        if (title.contains(p) || onBorder)
            return node.id;
    }
    return 0;
}

int32_t PlaybookCanvas::groupAt(QPointF p, int32_t excluded) const
{
    int32_t best = 0;
    double bestArea = 0.0;
    for (const PlaybookNode& node : doc_.nodes) {
        if (!node.isGroup())
            continue;
        const QRectF frame = groupFrame(node, excluded);
        if (!frame.contains(p))
            continue;
        const double area = frame.width() * frame.height();
        if (best == 0 || area < bestArea) {
            best = node.id;
            bestArea = area;
        }
    }
    return best;
}

// -- trade badges --

const QHash<int32_t, int>& PlaybookCanvas::tradeCounts()
{
    if (tradeCountsValid_)
        return tradeCounts_;
    tradeCountsValid_ = true;
    tradeCounts_.clear();
    if (snapshotId_ < 0)
        return tradeCounts_;
    ++tradeCountPasses_;
    const auto count = [this](const JournalTrade& trade) {
        if (trade.playbookSnapshotId == snapshotId_ && trade.playbookNodeId != 0)
            ++tradeCounts_[trade.playbookNodeId];
    };
    const TradeStore& store = TradeStore::instance();
    for (const TradeStore::OpenTrip& trip : store.openTrips())
        count(trip.trade);
    for (const JournalTrade& trade : store.closedTrades())
        count(trade);
    return tradeCounts_;
}

// -- painting --

void PlaybookCanvas::paintEvent(QPaintEvent* event)
{
    const CanvasColours colours = canvasColours();
    QPainter painter(this);
    painter.fillRect(event->rect(), colours.background);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.scale(zoom_, zoom_);
    const QRectF r(event->rect());
    const QRectF visible(r.x() / zoom_, r.y() / zoom_, r.width() / zoom_, r.height() / zoom_);

    if (zoom_ >= kGridMinZoom)
        paintGrid(painter, visible);
    const QHash<int32_t, int>& trades = tradeCounts();
    paintGroups(painter);
    paintEdges(painter);
    if (const PlaybookNode* source = connectionSource_ ? doc_.findNode(connectionSource_) : nullptr) {
        painter.setPen(canvasPen(colours.accent, 1.4, Qt::DashLine));
        painter.drawLine(portOf(*source), connectionEnd_);
    }
    for (const PlaybookNode& node : doc_.nodes) {
        if (node.isGroup())
            continue;
        const QRectF margin = nodeRect(node).adjusted(-kVisibleMargin, -kVisibleMargin, kVisibleMargin, kVisibleMargin);
        if (margin.intersects(visible))
            paintNode(painter, node, trades.value(node.id));
    }
}

void PlaybookCanvas::paintGrid(QPainter& painter, const QRectF& visible) const
{
    const CanvasColours colours = canvasColours();
    QList<QPointF> dots;
    const double left = std::floor(visible.x() / kGridStep) * kGridStep;
    const double top = std::floor(visible.y() / kGridStep) * kGridStep;
    dots.reserve(qsizetype((visible.width() / kGridStep + 2) * (visible.height() / kGridStep + 2)));
    for (double y = top; y <= visible.bottom(); y += kGridStep)
        for (double x = left; x <= visible.right(); x += kGridStep)
            dots.append(QPointF(x, y));
    QPen pen(colours.light ? colours.raised : kDarkGridDot, 1.7 / zoom_, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.drawPoints(dots.constData(), int(dots.size()));
}

void PlaybookCanvas::paintGroups(QPainter& painter) const
{
    const CanvasColours colours = canvasColours();
    const QFont title = sizedFont(font(), kGroupTitlePointSize, QFont::DemiBold);
    for (const PlaybookNode& group : doc_.nodes) {
        if (!group.isGroup())
            continue;
        const bool selected = group.id == selectedNode_;
        const QRectF frame = groupFrame(group);
        painter.setPen(selected ? canvasPen(colours.accent, 1.5) : canvasPen(colours.border, 1.2));
        painter.setBrush(colours.light ? colours.background : kDarkGroupFill);
        painter.drawRect(frame);
        painter.setPen(canvasPen(accentPalette(group.color), 2));
        painter.drawLine(QPointF(frame.x() + 1, frame.y() + 1), QPointF(frame.x() + 14, frame.y() + 1));
        painter.setFont(title);
        painter.setPen(selected ? colours.accent : colours.text);
        drawText(painter, QPointF(frame.x() + 2, frame.y() - 8), nodeShownLabel(group));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::NoBrush);
}

void PlaybookCanvas::paintEdges(QPainter& painter) const
{
    const CanvasColours colours = canvasColours();
    for (qsizetype i = 0; i < doc_.edges.size(); ++i) {
        const QPainterPath path = edgePath(doc_.edges[i]);
        if (path.isEmpty())
            continue;
        const bool selected = int(i) == selectedEdge_;
        painter.setPen(selected ? canvasPen(colours.accent, 1.8) : canvasPen(withAlpha(colours.dim, 140), 1.3));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
        painter.setPen(Qt::NoPen);
        painter.setBrush(selected ? colours.accent : withAlpha(colours.dim, 170));
        painter.drawEllipse(path.currentPosition(), 2.0, 2.0);
    }
    painter.setBrush(Qt::NoBrush);
}

void PlaybookCanvas::paintNode(QPainter& painter, const PlaybookNode& node, int trades) const
{
    const CanvasColours colours = canvasColours();
    const QRectF rect = nodeRect(node);
    const QColor accent = accentPalette(node.color);
    const bool hovered = node.id == hoveredNode_;
    const QColor fill = hovered && !colours.light ? kDarkHoverFill : colours.surface;
    const PlaybookNodeKind kind = PlaybookNodeKind(node.kind);

    if (kind == PlaybookNodeKind::Outcome) {
        painter.setPen(Qt::NoPen);
        painter.fillRect(rect, fill);
        painter.setBrush(withAlpha(accent, 26));
        painter.drawRoundedRect(rect, 4, 4);
        painter.setBrush(Qt::NoBrush);
    } else {
        painter.setBrush(fill);
    }
    QPen outline = kind == PlaybookNodeKind::Decision ? canvasPen(colours.text, 1.5)
                                                      : canvasPen(accent, kind == PlaybookNodeKind::Outcome ? 1.7 : 1.3);
    if (kind != PlaybookNodeKind::Decision)
        outline.setDashPattern({4, 3});
    painter.setPen(outline);
    painter.drawRect(rect);
    painter.setBrush(Qt::NoBrush);
    if (node.id == selectedNode_) {
        painter.setPen(canvasPen(withAlpha(colours.accent, 210), 1.1));
        painter.drawRect(rect.adjusted(-3.5, -3.5, 3.5, 3.5));
    }

    const QFont labelFont = sizedFont(font(), kLabelPointSize);
    painter.setFont(labelFont);
    painter.setPen(colours.text);
    const QRectF textRect(rect.x() + 8, rect.y(), rect.width() - 16, rect.height());
    drawText(painter, textRect, Qt::AlignCenter,
                     QFontMetricsF(labelFont).elidedText(nodeShownLabel(node), Qt::ElideRight, textRect.width()));

    painter.setPen(Qt::NoPen);
    if (!node.note.isEmpty()) {
        painter.setBrush(colours.deepAccent);
        painter.drawEllipse(QPointF(rect.right() - 7, rect.top() + 7), 1.9, 1.9);
    }
    if (trades > 0) {
        const QFont badgeFont = sizedFont(font(), kBadgePointSize, QFont::DemiBold);
        const QString count = QString::number(trades);
        const double width = std::max(QFontMetricsF(badgeFont).horizontalAdvance(count) + 8, 13.0);
        const QRectF badge(rect.right() - width - 3, rect.bottom() - 15, width, 12);
        painter.fillRect(badge, colours.light ? colours.raised : kDarkBadgeFill);
        painter.setFont(badgeFont);
        painter.setPen(colours.secondary);
        drawText(painter, badge, Qt::AlignCenter, count);
    }
    const bool lit = hovered || node.id == selectedNode_ || node.id == connectionSource_;
    painter.setPen(canvasPen(colours.background, 1));
    painter.setBrush(lit ? colours.accent : colours.border);
    painter.drawEllipse(portOf(node), 3.2, 3.2);
    painter.setBrush(Qt::NoBrush);
}

// -- input --

void PlaybookCanvas::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    const QPointF p = event->position() / zoom_;
    if (event->button() == Qt::MiddleButton || (event->button() == Qt::LeftButton && spaceHeld_)) {
        panning_ = true;
        panStart_ = event->globalPosition().toPoint();
        if (scrollArea_)
            panStartBars_ = QPoint(scrollArea_->horizontalScrollBar()->value(), scrollArea_->verticalScrollBar()->value());
        setCursor(Qt::ClosedHandCursor);
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    if (const int32_t port = portAt(p)) {
        connectionSource_ = port;
        connectionEnd_ = p;
        selectNode(port);
        update();
        return;
    }
    int32_t hit = nodeAt(p);
    if (!hit) {
        const int edge = edgeAt(p);
        if (edge >= 0) {
            selectEdge(edge);
            update();
            return;
        }
        hit = groupHandleAt(p);
    }
    if (!hit) {
        if (selectedNode_ != 0 || selectedEdge_ >= 0) {
            selectedNode_ = 0;
            selectedEdge_ = -1;
            emit selectionChanged();
            update();
        }
        return;
    }
    selectNode(hit);
    const PlaybookNode* node = doc_.findNode(hit);
    draggedNode_ = hit;
    moved_ = false;
    grabOffset_ = p - QPointF(node->x, node->y);
    update();
}

void PlaybookCanvas::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF p = event->position() / zoom_;
    if (panning_) {
        if (scrollArea_) {
            const QPoint now = event->globalPosition().toPoint();
            scrollArea_->horizontalScrollBar()->setValue(panStartBars_.x() + panStart_.x() - now.x());
            scrollArea_->verticalScrollBar()->setValue(panStartBars_.y() + panStart_.y() - now.y());
        }
        return;
    }
    if (connectionSource_) {
        connectionEnd_ = p;
        hoveredNode_ = nodeAt(p);
        update();
        return;
    }
    if (!draggedNode_) {
        const int32_t port = portAt(p);
        const int32_t hovered = port ? port : nodeAt(p);
        if (hovered != hoveredNode_) {
            hoveredNode_ = hovered;
            update();
        }
        setCursor(spaceHeld_ ? Qt::OpenHandCursor
                  : port     ? Qt::CrossCursor
                  : hovered  ? Qt::PointingHandCursor
                             : Qt::ArrowCursor);
        return;
    }
    dragNodeTo(p);
}

void PlaybookCanvas::dragNodeTo(QPointF p)
{
    PlaybookNode* dragged = doc_.findNode(draggedNode_);
    if (!dragged)
        return;
    double nx = std::max(std::min(p.x() - grabOffset_.x(), kNodeMaxX), 0.0);
    double ny = std::max(std::min(p.y() - grabOffset_.y(), kNodeMaxY), 0.0);
    double dx = nx - dragged->x;
    double dy = ny - dragged->y;
    if (dragged->isGroup()) {
        const QRectF frame = groupFrame(*dragged);
        dx = std::max(std::min(dx, kAreaWidth - frame.right()), -frame.x());
        dy = std::max(std::min(dy, kAreaHeight - frame.bottom()), -frame.y());
        nx = dragged->x + dx;
        ny = dragged->y + dy;
    }
    if (std::abs(dx) <= 1e-12 && std::abs(dy) <= 1e-12)
        return;
    moved_ = true;
    dragged->x = nx;
    dragged->y = ny;
    if (dragged->isGroup()) {
        const int32_t group = dragged->id;
        for (PlaybookNode& member : doc_.nodes) {
            if (member.group == group && member.id != group) {
                member.x += dx;
                member.y += dy;
            }
        }
    }
    update();
}

void PlaybookCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (panning_ && (event->button() == Qt::MiddleButton || event->button() == Qt::LeftButton)) {
        panning_ = false;
        setCursor(spaceHeld_ ? Qt::OpenHandCursor : Qt::ArrowCursor);
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const QPointF p = event->position() / zoom_;
    if (connectionSource_) {
        const int32_t target = nodeAt(p);
        if (target != 0 && target != connectionSource_ && doc_.connect(connectionSource_, target))
            emit modelEdited();
        connectionSource_ = 0;
        update();
        return;
    }
    if (!draggedNode_)
        return;
    PlaybookNode* dragged = doc_.findNode(draggedNode_);
    if (dragged && moved_) {
        if (!dragged->isGroup())
            dragged->group = groupAt(nodeRect(*dragged).center(), dragged->id);
        emit modelEdited();
    }
    draggedNode_ = 0;
    moved_ = false;
    update();
}

void PlaybookCanvas::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPointF p = event->position() / zoom_;
    int32_t hit = nodeAt(p);
    if (!hit)
        hit = groupHandleAt(p);
    if (!hit)
        return;
    selectNode(hit);
    emit nodeDoubleClicked();
}

void PlaybookCanvas::wheelEvent(QWheelEvent* event)
{
    event->accept();
    const double old = zoom_;
    const double factor = event->angleDelta().y() > 0 ? kWheelStep : 1.0 / kWheelStep;
    const double zoom = std::max(std::min(old * factor, kMaxZoom), kMinZoom);
    if (fuzzyEqualZoom(zoom, old))
        return;
    const QPointF cursor = event->position();
    const QPoint at = pos();
    zoom_ = zoom;
    applyFixedSize();
    if (scrollArea_) {
        scrollArea_->horizontalScrollBar()->setValue(int(zoom * cursor.x() / old - (at.x() + cursor.x())));
        scrollArea_->verticalScrollBar()->setValue(int(zoom * cursor.y() / old - (at.y() + cursor.y())));
    }
    update();
}

void PlaybookCanvas::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        spaceHeld_ = true;
        setCursor(Qt::OpenHandCursor);
        return;
    }
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        deleteSelected();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PlaybookCanvas::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        spaceHeld_ = false;
        if (!panning_)
            setCursor(Qt::ArrowCursor);
        return;
    }
    QWidget::keyReleaseEvent(event);
}

// -- edits --

void PlaybookCanvas::deleteSelected()
{
    if (selectedNode_ != 0) {
        const PlaybookNode* node = doc_.findNode(selectedNode_);
        if (!node)
            return;
        const int32_t id = node->id;
        const int connections = doc_.edgeCountOf(id);
        if (connections > 0) {
            const QString name = node->label.isEmpty() ? kindLabel(node->kind) : node->label;
            // A whole question per number, translated before the name and the count go in.
            const QString text = translateUtf8(connections == 1 ? kDeleteNodeText : kDeleteNodeTextMany)
                                     .arg(name, QString::number(connections));
            const QPointer<PlaybookCanvas> alive(this);
            const bool confirmed = prompt::confirm(this, translateUtf8(kDeleteNodeTitle), text,
                                                   QString::fromLatin1(kDeleteButton));
            if (!alive || !confirmed)
                return;
        }
        doc_.removeNode(id);
        selectedNode_ = 0;
    } else if (selectedEdge_ >= 0 && selectedEdge_ < doc_.edges.size()) {
        doc_.edges.removeAt(selectedEdge_);
        selectedEdge_ = -1;
    } else {
        return;
    }
    emit modelEdited();
    emit selectionChanged();
    update();
}

void PlaybookCanvas::addNodeAt(PlaybookNodeKind kind, QPointF at)
{
    struct NewNode {
        const char* label;
        int32_t color;
    };
    static constexpr NewNode kNewNodes[] = {
        {"New Group", 3}, {"New Decision", 3}, {"New Condition", 0}, {"New Outcome", 4}};
    const NewNode& made = kNewNodes[std::clamp(int(kind), 0, 3)];
    PlaybookNode node;
    node.kind = int32_t(kind);
    // The trader's own name from then on: a new node is named in the language shown.
    node.label = translate(QString::fromLatin1(made.label));
    node.color = made.color;
    node.x = std::max(std::min(at.x() - kNewNodeHalfWidth, kNewNodeMaxX), 0.0);
    node.y = std::max(std::min(at.y() - kNewNodeHalfHeight, kNewNodeMaxY), 0.0);
    node.group = kind == PlaybookNodeKind::Group ? 0 : groupAt(at, 0);
    const int32_t id = doc_.addNode(node);
    if (id == 0)
        return;
    emit modelEdited();
    selectNode(id);
    update();
}

void PlaybookCanvas::disconnectAll(int32_t id)
{
    doc_.disconnectAll(id);
    emit modelEdited();
    update();
}

void PlaybookCanvas::removeFromGroup(int32_t id)
{
    if (PlaybookNode* node = doc_.findNode(id))
        node->group = 0;
    emit modelEdited();
    update();
}

void PlaybookCanvas::contextMenuEvent(QContextMenuEvent* event)
{
    const QPointF p = QPointF(event->pos()) / zoom_;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    int32_t hit = nodeAt(p);
    if (!hit) {
        const int edge = edgeAt(p);
        if (edge >= 0) {
            selectEdge(edge);
            menu->addAction(QStringLiteral("Delete Connection"), this, &PlaybookCanvas::deleteSelected);
            menu->popup(event->globalPos());
            return;
        }
        hit = groupHandleAt(p);
    }
    if (!hit) {
        const auto addAt = [this, menu, p](const char* text, PlaybookNodeKind kind) {
            menu->addAction(QString::fromLatin1(text), this, [this, kind, p] { addNodeAt(kind, p); });
        };
        addAt("Add Decision", PlaybookNodeKind::Decision);
        addAt("Add Condition", PlaybookNodeKind::Condition);
        addAt("Add Outcome", PlaybookNodeKind::Outcome);
        menu->addSeparator();
        addAt("Add Group", PlaybookNodeKind::Group);
        menu->popup(event->globalPos());
        return;
    }
    selectNode(hit);
    const PlaybookNode* node = doc_.findNode(hit);
    if (node->isGroup()) {
        menu->addAction(translate(QStringLiteral("Delete Group (keep members)")), this, &PlaybookCanvas::deleteSelected);
    } else {
        menu->addAction(translate(QStringLiteral("Delete Node")), this, &PlaybookCanvas::deleteSelected);
        menu->addAction(QStringLiteral("Disconnect All"), this, [this, hit] { disconnectAll(hit); });
        if (node->group != 0)
            menu->addAction(QStringLiteral("Remove From Group"), this, [this, hit] { removeFromGroup(hit); });
    }
    menu->popup(event->globalPos());
}

} // namespace veltrane
