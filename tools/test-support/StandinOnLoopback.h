#pragma once

// The backend stand-in on 127.0.0.1 with the terminal pointed at it through
// VELTRANE_BACKEND_URL, and what a test gives it and reads of it. A fixture of any kind
// (a panel's, a shell's) holds one beside its own base. Needs the stand-in's library
// (veltrane_standin).

#include "services/tests/LogTestSupport.h"

#include "BackendStandin.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>

namespace veltrane::testing_support {

class StandinOnLoopback {
protected:
    // The test asserts on the result: ASSERT_TRUE(startStandin(options)).
    ::testing::AssertionResult startStandin(standin::StandinOptions options = {})
    {
        backend = std::make_unique<standin::BackendStandin>(std::move(options));
        if (!backend->start())
            return ::testing::AssertionFailure() << "the stand-in did not start: " << backend->errorString().toStdString();
        backendUrl.emplace("VELTRANE_BACKEND_URL", backend->httpUrl().toString().toStdString());
        return ::testing::AssertionSuccess();
    }
    void stopStandin()
    {
        backendUrl.reset();
        backend.reset();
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

    std::unique_ptr<standin::BackendStandin> backend;
    std::optional<ScopedEnv> backendUrl;
};

} // namespace veltrane::testing_support
