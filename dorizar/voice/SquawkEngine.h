// The squawk box: spoken call-outs queued and read out one at a time. Until speech is
// built it keeps the lines it was asked to read back.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace veltrane {

class SquawkEngine : public QObject {
    Q_OBJECT
public:
    static SquawkEngine& instance()
    {
        static SquawkEngine* engine = new SquawkEngine;
        return *engine;
    }

    // A short confirmation spoken at the next pump.
    void readBack(const QString& text) { readBacks_.append(text); }
    const QStringList& readBacks() const { return readBacks_; }

signals:
    void sessionMarkReached(const QString& mark);

private:
    SquawkEngine() = default;

    QStringList readBacks_;
};

} // namespace veltrane
