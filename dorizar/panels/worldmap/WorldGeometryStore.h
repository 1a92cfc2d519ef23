// The outlines every world map draws, read from the embedded files once per process on
// the pool and shared by every map; a map built before they land waits for them.
#pragma once

#include "panels/worldmap/FlatMapScene.h"
#include "panels/worldmap/WorldGeometry.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace veltrane {

// Immutable once read, so every map of the process holds the same one.
struct WorldGeometrySet {
    SharedCountries fine;
    SharedCountries coarse;
    QHash<QString, GeoPoint> centroids;
    // The static line layers' lines by resource path.
    QHash<QString, std::vector<GeoRing>> lines;
    std::shared_ptr<const FlatMapGeometry> flat;
};

// Reads the embedded country and line files, about 2 MB of JSON: far too slow for the GUI
// thread.
std::shared_ptr<const WorldGeometrySet> readWorldGeometrySet();

class WorldGeometryStore : public QObject {
public:
    using Reader = std::function<std::shared_ptr<const WorldGeometrySet>()>;
    using Ready = std::function<void(const std::shared_ptr<const WorldGeometrySet>&)>;

    explicit WorldGeometryStore(Reader reader = readWorldGeometrySet, QObject* parent = nullptr);

    // The process's store.
    static WorldGeometryStore& shared();

    // Null until the read has landed.
    const std::shared_ptr<const WorldGeometrySet>& geometry() const { return geometry_; }
    // Runs `ready` with the geometry while `receiver` lives: at once when it has landed,
    // else from the queued call that brings it; the first call starts the read.
    void whenReady(QObject* receiver, Ready ready);
    int readsStarted() const { return readsStarted_; }

private:
    void onRead(std::shared_ptr<const WorldGeometrySet> set);

    Reader reader_;
    std::shared_ptr<const WorldGeometrySet> geometry_;
    std::vector<std::pair<QPointer<QObject>, Ready>> waiting_;
    int readsStarted_ = 0;
};

} // namespace veltrane
