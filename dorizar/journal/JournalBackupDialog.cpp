#include "journal/JournalBackupDialog.h"

#include "ui/PendingPanel.h"
#include "ui/Translate.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

namespace veltrane {

namespace {
constexpr char kJournalBackupTitle[] = "Journal · Backup & Export";
constexpr int kJournalBackupSide = 720;
} // namespace

JournalBackupDialog::JournalBackupDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("journalBackupDialog"));
    setWindowTitle(translate(QString::fromUtf8(kJournalBackupTitle)));
    setSizeGripEnabled(true);
    resize(kJournalBackupSide, kJournalBackupSide);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new PendingPanel(windowTitle(), this), 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

} // namespace veltrane
