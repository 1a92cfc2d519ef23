// The saved playbook snapshots in the journal database's `playbook` table, as the
// journal's setup picker reads them. Empty or false when the database or the table is
// not there.
#pragma once

#include <QList>
#include <QString>

#include <cstdint>

namespace veltrane {

struct PlaybookSnapshot {
    int64_t id = -1;
    QString name;
    int64_t updatedMs = 0;
};

// Most recently updated first, then the highest id.
QList<PlaybookSnapshot> listPlaybookSnapshots();
// Fills the outputs that are not null when the row exists; untouched otherwise.
bool loadPlaybookSnapshot(int64_t id, QString* name, QString* json);

} // namespace veltrane
