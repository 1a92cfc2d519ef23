#pragma once

// A backend stand-in whose replay route takes every request and answers none while the
// test runs, so the level backfiller's jobs stay in flight one after the other and the
// requests show which window of which symbol it asked for, in order.

#include "journal/HistoricalTickFetcher.h"
#include "journal/LevelBackfiller.h"

#include "BackendStandin.h"
#include "StandinOnLoopback.h"

#include <QList>
#include <QPair>

namespace veltrane::testing_support {

// (symbol, from) of every replay window the backfiller asked `backend` for, oldest first.
inline QList<QPair<QString, qint64>> replayWindowsAsked(standin::BackendStandin& backend)
{
    QList<QPair<QString, qint64>> windows;
    for (const standin::HttpRequest& request :
         backend.recorder().requests(QLatin1String(HistoricalTickFetcher::kTicksPath)))
        windows.append({request.queryItem(QStringLiteral("symbol")),
                        request.queryItem(QStringLiteral("from")).toLongLong()});
    return windows;
}

class HeldReplayTicks : public StandinOnLoopback {
public:
    // Held before anything turns the event loop, so no request goes out unheld.
    ::testing::AssertionResult start()
    {
        ::testing::AssertionResult started = startStandin();
        if (!started)
            return started;
        standin::Fault held;
        held.kind = standin::Fault::Kind::Delay;
        held.delayMs = standin::kMaxFaultDelayMs;
        backend->setFault(QLatin1String(HistoricalTickFetcher::kTicksPath), held);
        return started;
    }
    // The backfiller outlives every test: nothing of it may still wait on this stand-in.
    ~HeldReplayTicks() { LevelBackfiller::instance().cancelAll(); }

    // (symbol, from) of every window asked for, oldest first.
    QList<QPair<QString, qint64>> asked() { return replayWindowsAsked(*backend); }
};

} // namespace veltrane::testing_support
