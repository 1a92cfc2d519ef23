#pragma once

// "Go to symbol": a typed filter over the offered symbols; the pick moves the symbol bus.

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

    // The symbol catalogue, best matches of an empty query first.
    static QStringList defaultSymbols();

    QLineEdit* filterEdit() const { return edit_; }
    QListWidget* symbolList() const { return list_; }

public slots:
    // The list keeps the symbols that contain the typed text, any case.
    void refilter();

private:
    void buildUi();
    void pick();

    SymbolBus* symbolBus_;
    QStringList symbols_;
    QLineEdit* edit_ = nullptr;
    QListWidget* list_ = nullptr;
};

} // namespace veltrane
