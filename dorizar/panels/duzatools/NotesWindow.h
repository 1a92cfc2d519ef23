// "Notes": a plain-text note per symbol, saved as the trader types and swapped when the
// active symbol changes.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QTextEdit;

namespace veltrane {

class SymbolBus;

class NotesWindow : public QWidget {
    Q_OBJECT
public:
    explicit NotesWindow(SymbolBus* symbolBus, QWidget* parent = nullptr);
    ~NotesWindow() override;

    SymbolBus* symbolBus() const { return bus_; }
    const QString& symbol() const { return symbol_; }
    QLabel* headerLabel() const { return header_; }
    QPushButton* clearButton() const { return clear_; }
    QTextEdit* editor() const { return editor_; }

    // The settings key of a symbol's note.
    static QString notesKey(const QString& symbol);

public slots:
    void setSymbol(const QString& symbol);
    void onTextChanged();
    void onClearClicked();

private:
    void saveNotes();
    void loadNotes(const QString& symbol);

    SymbolBus* bus_;
    QString symbol_;
    bool loading = false;
    QLabel* header_ = nullptr;
    QPushButton* clear_ = nullptr;
    QTextEdit* editor_ = nullptr;
};

} // namespace veltrane
