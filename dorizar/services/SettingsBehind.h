#pragma once

// Settings the GUI thread changes without waiting on the disk. One worker applies them in
// the order they were handed over and syncs the settings file. Until it has, a plain
// QSettings still reads the old value: a key written this way is read with settingValue(),
// which sees the change on its way.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class QObject;

namespace veltrane {

struct SettingChange {
    QString key;
    QVariant value; // invalid: the key is removed
};

// `landed(written)` runs on the writer once the file is synced (false: it could not be).
void writeSettingsBehind(QList<SettingChange> changes, std::function<void(bool written)> landed = {});
inline void writeSettingBehind(const QString& key, const QVariant& value)
{
    writeSettingsBehind({{key, value}});
}

// The same, `then(written)` told on the GUI thread once the changes are in the file, while
// `receiver` (a GUI-thread object) lives: for work that must not start before they are.
void writeSettingsBehindThen(QObject* receiver, QList<SettingChange> changes, std::function<void(bool written)> then);

// The value this process last gave `key`: a change still on its way to the file, else the
// file's (`fallback` when it has none, or the change removes it).
QVariant settingValue(const QString& key, const QVariant& fallback = {});

// The groups under `group` the file holds, with those that changes on their way add or
// remove (a group is removed by removing its name).
QStringList settingChildGroups(const QString& group);

// The keys under `prefix` with a change still on its way, a removal among them.
QStringList settingKeysOnTheirWay(const QString& prefix);

// The value on its way for `key` (invalid: on its way out, itself or with its group), true
// when one is; false when the file holds the last word.
bool settingOnItsWay(const QString& key, QVariant* value);

// Written like a QSettings by code that sets several keys at once, read back as set: the
// changes go to the writer together when it is destroyed, or at sync().
class SettingsBatch {
public:
    SettingsBatch() = default;
    ~SettingsBatch();
    SettingsBatch(const SettingsBatch&) = delete;
    SettingsBatch& operator=(const SettingsBatch&) = delete;

    void beginGroup(const QString& prefix);
    void endGroup();
    void setValue(const QString& key, const QVariant& value);
    // A group's name removes the group.
    void remove(const QString& key);
    QVariant value(const QString& key, const QVariant& fallback = {}) const;
    bool contains(const QString& key) const;
    // Hands what was gathered to the writer now; `landed` as writeSettingsBehind's.
    void sync(std::function<void(bool written)> landed = {});

private:
    QString fullKey(const QString& key) const;

    QStringList groups_;
    QList<SettingChange> changes_;
};

// Blocks until every change handed over so far is in the file. At quit, and in tests.
void waitForSettingsBehind();

// The name the writer opens `file` by. Every QSettings of one file name in a process shares
// the changes not yet synced, and any of them made meanwhile, on any thread, writes them
// while it reads the file: the writer's changes would reach the disk from the GUI thread
// whenever it makes a QSettings between the writer's first change and its sync. By another
// name of the same file (through the process's root folder) the writer's are its own, as
// another process's would be; the lock file beside the file still orders the writes, and
// each side reads the other's when the file changed.
QString settingsWriterPath(const QString& file);

// Runs on the writer, holding the file, just before a batch is written to it; empty restores
// the plain road.
void setSettingsWriteHookForTests(std::function<void()> hook);

} // namespace veltrane
