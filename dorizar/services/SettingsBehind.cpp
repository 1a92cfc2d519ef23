#include "services/SettingsBehind.h"

#include "services/Logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QPointer>
#include <QSettings>
#include <QThreadPool>
#include <QWaitCondition>
#include <QDeadlineTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace veltrane {
namespace {

using Values = QMap<QString, QVariant>;

// One settings file's store: what the run has set, whole.
struct FileStore {
    Values values;
    quint64 changedSerial = 0; // the last hand-over that changed it
    quint64 writtenSerial = 0; // the last one the file holds
};

struct Stores {
    QMutex mutex;
    quint64 lastSerial = 0;
    QHash<QString, std::shared_ptr<FileStore>> byFile;
    // Each store's file, by the names it is made from and the folder's moves.
    QHash<QString, QString> fileNames;
    int moves = 0;
};

// Kept for the process, like the writer: a change handed over at quit lands after the
// statics of the program are gone.
Stores& stores()
{
    static Stores* held = new Stores;
    return *held;
}

// QSettings' own spelling of a key: no empty sections, '/' between them.
QString normalizedKey(const QString& key)
{
    QString out;
    out.reserve(key.size());
    for (const QChar ch : key) {
        const bool slash = ch == u'/' || ch == u'\\';
        if (slash) {
            if (!out.isEmpty() && !out.endsWith(u'/'))
                out.append(u'/');
        } else {
            out.append(ch);
        }
    }
    if (out.endsWith(u'/'))
        out.chop(1);
    return out;
}

QString groupPrefix(const QString& group)
{
    const QString normal = normalizedKey(group);
    return normal.isEmpty() ? QString() : normal + u'/';
}

// A removal takes the key and every key under it, as QSettings::remove does.
void applyTo(Values& values, const SettingChange& change)
{
    const QString key = normalizedKey(change.key);
    if (change.value.isValid()) {
        values.insert(key, change.value);
        return;
    }
    if (key.isEmpty()) {
        values.clear();
        return;
    }
    values.remove(key);
    const QString prefix = key + u'/';
    for (auto it = values.lowerBound(prefix); it != values.end() && it.key().startsWith(prefix);)
        it = values.erase(it);
}

Values readFile(const QString& file)
{
    // By the writer's name of the file: a QSettings of the file's own name with changes not
    // yet synced would write them while this reads.
    const QSettings settings(settingsWriterPath(file), QSettings::IniFormat);
    Values values;
    for (const QString& key : settings.allKeys())
        values.insert(key, settings.value(key));
    return values;
}

// The store of `file`, read from the file the first time. Called holding the stores' lock.
FileStore& storeOf(Stores& all, const QString& file)
{
    std::shared_ptr<FileStore>& store = all.byFile[file];
    if (!store) {
        store = std::make_shared<FileStore>();
        store->values = readFile(file);
    }
    return *store;
}

// A store's file by the names it is made from (none: the default store, QSettings()). Asked
// of QSettings only when the names, the default format or the folder changed: a QSettings
// reads the file as it is made.
QString storeFileNamed(const QString& organisation, const QString& application)
{
    const bool byDefault = organisation.isNull();
    Stores& all = stores();
    QString key = byDefault ? QCoreApplication::organizationName() + QChar(0) + QCoreApplication::applicationName()
                                  + QChar(0) + QString::number(QSettings::defaultFormat())
                            : QStringLiteral("named") + QChar(0) + organisation + QChar(0) + application;
    {
        const QMutexLocker lock(&all.mutex);
        key += QChar(0) + QString::number(all.moves);
        if (const auto known = all.fileNames.constFind(key); known != all.fileNames.cend())
            return *known;
    }
    QString file = byDefault ? QSettings().fileName() : QSettings(organisation, application).fileName();
    const QMutexLocker lock(&all.mutex);
    all.fileNames.insert(key, file);
    return file;
}

QString storeFileName()
{
    return storeFileNamed(QString(), QString());
}

// Changes handed over and not yet in the file, by file and key, with the serial of their
// batch: a change on its way to one store is never read from another (a test's, a profile's).
struct OnTheirWay {
    QMutex mutex;
    QHash<QString, std::pair<quint64, QVariant>> values;
};

OnTheirWay& onTheirWay()
{
    static OnTheirWay* pending = new OnTheirWay;
    return *pending;
}

QString heldKey(const QString& file, const QString& key)
{
    return file + QChar(0) + key;
}

void holdUntilLanded(const QString& file, const QList<SettingChange>& changes, quint64 serial)
{
    OnTheirWay& pending = onTheirWay();
    const QMutexLocker lock(&pending.mutex);
    for (const SettingChange& change : changes)
        pending.values.insert(heldKey(file, normalizedKey(change.key)), {serial, change.value});
}

// A key changed again by a later batch stays held for that one.
void releaseLanded(const QString& file, const QList<SettingChange>& changes, quint64 serial)
{
    OnTheirWay& pending = onTheirWay();
    const QMutexLocker lock(&pending.mutex);
    for (const SettingChange& change : changes) {
        const auto held = pending.values.constFind(heldKey(file, normalizedKey(change.key)));
        if (held != pending.values.cend() && held->first == serial)
            pending.values.erase(held);
    }
}

std::function<void()>& writeHook()
{
    static std::function<void()> hook;
    return hook;
}

std::atomic<bool>& writerClosed()
{
    static std::atomic<bool> closed{false};
    return closed;
}

// The writer writes at most once a spacing: a change after a quiet stretch lands at once,
// later ones when the spacing since the write before is over, whole with whatever came
// meanwhile. What someone waits for (quit, a mode's last word, a change whose landing is
// awaited) lands at once.
constexpr qint64 kSettingsWriteSpacingMs = 250;

struct Pacing {
    QMutex mutex;
    QWaitCondition moved;
    std::function<qint64()> clock; // a test's; empty: the steady clock
    std::function<void(qint64 until)> waiting;
    bool wroteOnce = false;
    qint64 lastWriteMs = 0;
    int flushing = 0; // waits for the writer under way
    int awaited = 0;  // changes handed over whose landing someone waits for
};

Pacing& pacing()
{
    static Pacing* held = new Pacing;
    return *held;
}

qint64 pacingNowMs(const Pacing& paced)
{
    if (paced.clock)
        return paced.clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// On the writer, before it takes what is queued.
void waitForWriteTurn()
{
    Pacing& paced = pacing();
    const QMutexLocker lock(&paced.mutex);
    while (paced.flushing == 0 && paced.awaited == 0 && paced.wroteOnce) {
        const qint64 due = paced.lastWriteMs + kSettingsWriteSpacingMs;
        const qint64 now = pacingNowMs(paced);
        if (now >= due)
            break;
        if (paced.waiting)
            paced.waiting(due);
        // A test's clock moves only when the test says so.
        if (paced.clock)
            paced.moved.wait(&paced.mutex);
        else
            paced.moved.wait(&paced.mutex, QDeadlineTimer(due - now));
    }
    // The write about to start takes every change queued, the awaited ones with them.
    paced.awaited = 0;
    paced.wroteOnce = true;
    paced.lastWriteMs = pacingNowMs(paced);
}

// After the change is queued: the writer's next look at the queue takes it.
void awaitLanding()
{
    Pacing& paced = pacing();
    const QMutexLocker lock(&paced.mutex);
    ++paced.awaited;
    paced.moved.wakeAll();
}

// Lands what is still handed over, then writes where changes are made.
void closeWriterAtExit()
{
    waitForSettingsBehind();
    writerClosed().store(true);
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
        std::atexit(closeWriterAtExit);
        return created;
    }();
    return *pool;
}

void syncFolderOf(const QString& file)
{
    const int folder = ::open(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (folder < 0)
        return;
    ::fsync(folder);
    ::close(folder);
}

// The whole store into a new file beside the old, then renamed over it: the file holds the
// last store or the one before, never a mix, whoever else reads it.
bool persist(const QString& file, const Values& values)
{
    const QString writing = file + QStringLiteral(".writing");
    {
        // Empty first: a store with nothing in it is an empty file, which QSettings, having
        // nothing to write, would not make.
        QDir().mkpath(QFileInfo(writing).absolutePath());
        QFile empty(writing);
        if (!empty.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            logFormat(LogLevel::Error, "settings: {} could not be made: {}", writing.toStdString(),
                      empty.errorString().toStdString());
            return false;
        }
    }
    {
        QSettings out(writing, QSettings::IniFormat);
        // Qt's own statics for settings files are made by the first QSettings and go at
        // exit in the reverse order of their making: a wait registered after them runs
        // first, so no landing is still under way when they are gone.
        static const bool closedBeforeQtsStatics = [] { return std::atexit(closeWriterAtExit) == 0; }();
        static_cast<void>(closedBeforeQtsStatics);
        out.clear(); // what a QSettings of this name still holds
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            out.setValue(it.key(), it.value());
        if (const std::function<void()>& hook = writeHook())
            hook();
        out.sync();
        if (out.status() != QSettings::NoError) {
            logFormat(LogLevel::Error, "settings: the store could not be written to {}", writing.toStdString());
            return false;
        }
    }
    if (std::rename(QFile::encodeName(writing).constData(), QFile::encodeName(file).constData()) != 0) {
        logFormat(LogLevel::Error, "settings: {} could not replace {}: {}", writing.toStdString(), file.toStdString(),
                  std::strerror(errno));
        return false;
    }
    syncFolderOf(file);
    return true;
}

// Writes the store of `file` when the file lacks a change up to `serial`; true when the file
// then holds it.
bool land(const QString& file, quint64 serial)
{
    Stores& all = stores();
    Values snapshot;
    quint64 snapshotSerial = 0;
    {
        const QMutexLocker lock(&all.mutex);
        FileStore& store = storeOf(all, file);
        if (store.writtenSerial >= serial)
            return true;
        snapshot = store.values;
        snapshotSerial = store.changedSerial;
    }
    if (!persist(file, snapshot))
        return false;
    const QMutexLocker lock(&all.mutex);
    FileStore& store = storeOf(all, file);
    store.writtenSerial = std::max(store.writtenSerial, snapshotSerial);
    return true;
}

// Batches handed over and not yet taken by the writer. A burst (a key per keystroke) is
// taken whole: one write of the file for all of it, each batch told once the file holds it.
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
    waitForWriteTurn();
    QList<Handover> taken;
    {
        Handovers& waiting = handovers();
        const QMutexLocker lock(&waiting.mutex);
        taken.swap(waiting.queued);
    }
    for (qsizetype first = 0; first < taken.size();) {
        qsizetype end = first;
        quint64 serial = 0;
        while (end < taken.size() && taken[end].file == taken[first].file)
            serial = std::max(serial, taken[end++].serial);
        const bool written = land(taken[first].file, serial);
        for (qsizetype i = first; i < end; ++i) {
            releaseLanded(taken[i].file, taken[i].changes, taken[i].serial);
            if (taken[i].landed)
                taken[i].landed(written);
        }
        first = end;
    }
}

// Into the store at once; the serial the file must reach to hold them.
quint64 applyToStore(const QString& file, const QList<SettingChange>& changes)
{
    Stores& all = stores();
    const QMutexLocker lock(&all.mutex);
    FileStore& store = storeOf(all, file);
    if (!changes.isEmpty()) {
        store.changedSerial = ++all.lastSerial;
        for (const SettingChange& change : changes)
            applyTo(store.values, change);
    }
    return store.changedSerial;
}

template <typename Read>
auto readStoreOf(const QString& file, Read read)
{
    Stores& all = stores();
    const QMutexLocker lock(&all.mutex);
    return read(storeOf(all, file).values);
}

template <typename Read>
auto readStore(Read read)
{
    return readStoreOf(storeFileName(), read);
}

QStringList childrenOf(const Values& values, const QString& group, bool groups)
{
    const QString prefix = groupPrefix(group);
    QStringList names;
    for (auto it = values.lowerBound(prefix); it != values.cend() && it.key().startsWith(prefix); ++it) {
        const QString rest = it.key().mid(prefix.size());
        const qsizetype slash = rest.indexOf(u'/');
        if (groups && slash > 0) {
            const QString name = rest.left(slash);
            if (names.isEmpty() || names.last() != name)
                names.append(name);
        } else if (!groups && slash < 0) {
            names.append(rest);
        }
    }
    return names;
}

QStringList keysUnder(const Values& values, const QString& group)
{
    const QString prefix = groupPrefix(group);
    QStringList keys;
    for (auto it = values.lowerBound(prefix); it != values.cend() && it.key().startsWith(prefix); ++it)
        keys.append(it.key().mid(prefix.size()));
    return keys;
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

void handOver(QString file, QList<SettingChange> changes, std::function<void(bool written)> landed)
{
    const quint64 serial = applyToStore(file, changes);
    if (writerClosed().load()) {
        const bool written = land(file, serial);
        if (landed)
            landed(written);
        return;
    }
    holdUntilLanded(file, changes, serial);
    const bool awaited = bool(landed);
    {
        Handovers& waiting = handovers();
        const QMutexLocker lock(&waiting.mutex);
        // A writer task already waiting takes this batch with the ones before it.
        const bool taskWaiting = !waiting.queued.isEmpty();
        waiting.queued.append(Handover{std::move(file), serial, std::move(changes), std::move(landed)});
        if (!taskWaiting)
            settingsWriter().start(landQueued);
    }
    if (awaited)
        awaitLanding();
}

} // namespace

void writeSettingsBehind(QList<SettingChange> changes, std::function<void(bool written)> landed)
{
    if (changes.isEmpty() && !landed)
        return;
    handOver(storeFileName(), std::move(changes), std::move(landed));
}

QVariant settingValueIn(const QString& organisation, const QString& application, const QString& key,
                        const QVariant& fallback)
{
    const QString normal = normalizedKey(key);
    return readStoreOf(storeFileNamed(organisation, application),
                       [&](const Values& values) { return values.value(normal, fallback); });
}

void writeSettingBehindIn(const QString& organisation, const QString& application, const QString& key,
                          const QVariant& value)
{
    handOver(storeFileNamed(organisation, application), {{key, value}}, {});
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
    const QString key = heldKey(storeFileName(), normalizedKey(plainKey));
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
    const QString normal = normalizedKey(key);
    return readStore([&](const Values& values) { return values.value(normal, fallback); });
}

QStringList settingChildGroups(const QString& group)
{
    return readStore([&](const Values& values) { return childrenOf(values, group, true); });
}

QStringList settingChildKeys(const QString& group)
{
    return readStore([&](const Values& values) { return childrenOf(values, group, false); });
}

QStringList settingAllKeys(const QString& group)
{
    return readStore([&](const Values& values) { return keysUnder(values, group); });
}

QStringList settingKeysOnTheirWay(const QString& plainPrefix)
{
    const QString fileKeys = heldKey(storeFileName(), QString());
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

QString settingsStoreFileName()
{
    return storeFileName();
}

QString settingsStoreFileNameIn(const QString& organisation, const QString& application)
{
    return storeFileNamed(organisation, application);
}

void reopenSettingsStore(const QString& file)
{
    waitForSettingsBehind();
    Stores& all = stores();
    const QMutexLocker lock(&all.mutex);
    all.byFile.remove(file);
}

void settingsStoreMoved()
{
    waitForSettingsBehind();
    {
        // The files there have had no write of this run to space the next from.
        Pacing& paced = pacing();
        const QMutexLocker lock(&paced.mutex);
        paced.wroteOnce = false;
    }
    Stores& all = stores();
    const QMutexLocker lock(&all.mutex);
    ++all.moves;
    // A store left behind is read again if the folder comes back: what a test wrote there
    // meanwhile is what it holds.
    all.byFile.clear();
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
    const QString full = normalizedKey(fullKey(key));
    for (auto change = changes_.crbegin(); change != changes_.crend(); ++change) {
        const QString changed = normalizedKey(change->key);
        if (changed == full)
            return change->value.isValid() ? change->value : fallback;
        if (!change->value.isValid() && (changed.isEmpty() || full.startsWith(changed + u'/')))
            return fallback;
    }
    return storedValue(full, fallback);
}

QVariant SettingsBatch::storedValue(const QString& key, const QVariant& fallback) const
{
    if (file_.isEmpty())
        return settingValue(key, fallback);
    return readStoreOf(file_, [&](const Values& values) { return values.value(key, fallback); });
}

QString SettingsBatch::fileName() const
{
    return file_.isEmpty() ? storeFileName() : file_;
}

bool SettingsBatch::syncNow()
{
    std::atomic<bool> landed{true};
    sync([&landed](bool ok) { landed = ok; });
    waitForSettingsBehind();
    written_ = landed.load();
    return written_;
}

bool SettingsBatch::contains(const QString& key) const
{
    return value(key).isValid();
}

namespace {

// The store's values under `group` with a batch's changes on top.
Values viewWith(const QString& file, const QString& group, const QList<SettingChange>& changes)
{
    const QString prefix = groupPrefix(group);
    Values view = readStoreOf(file, [&](const Values& values) {
        Values under;
        for (auto it = values.lowerBound(prefix); it != values.cend() && it.key().startsWith(prefix); ++it)
            under.insert(it.key(), it.value());
        return under;
    });
    for (const SettingChange& change : changes)
        applyTo(view, change);
    return view;
}

} // namespace

QStringList SettingsBatch::childGroups() const
{
    return childrenOf(viewWith(fileName(), group(), changes_), group(), true);
}

QStringList SettingsBatch::childKeys() const
{
    return childrenOf(viewWith(fileName(), group(), changes_), group(), false);
}

QStringList SettingsBatch::allKeys() const
{
    return keysUnder(viewWith(fileName(), group(), changes_), group());
}

void SettingsBatch::sync(std::function<void(bool written)> landed)
{
    QList<SettingChange> changes = std::exchange(changes_, {});
    if (changes.isEmpty() && !landed)
        return;
    handOver(fileName(), std::move(changes), std::move(landed));
}

void waitForSettingsBehind()
{
    QThreadPool& writer = settingsWriter();
    Pacing& paced = pacing();
    {
        const QMutexLocker lock(&paced.mutex);
        ++paced.flushing;
        paced.moved.wakeAll();
    }
    writer.waitForDone();
    const QMutexLocker lock(&paced.mutex);
    --paced.flushing;
}

void setSettingsWriteHookForTests(std::function<void()> hook)
{
    writeHook() = std::move(hook);
}

void setSettingsWriterClockForTests(std::function<qint64()> now, std::function<void(qint64 until)> waiting)
{
    waitForSettingsBehind();
    Pacing& paced = pacing();
    const QMutexLocker lock(&paced.mutex);
    paced.clock = std::move(now);
    paced.waiting = std::move(waiting);
    paced.wroteOnce = false;
}

void settingsWriterClockMoved()
{
    Pacing& paced = pacing();
    const QMutexLocker lock(&paced.mutex);
    paced.moved.wakeAll();
}

} // namespace veltrane
