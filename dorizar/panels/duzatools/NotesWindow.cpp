/*
 * Keeps one plain-text note per symbol in an editor and stores it in the settings under a key
 * built from the symbol. Each edit saves the whole text through onTextChanged; a symbol change
 * from the bus saves the old note, switches symbol_ and loads the new one. saveNotes files
 * whatever the editor holds under the current symbol_, so the old note has to be saved before
 * symbol_ changes.
 */
#include "panels/duzatools/NotesWindow.h"

#include "services/SettingsBehind.h"
#include "marketdata/SymbolBus.h"
#include "ui/Translate.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTextEdit>
#include <QVBoxLayout>

namespace veltrane {

namespace {

constexpr char kFallbackSymbol[] = "ES";

} // namespace

NotesWindow::NotesWindow(SymbolBus* symbolBus, QWidget* parent) : QWidget(parent), bus_(symbolBus)
{
    setWindowTitle(QStringLiteral("Notes"));
    setMinimumSize(320, 240);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);
    auto* headerRow = new QHBoxLayout;
    headerRow->setContentsMargins(0, 0, 0, 0);
    header_ = new QLabel(QStringLiteral("Notes for: —"), this);
    header_->setTextFormat(Qt::PlainText);
    header_->setStyleSheet(QStringLiteral("QLabel { color: #e0e0e6; font-size: 12pt; font-weight: bold; }"));
    clear_ = new QPushButton(QStringLiteral("Clear"), this);
    clear_->setMaximumWidth(80);
    headerRow->addWidget(header_, 1);
    headerRow->addWidget(clear_);
    editor_ = new QTextEdit(this);
    editor_->setAcceptRichText(false);
    editor_->setStyleSheet(QStringLiteral(
        "QTextEdit { background: #14141a; color: #e0e0e6; border: 1px solid #2a2a32; padding: 6px; "
        "font-family:'Tahoma','Verdana','Segoe UI','Arial',sans-serif; font-size: 11pt; }"));
    editor_->setPlaceholderText(translate(QStringLiteral(
        "Notes for this symbol auto-save as you type.\n\nUse this for trade plans, key levels narrative, "
        "post-trade review, anything you'll want to remember next session.")));
    layout->addLayout(headerRow);
    layout->addWidget(editor_, 1);

    connect(editor_, &QTextEdit::textChanged, this, &NotesWindow::onTextChanged);
    connect(clear_, &QPushButton::clicked, this, &NotesWindow::onClearClicked);
    if (bus_)
        connect(bus_, &SymbolBus::symbolChanged, this, &NotesWindow::setSymbol);
    // A null bus or an empty symbol falls back to ES, so the editor starts with a note to save to.
    const QString first = bus_ ? bus_->symbol() : QString();
    setSymbol(first.isEmpty() ? QString::fromLatin1(kFallbackSymbol) : first);
}

NotesWindow::~NotesWindow()
{
    // The editor still exists here: QWidget deletes its children only after this body has run.
    if (!symbol_.isEmpty())
        saveNotes();
}

QString NotesWindow::notesKey(const QString& symbol)
{
    return QStringLiteral("notes/%1").arg(symbol);
}

void NotesWindow::setSymbol(const QString& symbol)
{
    // Without this, a repeated symbol would reload the note and reset the cursor and undo history.
    if (symbol == symbol_)
        return;
    if (!symbol_.isEmpty())
        saveNotes();
    symbol_ = symbol;
    header_->setText(translate(QStringLiteral("Notes for: %1")).arg(symbol));
    loadNotes(symbol);
}

void NotesWindow::onTextChanged()
{
    if (!loading)
        saveNotes();
}

void NotesWindow::onClearClicked()
{
    editor_->clear();
    saveNotes();
}

void NotesWindow::saveNotes()
{
    if (symbol_.isEmpty())
        return;
    writeSettingBehind(notesKey(symbol_), editor_->toPlainText());
}

void NotesWindow::loadNotes(const QString& symbol)
{
    const QString text = settingValue(notesKey(symbol)).toString();
    // setPlainText emits textChanged before it returns; the flag keeps onTextChanged from writing
    // the text just loaded back to the settings.
    loading = true;
    editor_->setPlainText(text);
    loading = false;
}

} // namespace veltrane
