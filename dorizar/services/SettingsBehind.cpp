#include "services/SettingsBehind.h"

#include "services/Logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QSettings>
#include <QThreadPool>

#include <utility>

namespace veltrane {
namespace {

// Changes handed over and not yet in the file, by key, with the serial of their batch.
struct OnTheirWay {
    QMutex mutex;
    quint64 lastSerial = 0;
    QHash<QString, std::pair<quint64, QVariant>> values;
};

OnTheirWay& onTheirWay()
{
    static OnTheirWay pending;
    return pending;
}

quint64 holdUntilLanded(const QList<SettingChange>& changes)
{
    OnTheirWay& pending = onTheirWay();
    const QMutexLocker lock(&pending.mutex);
    const quint64 serial = ++pending.lastSerial;
    for (const SettingChange& change : changes)
        pending.values.insert(change.key, {serial, change.value});
    return serial;
}

// A key changed again by a later batch stays held for that one.
void releaseLanded(const QList<SettingChange>& changes, quint64 serial)
{
    OnTheirWay& pending = onTheirWay();
    const QMutexLocker lock(&pending.mutex);
    for (const SettingChange& change : changes) {
        const auto held = pending.values.constFind(change.key);
        if (held != pending.values.cend() && held->first == serial)
            pending.values.erase(held);
    }
}

// One thread, so changes land in the order they were made.
QThreadPool& settingsWriter()
{
    static QThreadPool* pool = [] {
        auto* created = new QThreadPool;
        created->setMaxThreadCount(1);
        created->setObjectName(QStringLiteral("settings-writer"));
        // Nothing handed over is lost to a quit.
        qAddPostRoutine(waitForSettingsBehind);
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
    settings.sync();
    if (settings.status() == QSettings::NoError)
        return true;
    logFormat(LogLevel::Error, "settings: {} change(s) could not be written to {}", changes.size(),
              settings.fileName().toStdString());
    return false;
}

} // namespace

void writeSettingsBehind(QList<SettingChange> changes, std::function<void(bool written)> landed)
{
    if (changes.isEmpty())
        return;
    const QString file = QSettings().fileName();
    const quint64 serial = holdUntilLanded(changes);
    settingsWriter().start([file, serial, changes = std::move(changes), landed = std::move(landed)] {
        const bool written = apply(file, changes);
        releaseLanded(changes, serial);
        if (landed)
            landed(written);
    });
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

QVariant settingValue(const QString& key, const QVariant& fallback)
{
    {
        OnTheirWay& pending = onTheirWay();
        const QMutexLocker lock(&pending.mutex);
        const auto held = pending.values.constFind(key);
        if (held != pending.values.cend())
            return held->second.isValid() ? held->second : fallback;
    }
    return QSettings().value(key, fallback);
}

QStringList settingKeysOnTheirWay(const QString& prefix)
{
    OnTheirWay& pending = onTheirWay();
    const QMutexLocker lock(&pending.mutex);
    QStringList keys;
    for (auto held = pending.values.cbegin(); held != pending.values.cend(); ++held) {
        if (held.key().startsWith(prefix))
            keys.append(held.key());
    }
    return keys;
}

void waitForSettingsBehind()
{
    settingsWriter().waitForDone();
}

} // namespace veltrane
