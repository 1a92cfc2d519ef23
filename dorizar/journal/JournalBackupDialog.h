#pragma once

// The journal's backup and export dialog, as the Journal menu opens it. Its backup and
// export pages come later; until then it stands open as a placeholder.

#include <QDialog>

namespace veltrane {

class JournalBackupDialog : public QDialog {
    Q_OBJECT
public:
    explicit JournalBackupDialog(QWidget* parent = nullptr);
};

} // namespace veltrane
