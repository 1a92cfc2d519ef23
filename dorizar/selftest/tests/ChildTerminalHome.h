#pragma once

// A home folder of its own for a terminal started as a child process, whose data folder
// already holds the user's files that a harness run must leave as they are.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

namespace veltrane::testing_support {

class ChildTerminalHome {
public:
    bool isValid() const { return home_.isValid(); }
    QString filePath(const QString& relative) const { return home_.filePath(relative); }
    // The user's application data folder under this home.
    QString appData() const { return filePath(QStringLiteral("data/Veltrane Zorevav/Veltrane Dorizar")); }

    // Writes a file under the user's data folder; false when it could not be written.
    bool writeUserFile(const QString& relative, const QByteArray& bytes) const
    {
        const QString path = appData() + u'/' + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    QByteArray userFile(const QString& relative) const { return bytesOf(appData() + u'/' + relative); }

    // Only what the terminal needs, every folder inside this home.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env;
        env.insert(QStringLiteral("HOME"), home_.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
        return env;
    }

    static QByteArray bytesOf(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir home_;
};

} // namespace veltrane::testing_support
