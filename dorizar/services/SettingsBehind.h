#pragma once

// The settings of the run: one store in memory per settings file, read from the file once,
// when it is first asked for (at start). Every read answers from the store, what was last
// set; every change goes into it at once, and one worker then writes the whole store to the
// file (a new file renamed over the old), so no file system's time stamps can make a read
// stale or a landed change vanish. Nothing else reads or writes the file during the run.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtGlobal>

#include <functional>
#include <utility>

class QObject;

namespace veltrane {

struct SettingChange {
    QString key;
    QVariant value; // invalid: the key is removed
};

// `landed(written)` runs on the writer once the file is synced (false: it could not be). A
// change whose landing is awaited so lands at once, whatever the writer's spacing.
void writeSettingsBehind(QList<SettingChange> changes, std::function<void(bool written)> landed = {});
inline void writeSettingBehind(const QString& key, const QVariant& value)
{
    writeSettingsBehind({{key, value}});
}

// The same, `then(written)` told on the GUI thread once the changes are in the file, while
// `receiver` (a GUI-thread object) lives: for work that must not start before they are.
void writeSettingsBehindThen(QObject* receiver, QList<SettingChange> changes, std::function<void(bool written)> then);

// The value the store holds for `key` (`fallback` when none).
QVariant settingValue(const QString& key, const QVariant& fallback = {});

// The groups under `group` the store holds (a group is removed by removing its name).
QStringList settingChildGroups(const QString& group);

// The keys right under `group`, and every key under it at any depth (relative to `group`).
QStringList settingChildKeys(const QString& group);
QStringList settingAllKeys(const QString& group);

// Another settings file of the terminal's, by the names QSettings makes it from (the theme's,
// read before the window is built): held in memory and written behind the same way.
QVariant settingValueIn(const QString& organisation, const QString& application, const QString& key,
                        const QVariant& fallback = {});
void writeSettingBehindIn(const QString& organisation, const QString& application, const QString& key,
                          const QVariant& value);

// The default store's file, and another's by its names.
QString settingsStoreFileName();
QString settingsStoreFileNameIn(const QString& organisation, const QString& application);

// A store of its own file (a mode's, standing for the next launch): what was handed over
// lands, and the next read of `file` reads the file again.
void reopenSettingsStore(const QString& file);

// The user-scope settings folder was pointed elsewhere (QSettings::setPath, by tests and the
// modes' sandboxes): what was handed over lands, and the next read opens the store there.
void settingsStoreMoved();

// The keys under `prefix` with a change still on its way, a removal among them.
QStringList settingKeysOnTheirWay(const QString& prefix);

// The value on its way for `key` (invalid: on its way out, itself or with its group), true
// when one is; false when the file holds the last word.
bool settingOnItsWay(const QString& key, QVariant* value);

// Written and read like a QSettings, over the store: the changes go to the writer together
// when it is destroyed, or at sync(), and are read back as set meanwhile.
class SettingsBatch {
public:
    SettingsBatch() = default;
    // Over the store of a settings file of its own (a mode's, a test's), in QSettings' INI form.
    explicit SettingsBatch(QString file) : file_(std::move(file)) {}
    ~SettingsBatch();
    SettingsBatch(const SettingsBatch&) = delete;
    SettingsBatch& operator=(const SettingsBatch&) = delete;

    void beginGroup(const QString& prefix);
    void endGroup();
    void setValue(const QString& key, const QVariant& value);
    // A group's name removes the group.
    void remove(const QString& key);
    // Everything under the current group (all of the store outside any).
    void clear() { remove(QString()); }
    QVariant value(const QString& key, const QVariant& fallback = {}) const;
    bool contains(const QString& key) const;
    QString group() const { return groups_.join(u'/'); }
    // Under the current group, as the store will hold them once the batch lands.
    QStringList childGroups() const;
    QStringList childKeys() const;
    QStringList allKeys() const;
    // Hands what was gathered to the writer now; `landed` as writeSettingsBehind's.
    void sync(std::function<void(bool written)> landed = {});
    // The same, and waits until the file holds it: before the first frame, at quit, on a
    // worker. False when it could not be written; status() says so until the next.
    bool syncNow();
    bool written() const { return written_; }
    QString fileName() const;

private:
    QString fullKey(const QString& key) const;
    QVariant storedValue(const QString& key, const QVariant& fallback) const;

    QString file_;
    bool written_ = true;
    QStringList groups_;
    QList<SettingChange> changes_;
};

// Blocks until every change handed over so far is in the file, written at once whatever the
// spacing. At quit, and in tests. The writer writes the file at most every 250 ms: the first
// change after a quiet stretch at once, later ones when 250 ms since the write before are
// over, the store as it is then (the latest of each key); a change whose landing is awaited
// at once. So a crash loses at most the changes of the last 250 ms and of the one whole-file
// write under way.
void waitForSettingsBehind();

// The name the writer opens `file` by. Every QSettings of one file name in a process shares
// the changes not yet synced, and any of them made meanwhile, on any thread, writes them
// while it reads the file: the writer's changes would reach the disk from the GUI thread
// whenever it makes a QSettings between the writer's first change and its sync. By another
// name of the same file (through the process's root folder) the writer's are its own, as
// another process's would be; the lock file beside the file still orders the writes, and
// each side reads the other's when the file changed.
QString settingsWriterPath(const QString& file);

// Runs on the writer just before the store is written to the file; empty restores the plain
// road.
void setSettingsWriteHookForTests(std::function<void()> hook);

// The writer's clock in milliseconds, and `waiting(until)` told on the writer each time it
// waits for the spacing to end; the spacing starts afresh. Empty restores the steady clock.
// A test's clock moves when the test calls settingsWriterClockMoved().
void setSettingsWriterClockForTests(std::function<qint64()> now, std::function<void(qint64 until)> waiting = {});
void settingsWriterClockMoved();

} // namespace veltrane
