/*
 * Merges the interface texts of visible top-level windows into a record kept per window class,
 * which only grows. A repeating timer drives full rounds through collect(), while an
 * application-wide event filter adds a single reading for a menu or dialog that has just shown.
 * Both paths then hand a snapshot of the whole record to the thread pool, which replaces the file.
 */
#include "app/ShownTexts.h"

#include "ui/InterfaceTexts.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QFile>
#include <QSaveFile>
#include <QThreadPool>
#include <QWidget>

namespace veltrane {

ShownTexts* ShownTexts::fromEnvironment(QObject* parent)
{
    const QString path = qEnvironmentVariable("VELTRANE_SHOWN_TEXTS");
    return path.isEmpty() ? nullptr : new ShownTexts(path, parent);
}

ShownTexts::ShownTexts(QString path, QObject* parent) : QObject(parent), path_(std::move(path))
{
    timer_.setInterval(kEveryMs);
    connect(&timer_, &QTimer::timeout, this, &ShownTexts::collect);
    timer_.start();
    qApp->installEventFilter(this);
}

bool ShownTexts::eventFilter(QObject* watched, QEvent* event)
{
    // A menu or a dialog may be gone before the next round: read it once it has painted.
    if (event->type() == QEvent::Show && (qobject_cast<QMenu*>(watched) || qobject_cast<QDialog*>(watched))) {
        // Runs once control is back in the event loop. The QPointer is null if the window was
        // deleted by then, and `this` as context drops the call with the collector.
        QTimer::singleShot(0, this, [this, window = QPointer<QWidget>(static_cast<QWidget*>(watched))] {
            if (window && readWindow(window))
                writeBehind();
        });
    }
    return false;
}

bool ShownTexts::readWindow(QWidget* window)
{
    if (!window->isVisible() || window->width() <= 0 || window->height() <= 0)
        return false;
    const QString name = QString::fromLatin1(window->metaObject()->className());
    // QHash keeps no order, so windows_ records the classes as first read; windows of one class
    // share an entry.
    if (!texts_.contains(name))
        windows_.append(name);
    QStringList& kept = texts_[name];
    QSet<QString>& seen = seen_[name];
    for (const QString& text : interfaceTexts(*window)) {
        if (!seen.contains(text)) {
            seen.insert(text);
            kept.append(text);
        }
    }
    return true;
}

void ShownTexts::collect()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        readWindow(window);
    writeBehind();
}

void ShownTexts::writeBehind()
{
    // The job owns copies of the path and the joined text, so the worker never touches members the
    // GUI thread goes on changing.
    QThreadPool::globalInstance()->start([path = path_, text = lines().join(QLatin1Char('\n'))] {
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(text.toUtf8() + '\n');
            file.commit();
        }
    });
}

QStringList ShownTexts::lines() const
{
    QStringList out;
    for (const QString& window : windows_) {
        out.append(QStringLiteral("# ") + window);
        out.append(texts_.value(window));
    }
    return out;
}

} // namespace veltrane
