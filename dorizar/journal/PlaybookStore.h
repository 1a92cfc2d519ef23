// The saved playbook snapshots, each the JSON text of a document, in the journal database's
// `playbook` table. The store keeps the text as given and never parses it. Failures come
// back as -1, false or empty lists, with a "Playbook store: " warning where a write failed.
// GUI thread. Writes are made by the trade store's writer, never over the journal's GUI
// connection, which only reads.
#pragma once

#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <cstdint>
#include <functional>

namespace veltrane {

struct PlaybookSnapshot {
    int64_t id = -1;
    QString name;
    int64_t updatedMs = 0;
};

// The journal's connection, for reads; invalid when the journal cannot be opened. The
// table is made by the writer, once, without waiting for it: a read before it is there
// finds nothing, and a save makes it first.
QSqlDatabase createPlaybookSchema();
// Most recently updated first, then the highest id. Waits a frame at most for another
// connection's lock, and reads nothing when it stays held.
QList<PlaybookSnapshot> listPlaybookSnapshots();
// Fills the outputs that are not null when the row exists; untouched otherwise (or when the
// file stayed held for a frame).
bool loadPlaybookSnapshot(int64_t id, QString* name, QString* json);

// The same reads waiting a frame at most for another connection's lock and tried again on
// later turns while they meet one: `done` gets them, and whether they were read, while
// `receiver` lives (at once when nothing held the file).
void readPlaybookSnapshots(QObject* receiver, std::function<void(const QList<PlaybookSnapshot>&, bool)> done);
void readPlaybookSnapshot(int64_t id, QObject* receiver,
                          std::function<void(bool found, const QString& name, const QString& json)> done);

// Updates the row `id` (above 0) or, when it is gone or `id` is 0 or less, inserts one, on
// the writer after what was posted before. Once it is on disk `done` gets the id written,
// -1 on failure, while `receiver` lives (always without one).
void savePlaybookSnapshot(int64_t id, const QString& name, const QString& json, QObject* receiver,
                          std::function<void(int64_t)> done);
// Deletes the row on the writer; `done` gets whether the delete ran, not whether a row was there.
void deletePlaybookSnapshot(int64_t id, QObject* receiver, std::function<void(bool)> done);

// The same writes waiting for the writer, for fixtures and the self-test modes: the
// terminal's windows use the forms above.
int64_t savePlaybookSnapshot(int64_t id, const QString& name, const QString& json);
bool deletePlaybookSnapshot(int64_t id);

} // namespace veltrane
