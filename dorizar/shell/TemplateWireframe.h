#pragma once

// Wireframe sketches of a dock layout, drawn from a dock-state blob: the tiles of the
// templates dialog and the layout icons of the menus. The blobs are kept in the settings
// under "presetWireframes/" + id.

#include <QByteArray>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace veltrane {

inline constexpr char kPresetWireframesGroup[] = "presetWireframes/";

struct WireframeTile {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    int openDocks = 0;
};

// The docked layout of the first non-floating container: one tile per area with an open
// dock, in layout order, as fractions of the whole.
struct TemplateWireframe {
    QList<WireframeTile> tiles;
    bool valid = false;
};

// Plain or compressed blob; anything unreadable gives no tiles.
TemplateWireframe readTemplateWireframe(const QByteArray& state);

// A pixmap of the logical size: the frame, the tiles outlined, the largest in the accent
// colour. Pixmaps are cached per blob, size and ratio.
QPixmap renderTemplateWireframe(const QByteArray& state, const QSize& size, qreal devicePixelRatio);
// The cache key a render is kept under.
QString templateWireframeCacheKey(const QByteArray& state, const QSize& size, qreal devicePixelRatio);
int templateWireframeCacheSize();

// Empty when the id is empty or nothing is stored.
QByteArray loadTemplateWireframe(const QString& id);
// Nothing for an empty id or blob, so a failed capture never erases a stored sketch.
void storeTemplateWireframe(const QString& id, const QByteArray& state);

} // namespace veltrane
