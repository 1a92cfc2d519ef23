#pragma once

// A panel test in a home of its own, with the backend stand-in on 127.0.0.1 that the
// terminal reaches through VELTRANE_BACKEND_URL, and the switches of a live run. Needs the
// stand-in's library (veltrane_standin) and the services' test headers.

#include "services/BackendAddress.h"

#include "BackendStandin.h"
#include "IsolatedHomeFixture.h"
#include "LiveRunSwitches.h"
#include "LogTestSupport.h"
#include "PaintRecording.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

namespace veltrane::testing_support {

class StandinPanelFixture : public IsolatedHomeFixture {
protected:
    StandinPanelFixture() { panelTestApp(); }

    void SetUp() override
    {
        IsolatedHomeFixture::SetUp();
        if (HasFatalFailure())
            return;
        standin::StandinOptions options;
        options.clockMs = standinClock;
        backend = std::make_unique<standin::BackendStandin>(options);
        ASSERT_TRUE(backend->start()) << backend->errorString().toStdString();
        backendUrl.emplace("VELTRANE_BACKEND_URL", backend->httpUrl().toString().toStdString());
        if (sessionToken)
            setSessionTokenSource([token = *sessionToken] { return token; });
    }

    void TearDown() override
    {
        if (sessionToken)
            setSessionTokenSource({});
        backendUrl.reset();
        backend.reset();
        IsolatedHomeFixture::TearDown();
    }

    // Set in the suite's constructor. The stand-in's clock; unset, the wall clock.
    std::function<qint64()> standinClock;
    // The session's token; empty is signed out, none leaves the token source as it is.
    std::optional<QString> sessionToken = QStringLiteral("panel-test-token");

    // The stand-in's own access token, for its generated answers (queued ones need none).
    void signInWithStandinToken()
    {
        const QString token = QString::fromLatin1(
            backend->tokens().issueAccess(backend->tokens().defaultSubject(), backend->tokens().defaultRole()));
        setSessionTokenSource([token] { return token; });
    }

    void queueJson(const QString& path, const QByteArray& body, int status = 200)
    {
        standin::HttpReply reply;
        reply.status = status;
        reply.headers.emplaceBack("Content-Type", "application/json");
        reply.body = body;
        backend->queueReply(path, reply);
    }

    QList<standin::HttpRequest> requestsTo(const QString& path) const { return backend->recorder().requests(path); }
    qsizetype requestCount(const QString& path) const { return requestsTo(path).size(); }
    bool waitForRequests(const QString& path, qsizetype count, int timeoutMs = 5000) const
    {
        return QTest::qWaitFor([&] { return requestCount(path) >= count; }, timeoutMs);
    }
    // Targets (path and query, as sent) of the requests for `path`, oldest first.
    QStringList targets(const QString& path) const
    {
        QStringList sent;
        for (const standin::HttpRequest& request : requestsTo(path))
            sent << QString::fromUtf8(request.target);
        return sent;
    }

    LiveRunSwitches liveRun;
    std::unique_ptr<standin::BackendStandin> backend;
    std::optional<ScopedEnv> backendUrl;
};

} // namespace veltrane::testing_support
