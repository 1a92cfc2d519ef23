/*
 * Lays out the window for correcting a transcript and wires its buttons. The editor's trimmed text
 * is the state that matters: it enables Save, and the Save handler reads it again before emitting.
 * Save and Re-record emit their signal first and then close the dialog, as accepted and rejected,
 * while Cancel just rejects.
 */
#include "journal/JournalDictationDialog.h"

#include "ui/Translate.h"
#include "ui/UiFont.h"
#include "ui/UiPalette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>
#include <QTextCursor>
#include <QVBoxLayout>

namespace veltrane {

namespace {

constexpr int kDictationDialogWidth = 520;
constexpr int kDictationDialogHeight = 300;
constexpr int kDictationDialogMargin = 12;
constexpr int kDictationDialogSpacing = 8;
constexpr double kDictationHeaderPointSize = 9.0;

// Changes one role on a copy of the label's own palette, so its other colours stay as they were.
void setDictationLabelColour(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

} // namespace

JournalDictationDialog::JournalDictationDialog(const QString& transcript, const QString& header, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(translate(QStringLiteral("Journal note")));
    resize(kDictationDialogWidth, kDictationDialogHeight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kDictationDialogMargin, kDictationDialogMargin, kDictationDialogMargin,
                               kDictationDialogMargin);
    layout->setSpacing(kDictationDialogSpacing);

    auto* headerLabel = new QLabel(header, this);
    headerLabel->setObjectName(QStringLiteral("dictationHeader"));
    // It names a journaled trade, whose symbol may be any text an import brought in.
    headerLabel->setTextFormat(Qt::PlainText);
    headerLabel->setFont(uiFont(kDictationHeaderPointSize, true));
    headerLabel->setWordWrap(true);
    setDictationLabelColour(headerLabel, uiPalette().accent);
    layout->addWidget(headerLabel);

    auto* hint = new QLabel(translate(QStringLiteral("This is exactly what I heard. Fix any word before you save it.")),
                            this);
    hint->setObjectName(QStringLiteral("dictationHint"));
    hint->setWordWrap(true);
    setDictationLabelColour(hint, uiPalette().textMuted);
    layout->addWidget(hint);

    noteEdit = new QPlainTextEdit(transcript.trimmed(), this);
    // Tab leaves the editor for the buttons instead of typing a tab into the note.
    noteEdit->setTabChangesFocus(true);
    layout->addWidget(noteEdit, 1);

    auto* row = new QHBoxLayout;
    row->setSpacing(kDictationDialogSpacing);
    rerecordButton = new QPushButton(translate(QStringLiteral("Re-record")), this);
    auto* cancelButton = new QPushButton(translate(QStringLiteral("Cancel")), this);
    saveButton = new QPushButton(translate(QStringLiteral("Save to journal")), this);
    saveButton->setDefault(true);
    row->addWidget(rerecordButton);
    row->addStretch(1);
    row->addWidget(cancelButton);
    row->addWidget(saveButton);
    layout->addLayout(row);

    // Set once by hand, because the editor was filled before textChanged was connected. A
    // transcript of blanks only trims to nothing, so Save starts disabled.
    saveButton->setEnabled(!noteText().isEmpty());
    connect(noteEdit, &QPlainTextEdit::textChanged, this, [this] { saveButton->setEnabled(!noteText().isEmpty()); });

    // Plain Return starts a new line in the editor and doesn't reach the default button, hence a
    // shortcut of its own. It goes through click(), which does nothing on a disabled button, so an
    // empty note can't be saved this way either.
    auto* saveShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    saveShortcut->setContext(Qt::WindowShortcut);
    connect(saveShortcut, &QShortcut::activated, saveButton, &QPushButton::click);

    connect(saveButton, &QPushButton::clicked, this, [this] {
        const QString text = noteText();
        if (text.isEmpty())
            return;
        emit saveRequested(text);
        accept();
    });
    // The dialog's result is the same as after Cancel; only the signal tells an opener that a new
    // take is wanted.
    connect(rerecordButton, &QPushButton::clicked, this, [this] {
        emit rerecordRequested();
        reject();
    });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    noteEdit->setFocus();
    noteEdit->moveCursor(QTextCursor::End);
}

} // namespace veltrane
