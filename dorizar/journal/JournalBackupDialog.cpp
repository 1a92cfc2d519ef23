#include "journal/JournalBackupDialog.h"

#include "ui/PendingPanel.h"

#include <QVBoxLayout>

namespace veltrane {

namespace {
constexpr char kJournalBackupTitle[] = "Journal Backup & Export";
}

JournalBackupDialog::JournalBackupDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("journalBackupDialog"));
    setWindowTitle(QString::fromLatin1(kJournalBackupTitle));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new PendingPanel(QString::fromLatin1(kJournalBackupTitle), this));
}

} // namespace veltrane
