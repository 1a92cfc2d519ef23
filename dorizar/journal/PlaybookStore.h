// The saved playbook snapshots, each the JSON text of a document, in the journal database's
// `playbook` table. The store keeps the text as given and never parses it. Failures come
// back as -1, false or empty lists, with a "Playbook store: " warning where a write failed.
// GUI thread: the journal connection belongs to it.
#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <cstdint>

namespace veltrane {

struct PlaybookSnapshot {
    int64_t id = -1;
    QString name;
    int64_t updatedMs = 0;
};

// The journal's connection once the table exists; invalid when the journal cannot be
// opened or the table cannot be made (retried on the next call).
QSqlDatabase createPlaybookSchema();
// Most recently updated first, then the highest id.
QList<PlaybookSnapshot> listPlaybookSnapshots();
// Updates the row `id` (above 0) or, when it is gone or `id` is 0 or less, inserts one;
// the id written, -1 on failure.
int64_t savePlaybookSnapshot(int64_t id, const QString& name, const QString& json);
// Fills the outputs that are not null when the row exists; untouched otherwise.
bool loadPlaybookSnapshot(int64_t id, QString* name, QString* json);
// Whether the delete ran, not whether a row was there.
bool deletePlaybookSnapshot(int64_t id);

} // namespace veltrane
