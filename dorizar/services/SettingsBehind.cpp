#include "services/SettingsBehind.h"

#include "services/Logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QSettings>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>

namespace veltrane {
namespace {

// Changes handed over and not yet in the file, by file and key, with the serial of their
// batch: a change on its way to one store is never read from another (a test's, a profile's).
struct OnTheirWay {
    QMutex mutex;
    quint64 lastSerial = 0;
    QHash<QString, std::pair<quint64, QVariant>> values;
};

// Kept for the process, like the writer: a change handed over at quit lands after the
// statics of the program are gone.
OnTheirWay& onTheirWay()
{
    static OnTheirWay* pending = new OnTheirWay;
    return *pending;
}

QString heldKey(const QString& file, const QString& key)
{
    return file + QChar(0) + key;
}

// Held while the writer replaces the file and while this process reads it through
// settingValue(): a QSettings that reads the old file and stats the new one keeps the old
// keys under the new file's stamp, and never reads the file again until it changes.
QMutex& fileSwap()
{
    static QMutex* mutex = new QMutex;
    return *mutex;
}

// Reads that found the writer replacing the file and went on without waiting for it.
std::atomic<int>& racedReads()
{
    static std::atomic<int> count{0};
    return count;
}

// A read never waits for the writer's write and flush to disk: one that finds it under way
// goes on (what is being written is still answered from the changes on their way, the rest of
// the old file is as good) and is counted, so the writer then moves the file's stamp on and
// every QSettings reads the file again.
class SwapReadGuard {
public:
    SwapReadGuard() : locked_(fileSwap().tryLock())
    {
        if (!locked_)
            racedReads().fetch_add(1);
    }
    ~SwapReadGuard()
    {
        if (locked_)
            fileSwap().unlock();
    }
    SwapReadGuard(const SwapReadGuard&) = delete;
    SwapReadGuard& operator=(const SwapReadGuard&) = delete;

private:
    bool locked_;
};

std::function<void()>& writeHook()
{
    static std::function<void()> hook;
    return hook;
}

// Moves the file's modification time a millisecond on, so a stamp a raced read kept is stale.
void moveStampOn(const QString& path)
{
    struct stat info {};
    const QByteArray name = QFile::encodeName(path);
    if (::stat(name.constData(), &info) != 0)
        return;
    timespec times[2] = {info.st_atim, info.st_mtim};
    times[1].tv_nsec += 1'000'000;
    if (times[1].tv_nsec >= 1'000'000'000) {
        times[1].tv_nsec -= 1'000'000'000;
        ++times[1].tv_sec;
    }
    ::utimensat(AT_FDCWD, name.constData(), times, 0);
}

// A QSettings reads the file as it is made: while the writer replaces it, too.
QString storeFileName()
{
    const SwapReadGuard guard;
    return QSettings().fileName();
}

// The store's file when any change is on its way, else empty: most reads find none.
QString fileWithChangesOnTheirWay()
{
    {
        OnTheirWay& pending = onTheirWay();
        const QMutexLocker lock(&pending.mutex);
        if (pending.values.isEmpty())
            return {};
    }
    return storeFileName();
}

quint64 holdUntilLanded(const QString& file, const QList<SettingChange>& changes)
{
    OnTheirWay& pending = onTheirWay();
    const QMutexLocker lock(&pending.mutex);
    const quint64 serial = ++pending.lastSerial;
    for (const SettingChange& change : changes)
        pending.values.insert(heldKey(file, change.key), {serial, change.value});
    return serial;
}

// A key changed again by a later batch stays held for that one.
void releaseLanded(const QString& file, const QList<SettingChange>& changes, quint64 serial)
{
    OnTheirWay& pending = onTheirWay();
    const QMutexLocker lock(&pending.mutex);
    for (const SettingChange& change : changes) {
        const auto held = pending.values.constFind(heldKey(file, change.key));
        if (held != pending.values.cend() && held->first == serial)
            pending.values.erase(held);
    }
}

std::atomic<bool>& writerClosed()
{
    static std::atomic<bool> closed{false};
    return closed;
}

// One thread, so changes land in the order they were made.
QThreadPool& settingsWriter()
{
    static QThreadPool* pool = [] {
        auto* created = new QThreadPool;
        created->setMaxThreadCount(1);
        created->setObjectName(QStringLiteral("settings-writer"));
        // Nothing handed over is lost to a quit, and nothing lands while the program's
        // statics are destroyed: past the exit, changes are written where they are made.
        qAddPostRoutine(waitForSettingsBehind);
        std::atexit([] {
            waitForSettingsBehind();
            writerClosed().store(true);
        });
        return created;
    }();
    return *pool;
}

} // namespace

QString settingsWriterPath(const QString& file)
{
#ifdef Q_OS_LINUX
    static const bool rootReachable = QFileInfo(QStringLiteral("/proc/self/root")).isDir();
    if (rootReachable && QDir::isAbsolutePath(file))
        return QStringLiteral("/proc/self/root") + QDir::cleanPath(file);
#endif
    return file;
}

namespace {

// Into the file that was the store when the changes were made: a test, or a profile switch,
// may point the store elsewhere before they land.
bool apply(const QString& file, const QList<SettingChange>& changes)
{
    QSettings settings(settingsWriterPath(file), QSettings::IniFormat);
    for (const SettingChange& change : changes) {
        if (change.value.isValid())
            settings.setValue(change.key, change.value);
        else
            settings.remove(change.key);
    }
    {
        const QMutexLocker lock(&fileSwap());
        racedReads().store(0);
        if (const std::function<void()>& hook = writeHook())
            hook();
        settings.sync();
        if (racedReads().exchange(0) > 0)
            moveStampOn(settings.fileName());
    }
    if (settings.status() == QSettings::NoError)
        return true;
    logFormat(LogLevel::Error, "settings: {} change(s) could not be written to {}", changes.size(),
              settings.fileName().toStdString());
    return false;
}

// Batches handed over and not yet taken by the writer. A burst (a key per keystroke) is
// taken whole: one write and one sync of the file for all of it, the last value of a key
// winning, each batch told once the file holds it.
struct Handover {
    QString file;
    quint64 serial = 0;
    QList<SettingChange> changes;
    std::function<void(bool written)> landed;
};

struct Handovers {
    QMutex mutex;
    QList<Handover> queued;
};

Handovers& handovers()
{
    static Handovers* waiting = new Handovers;
    return *waiting;
}

void landQueued()
{
    QList<Handover> taken;
    {
        Handovers& waiting = handovers();
        const QMutexLocker lock(&waiting.mutex);
        taken.swap(waiting.queued);
    }
    for (qsizetype first = 0; first < taken.size();) {
        qsizetype end = first;
        QList<SettingChange> changes;
        while (end < taken.size() && taken[end].file == taken[first].file)
            changes.append(taken[end++].changes);
        const bool written = apply(taken[first].file, changes);
        for (qsizetype i = first; i < end; ++i) {
            releaseLanded(taken[i].file, taken[i].changes, taken[i].serial);
            if (taken[i].landed)
                taken[i].landed(written);
        }
        first = end;
    }
}

} // namespace

void writeSettingsBehind(QList<SettingChange> changes, std::function<void(bool written)> landed)
{
    if (changes.isEmpty() && !landed)
        return;
    QString file = storeFileName();
    if (writerClosed().load()) {
        const bool written = apply(file, changes);
        if (landed)
            landed(written);
        return;
    }
    const quint64 serial = holdUntilLanded(file, changes);
    Handovers& waiting = handovers();
    const QMutexLocker lock(&waiting.mutex);
    // A writer task already waiting takes this batch with the ones before it.
    const bool taskWaiting = !waiting.queued.isEmpty();
    waiting.queued.append(Handover{std::move(file), serial, std::move(changes), std::move(landed)});
    if (!taskWaiting)
        settingsWriter().start(landQueued);
}

void writeSettingsBehindThen(QObject* receiver, QList<SettingChange> changes, std::function<void(bool written)> then)
{
    const QPointer<QObject> guard(receiver);
    writeSettingsBehind(std::move(changes), [guard, then = std::move(then)](bool written) {
        // Posted to the application object, which outlives every receiver; the guard is read
        // on the GUI thread only.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, then, written] {
                if (guard)
                    then(written);
            },
            Qt::QueuedConnection);
    });
}

bool settingOnItsWay(const QString& plainKey, QVariant* value)
{
    const QString file = fileWithChangesOnTheirWay();
    if (file.isEmpty())
        return false;
    const QString key = heldKey(file, plainKey);
    OnTheirWay& pending = onTheirWay();
    const QMutexLocker lock(&pending.mutex);
    quint64 latest = 0;
    const auto held = pending.values.constFind(key);
    if (held != pending.values.cend()) {
        latest = held->first;
        *value = held->second;
    }
    // A removed group takes its keys with it, unless one was set again after.
    for (auto group = pending.values.cbegin(); group != pending.values.cend(); ++group) {
        if (group->first > latest && !group->second.isValid() && key.size() > group.key().size()
            && key.startsWith(group.key()) && key.at(group.key().size()) == u'/') {
            latest = group->first;
            *value = QVariant();
        }
    }
    return latest != 0;
}

QVariant settingValue(const QString& key, const QVariant& fallback)
{
    QVariant held;
    if (settingOnItsWay(key, &held))
        return held.isValid() ? held : fallback;
    const SwapReadGuard guard;
    return QSettings().value(key, fallback);
}

SettingsBatch::~SettingsBatch()
{
    sync();
}

QString SettingsBatch::fullKey(const QString& key) const
{
    if (groups_.isEmpty())
        return key;
    return groups_.join(u'/') + u'/' + key;
}

void SettingsBatch::beginGroup(const QString& prefix)
{
    groups_.append(prefix);
}

void SettingsBatch::endGroup()
{
    if (!groups_.isEmpty())
        groups_.removeLast();
}

void SettingsBatch::setValue(const QString& key, const QVariant& value)
{
    changes_.append({fullKey(key), value});
}

void SettingsBatch::remove(const QString& key)
{
    changes_.append({fullKey(key), QVariant()});
}

QVariant SettingsBatch::value(const QString& key, const QVariant& fallback) const
{
    const QString full = fullKey(key);
    for (auto change = changes_.crbegin(); change != changes_.crend(); ++change) {
        if (change->key == full)
            return change->value.isValid() ? change->value : fallback;
        if (!change->value.isValid() && full.startsWith(change->key + u'/'))
            return fallback;
    }
    return settingValue(full, fallback);
}

bool SettingsBatch::contains(const QString& key) const
{
    return value(key).isValid();
}

void SettingsBatch::sync(std::function<void(bool written)> landed)
{
    writeSettingsBehind(std::exchange(changes_, {}), std::move(landed));
}

QStringList settingChildGroups(const QString& group)
{
    // The changes on their way first, then the file: a change that lands between the two
    // reads is then in the file, where read the other way round it would be in neither.
    const QString prefix = heldKey(storeFileName(), group + u'/');
    struct Change {
        quint64 serial;
        QString rest;
        bool removal;
    };
    QList<Change> changed;
    {
        OnTheirWay& pending = onTheirWay();
        const QMutexLocker lock(&pending.mutex);
        for (auto held = pending.values.cbegin(); held != pending.values.cend(); ++held) {
            if (held.key().startsWith(prefix))
                changed.append({held->first, held.key().mid(prefix.size()), !held->second.isValid()});
        }
    }
    QStringList groups;
    {
        const SwapReadGuard guard;
        QSettings settings;
        settings.beginGroup(group);
        groups = settings.childGroups();
    }
    std::sort(changed.begin(), changed.end(), [](const Change& a, const Change& b) { return a.serial < b.serial; });
    for (const Change& change : changed) {
        const qsizetype slash = change.rest.indexOf(u'/');
        if (slash < 0 && change.removal)
            groups.removeAll(change.rest);
        else if (slash > 0 && !change.removal && !groups.contains(change.rest.left(slash)))
            groups.append(change.rest.left(slash));
    }
    return groups;
}

QStringList settingKeysOnTheirWay(const QString& plainPrefix)
{
    const QString file = fileWithChangesOnTheirWay();
    if (file.isEmpty())
        return {};
    const QString fileKeys = heldKey(file, QString());
    const QString prefix = fileKeys + plainPrefix;
    OnTheirWay& pending = onTheirWay();
    const QMutexLocker lock(&pending.mutex);
    QStringList keys;
    for (auto held = pending.values.cbegin(); held != pending.values.cend(); ++held) {
        if (held.key().startsWith(prefix))
            keys.append(held.key().mid(fileKeys.size()));
    }
    return keys;
}

void waitForSettingsBehind()
{
    settingsWriter().waitForDone();
}

void setSettingsWriteHookForTests(std::function<void()> hook)
{
    writeHook() = std::move(hook);
}

} // namespace veltrane
