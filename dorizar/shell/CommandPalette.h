#pragma once

// The command palette: a small frameless popup over the main window in which the user
// types to find and run any registered command, open a panel or switch the active symbol.
// ">" (or nothing) searches commands, "#" panel commands only, "@" symbols.

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

class QKeyEvent;
class QLineEdit;
class QListWidget;

namespace veltrane {

class SymbolBus;
struct Command;
struct PaletteMatch;

// Item data of the palette's rows.
inline constexpr int PaletteIdRole = Qt::UserRole + 1;              // command id
inline constexpr int PaletteKindRole = Qt::UserRole + 2;            // PaletteRowKind
inline constexpr int PaletteSymbolRole = Qt::UserRole + 3;          // symbol of a symbol row
inline constexpr int PaletteMatchPositionsRole = Qt::UserRole + 4;  // matched indices in the row text

enum PaletteRowKind { PaletteCommandRow = 0, PaletteSymbolRow = 1 };

class CommandPalette : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 620;
    static constexpr int kMaxHeight = 440;
    static constexpr int kTopOffset = 80;
    static constexpr int kMaxSymbolRows = 40;

    // `symbolBus` is the bus the palette sets the active symbol through; may be null.
    CommandPalette(SymbolBus* symbolBus, QWidget* parent);

    // Fresh overrides, empty query, placed on the screen under the cursor near its top,
    // search field focused.
    void popup();
    // Next selectable row in the step's direction; stays put at either end.
    void moveSelection(int step);

    QLineEdit* searchField() const { return searchField_; }
    QListWidget* resultList() const { return resultList_; }
    SymbolBus* symbolBus() const;

public slots:
    void onQueryChanged(const QString& query);
    void onItemActivated();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fitPlaceholder();
    void placeOnScreen();

    QLineEdit* searchField_ = nullptr;
    QListWidget* resultList_ = nullptr;
    QPointer<SymbolBus> symbolBus_;
    QHash<QString, QString> hotkeyOverrides_;
};

// A header row: upper-cased text, small bold grey, neither selectable nor enabled.
void addSectionHeader(QListWidget* list, const QString& text);
// A command row titled in the current language with its shortcut in force; positions are
// kept only when the title is shown untranslated, since they index the English text.
void addCommandRow(QListWidget* list, const Command& command, const QList<int>& positions,
                   const QHash<QString, QString>& hotkeyOverrides);
void addCommandRow(QListWidget* list, const PaletteMatch& match, const QList<int>& positions,
                   const QHash<QString, QString>& hotkeyOverrides);
// The command title in the current language; a trailing " (...)" stays English.
QString paletteDisplayTitle(const QString& title);

} // namespace veltrane
