// The review of a dictated journal note: the words exactly as heard, editable, with the
// line that says where they will be filed. Saving hands the corrected text to the opener;
// Re-record asks it for a new take.
#pragma once

#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>

namespace veltrane {

class JournalDictationDialog : public QDialog {
    Q_OBJECT
public:
    JournalDictationDialog(const QString& transcript, const QString& header, QWidget* parent = nullptr);

    // The editor's text trimmed; empty without an editor.
    QString noteText() const { return noteEdit ? noteEdit->toPlainText().trimmed() : QString(); }
    void setNoteText(const QString& text)
    {
        if (noteEdit)
            noteEdit->setPlainText(text);
    }
    bool canSave() const { return saveButton && saveButton->isEnabled(); }
    void clickSave()
    {
        if (saveButton)
            saveButton->click();
    }
    void clickRerecord()
    {
        if (rerecordButton)
            rerecordButton->click();
    }

    QPlainTextEdit* noteEdit = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* rerecordButton = nullptr;

signals:
    // The corrected note, trimmed, never empty.
    void saveRequested(const QString& text);
    void rerecordRequested();
};

} // namespace veltrane
