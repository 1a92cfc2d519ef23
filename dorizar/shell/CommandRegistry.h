#pragma once

// The process-wide table of the terminal's named commands. Every route that reaches a
// function by its command id (keys, palette, MIDI deck, command line, voice) runs it
// through here, so each run is announced once.

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace veltrane {

struct Command {
    QString id;       // dotted: "view.messageMonitor", "workspace.applyTemplate"
    QString title;    // "Group: Label"
    QString category;
    QString shortcut; // portable key-sequence text; empty for none
    std::function<void()> action;
};

// GUI thread only; only the creation of the instance is safe across threads.
class CommandRegistry : public QObject {
    Q_OBJECT
public:
    // Created on first use, alive until exit; never null.
    static CommandRegistry* instance();

    // A later registration of the same id replaces the earlier one entirely.
    void registerCommand(const Command& command);
    void unregisterCommand(const QString& id);
    bool contains(const QString& id) const;
    // False for an unknown id (nothing emitted); otherwise runs the action, if any, and
    // emits commandExecuted after it returned.
    bool execute(const QString& id);
    // Every command, by category, then title (UTF-16 code units, case-sensitive).
    QList<Command> commands() const;

signals:
    void commandExecuted(const QString& id);

private:
    CommandRegistry() = default;

    QHash<QString, Command> commands_;
};

} // namespace veltrane
