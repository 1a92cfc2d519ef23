// The journal's "Manage Trade Tags" dialog: every tag with its group and discipline score
// in its own colour, a row to add one, and a delete of the selected one. Everything is
// read from and written to the trade store; the dialog keeps no copy of its own. An added
// tag is shown once the journal's writer has stored it, a deleted one kept until it is gone.
#pragma once

#include <QDialog>

#include <cstdint>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace veltrane {

struct JournalTag;

class TagEditorDialog : public QDialog {
    Q_OBJECT
public:
    explicit TagEditorDialog(QWidget* parent = nullptr);

    // "FOMO  ·  MISTAKES  (-2)": the name, the group caption and the score when not 0.
    static QString tagItemText(const JournalTag& tag);

    QListWidget* tagList = nullptr;
    QLineEdit* nameEdit = nullptr;
    QComboBox* kindCombo = nullptr;
    QComboBox* colorCombo = nullptr;
    QSpinBox* scoreSpin = nullptr;
    // Says a tag is being saved, or that it could not be.
    QLabel* statusLabel = nullptr;
    // Disabled while a delete waits for the journal.
    QPushButton* deleteButton = nullptr;

private:
    void reloadTags();
    void addTag();
    // The tag asked for under `name` is stored (its id), or was refused (-1).
    void onTagLanded(const QString& name, int32_t id);
    void deleteSelected();
    // The tag asked to go under `name` is gone from the journal, or was kept.
    void onTagDeleted(const QString& name, bool deleted);
};

} // namespace veltrane
