// The small modal picker in which the user chooses a symbol by typing: a search field, the
// matching symbols of the built-in catalogue and a count line. A pick is kept in
// `pickedSymbol`, emitted as `picked` and, unless `pickOnly` is set, published on the
// SymbolBus so every linked view follows. GUI thread only.
#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;

namespace veltrane {

class SymbolBus;

class SymbolSearchDialog : public QDialog {
    Q_OBJECT

public:
    // Runs instead of the modal loop when set; its result is what exec() returns.
    using ExecHook = std::function<int(SymbolSearchDialog&)>;

    // `bus` may be null: a pick is then only kept and emitted.
    explicit SymbolSearchDialog(SymbolBus* bus, QWidget* parent = nullptr);
    ~SymbolSearchDialog() override;

    // Headless tests answer the dialog through this seam; an empty hook restores the modal loop.
    static void setExecHookForTests(ExecHook hook);

    int exec() override;

    SymbolBus* bus = nullptr;
    bool pickOnly = false;     // set right after construction: a pick is not published on `bus`
    QString pickedSymbol;      // trimmed, upper-cased; read after exec() returns Accepted
    QLineEdit* edit = nullptr;
    QListWidget* list = nullptr;
    QLabel* footer = nullptr;

signals:
    void picked(const QString& symbol);

public slots:
    void onFilterTextChanged(const QString& text);
    // Picks the current row; with no current row the dialog stays open.
    void onPickCurrent();

protected:
    // Up and Down move the current row, also while the search field has the focus.
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace veltrane
