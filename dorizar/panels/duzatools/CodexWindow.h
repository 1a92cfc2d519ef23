// The ship's codex as the shell docks it: its search field, which the codex's slot
// focuses, and nothing to search yet.
#pragma once

#include "ui/PendingPanel.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace veltrane {

class CodexWindow : public PendingPanel {
    Q_OBJECT
public:
    explicit CodexWindow(QWidget* parent = nullptr)
        : PendingPanel(QStringLiteral("Ship's Codex"), parent), searchField_(new QLineEdit(this))
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(searchField_);
        layout->addStretch(1);
    }

    QLineEdit* searchField() const { return searchField_; }

private:
    QLineEdit* searchField_;
};

} // namespace veltrane
