#pragma once

// "Go to symbol": a typed filter over the offered symbols; Enter routes the pick, or the
// typed text as it stands, to the symbol bus.

#include <QDialog>
#include <QStringList>

class QLineEdit;
class QListWidget;

namespace veltrane {

class SymbolBus;

class SymbolSwitcherDialog : public QDialog {
    Q_OBJECT
public:
    SymbolSwitcherDialog(SymbolBus* symbolBus, const QStringList& symbols, QWidget* parent = nullptr);

    // The 34 symbols every dialog offers, built once.
    static const QStringList& defaultSymbols();

    QLineEdit* filterEdit() const { return edit_; }
    QListWidget* symbolList() const { return list_; }

public slots:
    // A route-as-typed row first, then the symbols that contain the typed text, any case.
    void refilter();
    void onActivate();
    void onListSelectionChanged();

private:
    void buildUi();
    void moveCurrentRow(int step);

    SymbolBus* symbolBus_;
    QStringList symbols_;
    QLineEdit* edit_ = nullptr;
    QListWidget* list_ = nullptr;
};

} // namespace veltrane
