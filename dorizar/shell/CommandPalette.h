#pragma once

// The command palette: a small frameless popup over the main window that lists the
// registered commands and runs the chosen one through the command registry. Ranked
// search and symbol rows come with the palette's search; until then it browses.

#include <QDialog>
#include <QPointer>

class QKeyEvent;
class QLineEdit;
class QListWidget;

namespace veltrane {

class SymbolBus;

class CommandPalette : public QDialog {
    Q_OBJECT
public:
    static constexpr int kIdRole = Qt::UserRole + 1;
    static constexpr int kWidth = 620;
    static constexpr int kMaxHeight = 440;
    static constexpr int kTopOffset = 80;

    // `symbolBus` is the bus the palette reads and sets the active symbol through.
    CommandPalette(SymbolBus* symbolBus, QWidget* parent);

    // Empty query, fresh list, centred across the main window near its top, search field focused.
    void popup();

    QLineEdit* searchField() const { return searchField_; }
    QListWidget* resultList() const { return resultList_; }
    SymbolBus* symbolBus() const;

public slots:
    void onQueryChanged(const QString& query);
    void onItemActivated();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void placeOverParent();

    QLineEdit* searchField_ = nullptr;
    QListWidget* resultList_ = nullptr;
    QPointer<SymbolBus> symbolBus_;
};

} // namespace veltrane
