#pragma once

// The depth subscriptions the charts and ladders hold on the market stream: one symbol per
// holder, moved by asking for the new symbol before the old one goes, and dropped when the
// holder goes. Held by the main window; the chart helpers' holdSymbolStream and
// releaseSymbolStream come here.

#include <QHash>
#include <QObject>
#include <QString>

namespace veltrane {

class MainShellWindow;

// A QObject only to be the context of the holders' `destroyed` connections, so none
// outlives it.
class ChartStreamHolds : public QObject {
public:
    explicit ChartStreamHolds(MainShellWindow& shell);

    // Holds the streamable `symbol` for the holder, moving what it held; the first hold
    // watches the holder so its subscription goes with it.
    void hold(QObject* holder, const QString& symbol);
    // Drops the holder's subscription; the entry stays, empty, so a holder that holds again
    // is not watched twice.
    void release(QObject* holder);
    // Moves one hold, `held` being the symbol it holds: the new one is asked for before the
    // old one goes, and `held` takes the new symbol. Every chart moves its hold through here.
    void moveHold(QString& held, const QString& symbol);

private:
    void onHolderDestroyed(QObject* gone);

    MainShellWindow& shell_;
    QHash<const QObject*, QString> holds_;
};

} // namespace veltrane
