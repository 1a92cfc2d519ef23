#pragma once

// The texts the desk shows, for a language census of the whole window: with
// VELTRANE_SHOWN_TEXTS=<file>, every few seconds after the window shows, each visible
// top-level window is painted to a text-keeping device in each of its views (every tab and
// stacked page, shown in turn) and the texts of the interface seen so far, data left out
// (InterfaceTexts.h), are written to the file, one a line under the window's class
// ("# <class>"); a menu or a dialog
// is read as soon as it shows, however briefly it stays. Painting the
// whole desk takes the GUI thread for a while: a census tool, never set in a trader's run.

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace veltrane {

class ShownTexts : public QObject {
public:
    static constexpr int kEveryMs = 5000;

    // Null unless VELTRANE_SHOWN_TEXTS names a file.
    static ShownTexts* fromEnvironment(QObject* parent);

    ShownTexts(QString path, QObject* parent);

    // Reads every visible top-level window now; the file is written behind.
    void collect();

    // The lines the file holds: each window's class, then its texts, once each.
    QStringList lines() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // False for a window not shown.
    bool readWindow(QWidget* window);
    void writeBehind();

    QString path_;
    QTimer timer_;
    QStringList windows_;
    QHash<QString, QStringList> texts_;
    QHash<QString, QSet<QString>> seen_;
};

} // namespace veltrane
