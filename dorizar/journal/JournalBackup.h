// The archive side of the journal that the database's opening calls: a staged restore
// and the automatic backups. Both are the least form until the archives are built.
#pragma once

#include <QObject>
#include <QString>

namespace veltrane {

// Moves a staged archive restore into place before the journal connection opens; true
// when one was applied. Nothing is ever staged yet.
bool applyStagedRestore(const QString& journalPath);

class JournalBackup : public QObject {
    Q_OBJECT
public:
    static JournalBackup& instance();

    // Arms the automatic backups once per process; nothing in test mode or with
    // VELTRANE_NO_JOURNAL_BACKUP set.
    void arm();
    bool isArmed() const { return armed_; }

private:
    JournalBackup() = default;

    bool armed_ = false;
};

} // namespace veltrane
