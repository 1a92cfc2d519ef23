/*
 * Turns a saved dock-state blob into a small sketch of its layout. The blob is inflated to XML,
 * parsed into a tree of splitters and areas, flattened into tiles measured as fractions of the
 * whole, and painted into a pixmap. renderTemplateWireframe runs that chain behind a pixmap cache
 * kept in a function-local static, which has no lock, so renders belong on the GUI thread, as
 * QPixmap does. Loading and storing the blobs in the settings is separate from drawing and does
 * not touch the cache.
 */
#include "shell/TemplateWireframe.h"

#include "shell/DockStateRepair.h"
#include "ui/UiPalette.h"
#include "services/SettingsBehind.h"

#include <QCryptographicHash>
#include <QHash>
#include <QPainter>
#include <QPen>
#include <QSettings>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <optional>

namespace veltrane {

namespace {

constexpr int kWireframeCacheLimit = 256;
constexpr int kWireframeMaxTabMarks = 4;
// Nested splitters deeper than this are no dock layout the library writes.
constexpr int kWireframeMaxDepth = 64;

struct WireframeNode {
    bool isArea = false;
    bool horizontal = true;
    int openDocks = 0;
    QList<double> sizes;
    QList<WireframeNode> children;
};

class WireframeReader {
public:
    explicit WireframeReader(const QByteArray& xml) : xml_(xml) {}

    // Descends into the first container that is not floating and returns its first splitter or
    // area; a container holding neither is left behind and the next one is tried. No value means a
    // foreign root element, no such layout, or a parse error inside the subtree.
    std::optional<WireframeNode> read()
    {
        if (!xml_.readNextStartElement() || xml_.name() != QLatin1String("QtAdvancedDockingSystem"))
            return std::nullopt;
        // Blobs with Version "0" are read the other way round, so "|" there means children stacked
        // from top to bottom.
        invert_ = xml_.attributes().value(QLatin1String("Version")) == QLatin1String("0");
        while (xml_.readNextStartElement()) {
            const bool docked = xml_.name() == QLatin1String("Container")
                && xml_.attributes().value(QLatin1String("Floating")) != QLatin1String("1");
            if (!docked) {
                xml_.skipCurrentElement();
                continue;
            }
            while (xml_.readNextStartElement()) {
                if (xml_.name() == QLatin1String("Splitter"))
                    return readSplitter(0);
                if (xml_.name() == QLatin1String("Area"))
                    return readArea();
                xml_.skipCurrentElement();
            }
        }
        return std::nullopt;
    }

private:
    // Starts on the Splitter start tag and consumes up to its end tag. One unreadable child
    // discards the whole tree, since a splitter short of a child would be drawn with wrong
    // proportions.
    std::optional<WireframeNode> readSplitter(int depth)
    {
        // The root splitter has depth 0, so 65 nested levels pass and the next is refused; this
        // bounds the recursion on a malformed blob.
        if (depth > kWireframeMaxDepth)
            return std::nullopt;
        WireframeNode node;
        node.horizontal = (xml_.attributes().value(QLatin1String("Orientation")) == QLatin1String("|")) != invert_;
        while (xml_.readNextStartElement()) {
            if (xml_.name() == QLatin1String("Splitter")) {
                std::optional<WireframeNode> child = readSplitter(depth + 1);
                if (!child)
                    return std::nullopt;
                node.children.append(std::move(*child));
            } else if (xml_.name() == QLatin1String("Area")) {
                std::optional<WireframeNode> child = readArea();
                if (!child)
                    return std::nullopt;
                node.children.append(std::move(*child));
            } else if (xml_.name() == QLatin1String("Sizes")) {
                const QString text = xml_.readElementText();
                for (const QString& piece : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                    bool ok = false;
                    const double size = piece.toDouble(&ok);
                    // An unreadable number still takes a slot as 0, so the later sizes keep
                    // matching their children: "300 x 100" becomes 300, 0, 100.
                    node.sizes.append(ok && std::isfinite(size) ? size : 0.0);
                }
            } else {
                xml_.skipCurrentElement();
            }
        }
        // readNextStartElement returns false both at the end tag and on a parse error; hasError
        // tells a truncated blob from a complete splitter.
        if (xml_.hasError())
            return std::nullopt;
        return node;
    }

    std::optional<WireframeNode> readArea()
    {
        WireframeNode node;
        node.isArea = true;
        while (xml_.readNextStartElement()) {
            // A dock without a Closed attribute counts as open. An area whose docks are all closed
            // ends with 0 and yields no tile.
            if (xml_.name() == QLatin1String("Widget")
                && xml_.attributes().value(QLatin1String("Closed")) != QLatin1String("1"))
                ++node.openDocks;
            xml_.skipCurrentElement();
        }
        if (xml_.hasError())
            return std::nullopt;
        return node;
    }

    QXmlStreamReader xml_;
    bool invert_ = false;
};

// Splits the rectangle among a splitter's children along its orientation and appends a tile for
// each area with open docks. Sizes "300 100" under a horizontal root give shares of 0.75 and 0.25,
// the second child starting at x = 0.75.
void layOutWireframe(const WireframeNode& node, double x, double y, double w, double h, QList<WireframeTile>& tiles)
{
    if (node.isArea) {
        if (node.openDocks > 0 && w > 0 && h > 0)
            tiles.append({x, y, w, h, node.openDocks});
        return;
    }
    const qsizetype n = node.children.size();
    if (n == 0)
        return;
    double sum = 0;
    for (double size : node.sizes)
        sum += std::max(size, 0.0);
    // Equal shares stand in when the sizes do not match the children in number or add up to
    // nothing, which also avoids dividing by zero.
    const bool weighted = node.sizes.size() == n && sum > 0;
    double before = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const double share = weighted ? std::max(node.sizes.at(i), 0.0) / sum : 1.0 / double(n);
        if (node.horizontal)
            layOutWireframe(node.children.at(i), x + w * before, y, w * share, h, tiles);
        else
            layOutWireframe(node.children.at(i), x, y + h * before, w, h * share, tiles);
        before += share;
    }
}

int roundAway(double value)
{
    return int(std::lround(value));
}

// Both edges are rounded from their fractions instead of rounding a width, so neighbours meet
// without gap or overlap: with innerW 64, two halves cover columns 1 to 32 and 33 to 64. The + 1
// leaves room for the outer frame.
void drawWireframeTile(QPainter& painter, const WireframeTile& tile, double innerW, double innerH, bool tabMarks)
{
    const int left = roundAway(innerW * tile.x + 1);
    const int right = roundAway((tile.x + tile.width) * innerW + 1);
    const int top = roundAway(innerH * tile.y + 1);
    const int bottom = roundAway((tile.y + tile.height) * innerH + 1);
    if (right - left < 2 || bottom - top < 2)
        return;
    painter.drawRect(QRectF(left + 0.5, top + 0.5, right - left - 1, bottom - top - 1));
    if (!tabMarks || tile.openDocks < 2 || right - left < 14 || bottom - top < 10)
        return;
    // One short dash per open dock, four units apart. A tile from 1 to 15 gets dashes at 4 and 8;
    // a third at 12 would end at 14, past the margin at 13.
    for (int i = 0; i < std::min(tile.openDocks, kWireframeMaxTabMarks); ++i) {
        const int x1 = left + 3 + 4 * i;
        if (x1 + 2 > right - 2)
            break;
        painter.drawLine(QPointF(x1, top + 3.5), QPointF(x1 + 2, top + 3.5));
    }
}

QPen wireframePen(const QColor& color)
{
    QPen pen(color, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    return pen;
}

// An invalid wireframe or a tiny size yields just background and frame. The rest relies on valid
// meaning at least one tile, because the largest is taken by index.
QPixmap paintTemplateWireframe(const TemplateWireframe& wireframe, const QSize& size, qreal ratio)
{
    const int w = size.width();
    const int h = size.height();
    QPixmap pixmap(roundAway(w * ratio), roundAway(h * ratio));
    pixmap.setDevicePixelRatio(ratio);
    // An empty size gives a null pixmap, which QPainter cannot paint on.
    if (pixmap.isNull())
        return pixmap;
    const bool light = isLightTheme();
    const QColor background = light ? QColor(0xff, 0xff, 0xff) : QColor(0x05, 0x05, 0x08);
    const QColor frame = light ? QColor(0xe8, 0xe2, 0xda) : QColor(0x1a, 0x1a, 0x1e);
    const QColor dimmed = light ? QColor(0x9a, 0x34, 0x12) : QColor(0xc7, 0x53, 0x29);
    const QColor accent = light ? QColor(0xc2, 0x41, 0x0c) : QColor(0xff, 0x6b, 0x35);
    pixmap.fill(background);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(wireframePen(frame));
    painter.drawRect(QRectF(0.5, 0.5, w - 1, h - 1));
    if (!wireframe.valid || w < 8 || h < 6)
        return pixmap;
    const double innerW = w - 2;
    const double innerH = h - 2;
    const bool tabMarks = h >= 24;
    qsizetype largest = 0;
    for (qsizetype i = 1; i < wireframe.tiles.size(); ++i) {
        const WireframeTile& tile = wireframe.tiles.at(i);
        const WireframeTile& best = wireframe.tiles.at(largest);
        // Strictly greater, so of several equal tiles the earliest in layout order gets the
        // accent.
        if (tile.width * tile.height > best.width * best.height)
            largest = i;
    }
    painter.setPen(wireframePen(dimmed));
    for (qsizetype i = 0; i < wireframe.tiles.size(); ++i) {
        if (i != largest)
            drawWireframeTile(painter, wireframe.tiles.at(i), innerW, innerH, tabMarks);
    }
    painter.setPen(wireframePen(accent));
    drawWireframeTile(painter, wireframe.tiles.at(largest), innerW, innerH, tabMarks);
    return pixmap;
}

QHash<QString, QPixmap>& wireframeCache()
{
    static QHash<QString, QPixmap> cache;
    return cache;
}

} // namespace

TemplateWireframe readTemplateWireframe(const QByteArray& state)
{
    TemplateWireframe wireframe;
    const QByteArray xml = inflateDockState(state);
    if (xml.isEmpty())
        return wireframe;
    WireframeReader reader(xml);
    const std::optional<WireframeNode> root = reader.read();
    if (!root)
        return wireframe;
    layOutWireframe(*root, 0, 0, 1, 1, wireframe.tiles);
    wireframe.valid = !wireframe.tiles.isEmpty();
    return wireframe;
}

QString templateWireframeCacheKey(const QByteArray& state, const QSize& size, qreal devicePixelRatio)
{
    const QString digest = state.isEmpty()
        ? QStringLiteral("empty")
        : QString::fromLatin1(QCryptographicHash::hash(state, QCryptographicHash::Md5).toHex());
    return digest
        + QStringLiteral("|%1x%2@%3").arg(QString::number(size.width()), QString::number(size.height()),
                                          QString::number(devicePixelRatio, 'g'));
}

int templateWireframeCacheSize()
{
    return int(wireframeCache().size());
}

QPixmap renderTemplateWireframe(const QByteArray& state, const QSize& size, qreal devicePixelRatio)
{
    // Zero, negative, NaN and infinite ratios become 1 before the key is built, so they share one
    // entry.
    const qreal ratio = devicePixelRatio > 0 && std::isfinite(devicePixelRatio) ? devicePixelRatio : 1.0;
    const QString key = templateWireframeCacheKey(state, size, ratio);
    QHash<QString, QPixmap>& cache = wireframeCache();
    // The colours follow the look: a switch redraws every sketch.
    static bool cachedLight = isLightTheme();
    if (cachedLight != isLightTheme()) {
        cache.clear();
        cachedLight = isLightTheme();
    }
    if (const auto found = cache.constFind(key); found != cache.constEnd())
        return *found;
    // A full cache is emptied as a whole; sketches needed again are simply redrawn.
    if (cache.size() >= kWireframeCacheLimit)
        cache.clear();
    const QPixmap pixmap = paintTemplateWireframe(readTemplateWireframe(state), size, ratio);
    cache.insert(key, pixmap);
    return pixmap;
}

QByteArray loadTemplateWireframe(const QString& id)
{
    if (id.isEmpty())
        return {};
    return settingValue(QLatin1String(kPresetWireframesGroup) + id).toByteArray();
}

void storeTemplateWireframe(const QString& id, const QByteArray& state)
{
    if (id.isEmpty() || state.isEmpty())
        return;
    writeSettingBehind(QLatin1String(kPresetWireframesGroup) + id, repairDockState(state));
}

} // namespace veltrane
