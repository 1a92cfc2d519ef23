// The small modal picker in which the user chooses a symbol by typing: a search field, the
// matching symbols of the built-in catalogue with their names, followed a moment later by
// those of the backend's symbol search, and a count line. Starred symbols (pinned with the
// asterisk key or the row's context menu, kept in the settings) lead the list. A pick is kept in
// `pickedSymbol`, emitted as `picked` and, unless `pickOnly` is set, published on the
// SymbolBus so every linked view follows. GUI thread only.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QPoint;
class QTimer;

namespace veltrane {

class PanelDataFetcher;
class SymbolBus;

// The pinned symbols in pinning order, a string list in the default settings store.
inline constexpr char kStarredSymbolsKey[] = "symbols/starred";

// The stored pins trimmed and upper-cased, without empty entries or later duplicates.
QStringList loadStarredSymbols();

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

    // Asks for a symbol for the asking window alone (nothing is published on a bus): the
    // pick trimmed and upper-cased, empty when cancelled.
    static QString askForPick(QWidget* parent);

    SymbolBus* bus = nullptr;
    PanelDataFetcher* fetcher = nullptr; // made by the first onFilterTextChanged
    QTimer* debounceTimer = nullptr;     // single-shot; starts the backend search
    QString pendingQuery;
    bool pickOnly = false;     // set right after construction: a pick is not published on `bus`
    QString pickedSymbol;      // trimmed, upper-cased; read after exec() returns Accepted
    QStringList starred;       // upper-case, no duplicates, in pinning order
    QLineEdit* edit = nullptr;
    QListWidget* list = nullptr;
    QLabel* footer = nullptr;

signals:
    void picked(const QString& symbol);

public slots:
    void onFilterTextChanged(const QString& text);
    // Picks the current row; with no current row the dialog stays open.
    void onPickCurrent();
    // Offers to pin or unpin the row under `pos` (list viewport coordinates).
    void onContextMenu(const QPoint& pos);

public:
    // Sends the backend search for `pendingQuery`; a blank query, or one holding control
    // characters, sends nothing.
    void runRemoteSearch();
    // Takes the backend's answer when it is still for the text in the field.
    void onSearchReply(const QByteArray& body);
    // Pins the current row's symbol, or unpins it, and stores the pins at once.
    void toggleStarOnCurrent();

private:
    void populate(const QStringList& symbols);
    void refreshMatches(const QString& text);

protected:
    // The asterisk (outside the field) pins; Up and Down move the current row, also while
    // the search field has the focus.
    void keyPressEvent(QKeyEvent* event) override;
    // The list would swallow the asterisk as a keyboard search; the dialog takes it first.
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The search's footer: the symbols it offers, and how to pin one.
QString symbolPinHintText(int symbols);

} // namespace veltrane
