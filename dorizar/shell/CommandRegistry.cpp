/*
 * Keeps commands in a hash by id and runs, lists and ranks them. execute only announces a run
 * through commandExecuted; search and recentCommands read the use history from frecencyStore and
 * leave it unchanged. A hash has no fixed order, so lists are sorted before they are returned, or
 * follow the order of the recent ids. Key overrides are read from the settings on each call, so
 * nothing here can go stale.
 */
#include "shell/CommandRegistry.h"
#include "services/SettingsBehind.h"

#include "shell/CommandFrecency.h"
#include "shell/PaletteSearch.h"
#include "ui/KeyText.h"

#include <QDateTime>
#include <QKeySequence>
#include <QSettings>
#include <QVariant>

#include <algorithm>

namespace veltrane {

namespace {

constexpr char kHotkeysGroup[] = "hotkeys";

// Overrides are typed by users in native form; every comparison uses the portable form.
QString normalisedKeyText(const QVariant& stored)
{
    return portableKeyText(stored.toString());
}

} // namespace

CommandRegistry* CommandRegistry::instance()
{
    static CommandRegistry registry;
    return &registry;
}

void CommandRegistry::registerCommand(const Command& command)
{
    commands_.insert(command.id, command);
    emit commandsChanged();
}

void CommandRegistry::unregisterCommand(const QString& id)
{
    if (commands_.remove(id))
        emit commandsChanged();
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
    // Sent for a command without an action too, so listeners hear of every known id that was run.
    emit commandExecuted(id);
    return true;
}

QList<Command> CommandRegistry::commands() const
{
    QList<Command> list(commands_.cbegin(), commands_.cend());
    std::sort(list.begin(), list.end(), [](const Command& a, const Command& b) {
        if (a.category != b.category)
            return a.category < b.category;
        if (a.title != b.title)
            return a.title < b.title;
        // Ids are unique as hash keys, so this last comparison leaves no ties and the order is
        // fully determined.
        return a.id < b.id;
    });
    return list;
}

QString CommandRegistry::effectiveShortcut(const Command& command)
{
    const SettingsBatch settings;
    const QString key = QStringLiteral("%1/%2").arg(QLatin1String(kHotkeysGroup), command.id);
    // Tested with contains, not by an empty value, so a stored empty text unbinds the key instead
    // of falling back to the default.
    if (settings.contains(key))
        return normalisedKeyText(settings.value(key));
    return command.shortcut;
}

QHash<QString, QString> CommandRegistry::hotkeyOverrides()
{
    SettingsBatch settings;
    settings.beginGroup(QLatin1String(kHotkeysGroup));
    QHash<QString, QString> overrides;
    const QStringList ids = settings.childKeys();
    for (const QString& id : ids)
        overrides.insert(id, normalisedKeyText(settings.value(id)));
    settings.endGroup();
    return overrides;
}

// -- search --

namespace {

const QString kPanelIdPrefix = QStringLiteral("view.panel.");
constexpr qsizetype kRecentCommandLimit = 8;

bool takesPart(const QString& id, bool panelsOnly)
{
    return !panelsOnly || id.startsWith(kPanelIdPrefix);
}

} // namespace

// Scores each command by its short title and the tail of its id, drops those under the cutoff, and
// only then mixes in how often and how lately it was used. Heavy use therefore cannot bring in a
// command that does not match the text.
QList<PaletteMatch> CommandRegistry::search(const QString& query, bool panelsOnly) const
{
    QList<PaletteMatch> matches;
    const QString needle = query.trimmed();
    if (needle.isEmpty())
        return matches;
    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    const FrecencyStore& store = frecencyStore();
    for (const Command& command : commands_) {
        if (!takesPart(command.id, panelsOnly))
            continue;
        const QString shortTitle = paletteTitleOf(command.title);
        const double score = paletteMatchScore(needle, shortTitle, commandIdTail(command.id));
        if (score < kPaletteScoreCutoff)
            continue;
        const auto used = store.constFind(command.id);
        const double frecency = used == store.cend() ? 0.0 : frecencyValue(*used, now);
        // The short title is always a tail of the full one.
        QList<int> positions = subsequenceMatchPositions(needle, shortTitle);
        // Moves the indices from the short title to the full one: for "View: Chart" (11) and
        // "Chart" (5) the shift is 6, so a match at 0 becomes 6.
        const int shift = int(command.title.size() - shortTitle.size());
        for (int& position : positions)
            position += shift;
        matches.append({command.id, command.title, command.category, command.shortcut, command.action,
                        paletteRank(score, frecency), std::move(positions)});
    }
    std::sort(matches.begin(), matches.end(), [](const PaletteMatch& a, const PaletteMatch& b) {
        if (a.rank != b.rank)
            return a.rank > b.rank;
        if (a.title != b.title)
            return a.title < b.title;
        return a.id < b.id;
    });
    return matches;
}

QList<Command> CommandRegistry::recentCommands(bool panelsOnly) const
{
    QList<Command> recent;
    for (const QString& id : recentCommandIds(frecencyStore())) {
        const auto found = commands_.constFind(id);
        // The history can hold ids that are not registered now. They are skipped without counting
        // towards the limit, so fewer than 8 may come back although more ids were used.
        if (found == commands_.cend() || !takesPart(id, panelsOnly))
            continue;
        recent.append(*found);
        if (recent.size() == kRecentCommandLimit)
            break;
    }
    return recent;
}

QList<Command> CommandRegistry::browseCommands(bool panelsOnly) const
{
    QList<Command> list = commands();
    // Removing entries keeps the sorted order, which the palette needs for its category headers.
    if (panelsOnly)
        list.removeIf([](const Command& command) { return !command.id.startsWith(kPanelIdPrefix); });
    return list;
}

// (end of search)

} // namespace veltrane
