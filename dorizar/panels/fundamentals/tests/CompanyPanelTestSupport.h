// Shared pieces of the company panel tests: a backend stand-in on a free loopback port with
// the terminal pointed at it; paintings are recorded by the painted-panel kit.
#pragma once

#include "marketdata/PanelDataFetcher.h"
#include "services/BackendAddress.h"

#include "BackendStandin.h"
#include "IsolatedHomeFixture.h"
#include "PaintRecording.h"

#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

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

// The terminal pointed at a stand-in, with no capture, fixture or screenshot switch and no
// session token.
class CompanyPanelFixture : public IsolatedHomeFixture {
protected:
    CompanyPanelFixture() { panelTestApp(); }

    void SetUp() override
    {
        IsolatedHomeFixture::SetUp();
        backend = std::make_unique<standin::BackendStandin>();
        ASSERT_TRUE(backend->start()) << backend->errorString().toStdString();
        backendUrl.emplace("VELTRANE_BACKEND_URL", backend->httpUrl().toString().toStdString());
        setSessionTokenSource([] { return QString(); });
    }

    void TearDown() override
    {
        setSessionTokenSource({});
        backendUrl.reset();
        backend.reset();
        IsolatedHomeFixture::TearDown();
    }

    QList<standin::HttpRequest> requestsTo(const char* path) const
    {
        return backend->recorder().requests(QLatin1String(path));
    }
    bool waitForRequests(const char* path, qsizetype count) const
    {
        return QTest::qWaitFor([&] { return requestsTo(path).size() >= count; }, kCompanyWaitMs);
    }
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

    std::unique_ptr<standin::BackendStandin> backend;
    std::optional<ScopedEnv> backendUrl;
    ScopedEnv capture{"VELTRANE_CAPTURE", std::nullopt};
    ScopedEnv fixtures{"VELTRANE_PANEL_FIXTURES", std::nullopt};
    ScopedEnv fixturesRecord{"VELTRANE_PANEL_FIXTURES_RECORD", std::nullopt};
    ScopedEnv shotNoNet{"VELTRANE_SHOT_NO_NET", std::nullopt};
    ScopedEnv dialogShot{"VELTRANE_DIALOGSHOT", std::nullopt};
};

} // namespace veltrane::testing_support
