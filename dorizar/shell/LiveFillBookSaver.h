// The live fill book on its way to disk: each save is turned into its document and written
// whole (save file, sync) on a writer thread, never on the GUI thread. What waits for a save
// runs on the GUI thread once that save, or a newer one of the same file, has landed or failed.
#pragma once

#include "services/StateFileWriter.h"
#include "shell/PositionBook.h"

#include <QHash>
#include <QMutex>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

class QObject;

namespace veltrane {

class LiveFillBookSaver {
public:
    // The failure's reason, empty when the save landed.
    using Done = std::function<void(const QString& failure)>;

    // Outcomes come back on the thread of `context`.
    explicit LiveFillBookSaver(QObject* context);

    // Takes copies (cheap: both share their data until changed) of the book and its keys.
    void save(const QString& path, const LiveFillBook& book, const LiveFillKeys& keys, Done done);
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

    // The newest book handed over per file; the writer thread writes it whatever document
    // it was handed, so a file only ever moves on to a newer book.
    struct Latest {
        QMutex mutex;
        QHash<QString, std::pair<LiveFillBook, LiveFillKeys>> byPath;
    };
    std::shared_ptr<Latest> latest_ = std::make_shared<Latest>();
    StateFileWriter writer_;
    std::deque<Waiting> waiting_;
};

} // namespace veltrane
