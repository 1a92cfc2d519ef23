// A value handed to a queued slot on the GUI thread from a worker thread, by a signal or by
// QMetaObject::invokeMethod. "handover" leaves the value alone after the post; "race" writes it
// again while the slot reads it, which ThreadSanitizer must report whatever the suppressions.
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

#include <cstdio>
#include <cstring>
#include <thread>

namespace {

class TsanCanarySender : public QObject {
    Q_OBJECT
signals:
    void ready();
};

// Not atomic on purpose.
int tsanCanaryValue = 0;
int tsanCanarySeen = 0;

void tsanCanaryTake()
{
    tsanCanarySeen = tsanCanaryValue;
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool race = argc > 1 && std::strcmp(argv[1], "race") == 0;
    const bool bySignal = argc > 2 && std::strcmp(argv[2], "signal") == 0;
    QObject receiver;
    TsanCanarySender sender;
    QObject::connect(&sender, &TsanCanarySender::ready, &receiver, &tsanCanaryTake, Qt::QueuedConnection);
    std::thread worker([&] {
        tsanCanaryValue = 1;
        if (bySignal)
            emit sender.ready();
        else
            QMetaObject::invokeMethod(&receiver, &tsanCanaryTake, Qt::QueuedConnection);
        if (race)
            tsanCanaryValue = 2;
    });
    const int result = app.exec();
    worker.join();
    std::printf("seen %d\n", tsanCanarySeen);
    return result;
}

#include "TsanCanary.moc"
