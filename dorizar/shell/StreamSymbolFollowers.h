// Who follows which symbol's prints on the market stream: the symbol bus, each watchlist
// entry, the pinned crypto pair. A symbol is subscribed while one follower holds it and
// released when the last one moves on, so the stream's symbols do not only accumulate.
// GUI thread only.
#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

namespace veltrane {

class StreamSymbolFollowers : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Moves `follower` to `symbol`; an empty symbol lets go of the old one. The new symbol
    // is joined before the old one is left, so a shared feed never has a gap.
    void follow(const QString& follower, const QString& symbol);
    int followers(const QString& symbol) const { return counts_.value(symbol); }
    QString symbolOf(const QString& follower) const { return held_.value(follower); }
    // Every symbol with at least one follower, for a stream client attached late.
    QStringList symbols() const { return counts_.keys(); }

signals:
    void firstFollowerJoined(const QString& symbol);
    void lastFollowerLeft(const QString& symbol);

private:
    QHash<QString, QString> held_;
    QHash<QString, int> counts_;
};

} // namespace veltrane
