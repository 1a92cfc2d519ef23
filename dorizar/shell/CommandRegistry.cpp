#include "shell/CommandRegistry.h"

#include <algorithm>

namespace veltrane {

CommandRegistry* CommandRegistry::instance()
{
    static CommandRegistry registry;
    return &registry;
}

void CommandRegistry::registerCommand(const Command& command)
{
    commands_.insert(command.id, command);
}

void CommandRegistry::unregisterCommand(const QString& id)
{
    commands_.remove(id);
}

bool CommandRegistry::contains(const QString& id) const
{
    return commands_.contains(id);
}

bool CommandRegistry::execute(const QString& id)
{
    const auto found = commands_.constFind(id);
    if (found == commands_.cend())
        return false;
    // A copy: the action may replace or remove its own command while it runs.
    const std::function<void()> action = found->action;
    if (action)
        action();
    emit commandExecuted(id);
    return true;
}

QList<Command> CommandRegistry::commands() const
{
    QList<Command> list(commands_.cbegin(), commands_.cend());
    std::sort(list.begin(), list.end(), [](const Command& a, const Command& b) {
        if (a.category != b.category)
            return a.category < b.category;
        return a.title < b.title;
    });
    return list;
}

} // namespace veltrane
