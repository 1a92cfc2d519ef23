// Shared pieces of the company panel tests: a backend stand-in on a free loopback port with
// the terminal pointed at it; paintings are recorded by the painted-panel kit.
#pragma once

#include "marketdata/PanelDataFetcher.h"

#include "BackendStandin.h"
#include "PaintRecording.h"
#include "StandinPanelFixture.h"

#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace veltrane::testing_support {

constexpr int kCompanyWaitMs = 5000;

inline standin::HttpReply jsonBody(const QByteArray& body, int delayMs = 0, int status = 200)
{
    standin::HttpReply reply;
    reply.status = status;
    reply.headers = {{"Content-Type", "application/json"}};
    reply.body = body;
    reply.delayMs = delayMs;
    return reply;
}

// The terminal pointed at a stand-in with no session token.
class CompanyPanelFixture : public StandinPanelFixture {
protected:
    CompanyPanelFixture() { sessionToken = QString(); }

    static bool waitFor(const std::function<bool()>& predicate)
    {
        return QTest::qWaitFor(predicate, kCompanyWaitMs);
    }
    // Runs `act` and waits for the fetcher's next answer or failure.
    static bool settledBy(PanelDataFetcher* fetcher, const std::function<void()>& act)
    {
        QSignalSpy answered(fetcher, &PanelDataFetcher::fetched);
        QSignalSpy failed(fetcher, &PanelDataFetcher::failed);
        act();
        return waitFor([&] { return !answered.isEmpty() || !failed.isEmpty(); });
    }
    // The request the panel's fetcher has in flight, if any.
    static QNetworkReply* replyInFlight(QObject& panel)
    {
        const QList<QNetworkReply*> replies = panel.findChildren<QNetworkReply*>();
        return replies.isEmpty() ? nullptr : replies.last();
    }
};

} // namespace veltrane::testing_support
