#pragma once

// Whole files a trader's action writes (an export, a saved list), off the GUI thread: one
// writer thread writes each as a save file (temporary, flush, rename), in the order handed
// over, and the outcome is told on the GUI thread once the file is on disk or has failed.

#include <QByteArray>
#include <QString>

#include <functional>

class QObject;

namespace veltrane {

// `done(written)` runs on the GUI thread while `receiver` lives. The folder is not made: a
// path a trader chose names one that is there. `area` starts the ERROR line of a failure.
void writeFileBehind(QObject* receiver, QString path, QByteArray bytes, std::function<void(bool written)> done,
                     const char* area);

// The same for a file the terminal keeps in its own data folder: the writer makes the folder
// first, so naming the file on a click makes nothing on the GUI thread.
void writeOwnFileBehind(QObject* receiver, QString path, QByteArray bytes, std::function<void(bool written)> done,
                        const char* area);

// The same for a writer that is no QObject: `written(ok)` runs on the writer's thread (a log
// line, no more), the failure's own ERROR left to it.
void writeFileBehind(QString path, QByteArray bytes, std::function<void(bool written)> written);

// File work of a trader's action that reads and writes (a copy, a save that names its file):
// `work` runs on the file writer's thread and gives the failure's text, empty when it
// landed; `done(error)` runs on the GUI thread while `receiver` lives.
void fileWorkBehind(QObject* receiver, std::function<QString()> work, std::function<void(const QString& error)> done);

// File work no one waits to hear of (a copy kept at quit): `work` runs on the file writer's
// thread and logs its own failure.
void fileWorkBehind(std::function<void()> work);

// Blocks until every file handed over is written or has failed, its outcome posted to the
// GUI thread. At quit, and in tests.
void waitForFilesBehind();

} // namespace veltrane
