#pragma once

// Commands registered for one test in the process-wide registry; on destruction they go
// and whatever they displaced comes back, so suites sharing the registry stay independent.

#include "shell/CommandRegistry.h"

#include <QList>
#include <QStringList>

#include <functional>

namespace veltrane::testing_support {

class TemporaryCommands {
public:
    TemporaryCommands() = default;
    TemporaryCommands(const TemporaryCommands&) = delete;
    TemporaryCommands& operator=(const TemporaryCommands&) = delete;
    ~TemporaryCommands()
    {
        CommandRegistry* registry = CommandRegistry::instance();
        for (const QString& id : ids_)
            registry->unregisterCommand(id);
        for (const Command& command : displaced_)
            registry->registerCommand(command);
    }

    void add(const QString& id, const QString& title, const QString& category, const QString& shortcut = {},
             std::function<void()> action = {})
    {
        CommandRegistry* registry = CommandRegistry::instance();
        if (registry->contains(id) && !ids_.contains(id)) {
            for (const Command& command : registry->commands()) {
                if (command.id == id)
                    displaced_.append(command);
            }
        }
        registry->registerCommand({id, title, category, shortcut, std::move(action)});
        if (!ids_.contains(id))
            ids_.append(id);
    }

    const QStringList& ids() const { return ids_; }

private:
    QStringList ids_;
    QList<Command> displaced_;
};

} // namespace veltrane::testing_support
