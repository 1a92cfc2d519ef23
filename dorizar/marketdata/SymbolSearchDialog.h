// The small modal picker in which the user chooses a symbol by typing: a search field, the
// matching symbols of the built-in catalogue with their names, followed a moment later by
// those of the backend's symbol search, and a count line. A pick is kept in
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
class QTimer;

namespace veltrane {

class PanelDataFetcher;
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
    PanelDataFetcher* fetcher = nullptr; // made by the first onFilterTextChanged
    QTimer* debounceTimer = nullptr;     // single-shot; starts the backend search
    QString pendingQuery;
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
    // Sends the backend search for `pendingQuery`; a blank query sends nothing.
    void onDebounceElapsed();
    // Takes the backend's answer when it is still for the text in the field.
    void onSearchReply(const QByteArray& body);

private:
    void populate(const QStringList& symbols);
    void refreshMatches(const QString& text);

protected:
    // Up and Down move the current row, also while the search field has the focus.
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace veltrane
