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
    // Every command, by category, then title (UTF-16 code units, case-sensitive), then id,
    // so that the owner of a shared key is the same in every run whatever the hash seed.
    QList<Command> commands() const;

    // The key text in force: the user's override under "hotkeys/<id>" when one is stored
    // (an empty one unbinds), else the registered default as it is. Read afresh each call.
    static QString effectiveShortcut(const Command& command);
    // Every stored override by command id, normalised, empty ones included.
    static QHash<QString, QString> hotkeyOverrides();

    // -- search --
    // The palette's ranked matches for a query, best first; with panelsOnly only
    // "view.panel." commands take part. A blank query matches nothing.
    QList<struct PaletteMatch> search(const QString& query, bool panelsOnly) const;
    // At most 8 registered commands, most recently used first.
    QList<Command> recentCommands(bool panelsOnly) const;
    // Every command (or every panel command) in the order of commands().
    QList<Command> browseCommands(bool panelsOnly) const;
    // (end of search)

signals:
    void commandExecuted(const QString& id);
    // A command was registered, replaced or removed.
    void commandsChanged();

private:
    CommandRegistry() = default;

    QHash<QString, Command> commands_;
};

} // namespace veltrane
