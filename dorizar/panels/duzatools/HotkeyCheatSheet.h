#pragma once

// Every registered command with its category, command-line code and key, filtered as the
// user types; a double-click or Enter runs the highlighted one. The command registry lives
// above this area, so the shell hands in the commands and the way to run one.

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>

class QLineEdit;
class QTableWidget;

namespace veltrane {

// One command as the sheet lists it; the shortcut is the one in force (override or default).
struct CheatSheetCommand {
    QString id;
    QString title;
    QString category;
    QString shortcut;
};

class HotkeyCheatSheet : public QDialog {
    Q_OBJECT
public:
    // Runs a command by id; false for an unknown one.
    using RunCommand = std::function<bool(const QString& id)>;

    HotkeyCheatSheet(const QList<CheatSheetCommand>& commands, RunCommand run, QWidget* parent = nullptr);

    QTableWidget* table() const { return table_; }
    QLineEdit* filterBox() const { return filter_; }

public slots:
    void refilter(const QString& text);
    void onRowDoubleClicked(int row, int column);

private:
    void fill(const QList<CheatSheetCommand>& commands);
    void runRow(int row);
    void runCurrent();

    RunCommand run_;
    QLineEdit* filter_ = nullptr;
    QTableWidget* table_ = nullptr;
};

} // namespace veltrane
