// The live fill book on its way to disk: each save is written whole (save file, sync) on a
// writer thread, never on the GUI thread. What waits for a save runs on the GUI thread once
// that save, or a newer one of the same file, has landed or failed.
#pragma once

#include "services/StateFileWriter.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>

class QObject;

namespace veltrane {

class LiveFillBookSaver {
public:
    // The failure's reason, empty when the save landed.
    using Done = std::function<void(const QString& failure)>;

    // Outcomes come back on the thread of `context`.
    explicit LiveFillBookSaver(QObject* context);

    void save(const QString& path, const QByteArray& document, Done done);
    // Writes what waits now and runs what waits for it: a read of the file after this sees
    // the newest book.
    void flush();
    // Saves whose outcome has not come back yet.
    int pendingSaves() const { return int(waiting_.size()); }

private:
    struct Waiting {
        uint64_t serial = 0;
        QString path;
        Done done;
    };
    void onWritten(const StateFileWriter::Outcome& outcome);

    StateFileWriter writer_;
    std::deque<Waiting> waiting_;
};

} // namespace veltrane
