// The new-alert and edit-alert dialog as its callers run it: opened for a symbol and a
// threshold (or an entry to edit), it hands back the finished rule. The form's fields come
// with the alerts panel; until then the rule is the one it was opened with.
#pragma once

#include "alerts/AlertVocabulary.h"

#include <QDialog>
#include <QLabel>
#include <QString>
#include <QVBoxLayout>

namespace veltrane {

class AddAlertDialog : public QDialog {
    Q_OBJECT
public:
    // No entry: a "New Alert" price rule on `symbol` at `threshold`.
    AddAlertDialog(QWidget* parent, const AlertEntry* editing, const QString& symbol, double threshold)
        : QDialog(parent), entry_(editing ? *editing : newEntry(symbol, threshold))
    {
        setWindowTitle(editing ? QStringLiteral("Edit Alert") : QStringLiteral("New Alert"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(describeAlert(entry_), this));
    }

    AlertEntry toEntry() const { return entry_; }

private:
    static AlertEntry newEntry(const QString& symbol, double threshold)
    {
        AlertEntry entry;
        entry.symbol = symbol;
        entry.threshold = threshold;
        return entry;
    }

    AlertEntry entry_;
};

} // namespace veltrane
