#pragma once

// The backend stand-in on 127.0.0.1 with the terminal pointed at it, the session signed in to
// it, and what a test gives it and reads of it. A fixture of any kind (a panel's, a shell's)
// holds one beside its own base; a test case that wants a stand-in of its own holds one as a
// value. Needs the stand-in's library (veltrane_standin).

#include "services/BackendAddress.h"
#include "services/tests/LogTestSupport.h"

#include "BackendStandin.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace veltrane::testing_support {

inline constexpr char kBackendUrlVariable[] = "VELTRANE_BACKEND_URL";

// The stand-in's sessions on the real calendar's hours, not on the tests' pinned session clock:
// held by a test whose figures come from the seeds' history, where a shut market's quote on the
// pinned clock would tell another day than its bars. Held before the stand-in starts.
struct StandinOnRealHours {
    ScopedEnv sessionClock{standin::kSessionClockVariable, std::nullopt};
};

class StandinOnLoopback {
public:
    StandinOnLoopback() = default;
    StandinOnLoopback(const StandinOnLoopback&) = delete;
    StandinOnLoopback& operator=(const StandinOnLoopback&) = delete;
    ~StandinOnLoopback() { stopStandin(); }

    // The test asserts on the result: ASSERT_TRUE(startStandin(options)). Once it listens, each
    // of `addressVariables` carries its address.
    ::testing::AssertionResult startStandin(standin::StandinOptions options = {},
                                            std::vector<std::string> addressVariables = {kBackendUrlVariable})
    {
        // A restart: nothing points at the stand-in that goes.
        pointers_.clear();
        terminalPointers_.clear();
        backend = std::make_unique<standin::BackendStandin>(std::move(options));
        if (!backend->start())
            return ::testing::AssertionFailure() << "the stand-in did not start: " << backend->errorString().toStdString();
        addressVariables_ = std::move(addressVariables);
        pointTerminalAt(standinAddress());
        return ::testing::AssertionSuccess();
    }
    // On the test's clock; an empty one is the wall clock.
    ::testing::AssertionResult startStandinOnClock(std::function<qint64()> clockMs,
                                                   std::vector<std::string> addressVariables = {kBackendUrlVariable})
    {
        standin::StandinOptions options;
        options.clockMs = std::move(clockMs);
        return startStandin(std::move(options), std::move(addressVariables));
    }
    // No variable carries its address: the test hands it to the class it tests.
    ::testing::AssertionResult startStandinUnpointed(standin::StandinOptions options = {})
    {
        return startStandin(std::move(options), {});
    }
    // Every variable the stand-in names for a terminal pointed at it: the stream, the web,
    // the updates, not only the backend.
    ::testing::AssertionResult startStandinForTerminal(standin::StandinOptions options = {})
    {
        ::testing::AssertionResult started = startStandinUnpointed(std::move(options));
        if (started)
            for (const auto& [name, value] : backend->terminalEnvironment())
                terminalPointers_.set(name.toLatin1().constData(), value.toStdString());
        return started;
    }
    void stopStandin()
    {
        signOut();
        pointers_.clear();
        terminalPointers_.clear();
        backend.reset();
    }

    standin::BackendStandin& standin() const { return *backend; }
    QString standinAddress() const { return backend->httpUrl().toString(); }
    // Sends the terminal elsewhere (a dead port, another server) through the same variables,
    // until the stand-in stops; before one starts, through the backend address.
    void pointTerminalAt(const QString& address)
    {
        pointers_.clear();
        for (const std::string& name : addressVariables_)
            pointers_.set(name.c_str(), address.toStdString());
    }

    // The session's token until the stand-in stops; an empty one is signed out.
    void signIn(const QString& token)
    {
        setSessionTokenSource([token] { return token; });
        signedIn_ = true;
    }
    // The stand-in's own access token, for its generated answers (queued ones need none);
    // without a subject and role, its default user's.
    QString signInWithStandinToken(const QString& subject = {}, const QString& role = {})
    {
        standin::TokenIssuer& tokens = backend->tokens();
        const QString token = QString::fromLatin1(tokens.issueAccess(subject.isEmpty() ? tokens.defaultSubject() : subject,
                                                                     role.isEmpty() ? tokens.defaultRole() : role));
        signIn(token);
        return token;
    }
    void signOut()
    {
        if (signedIn_)
            setSessionTokenSource({});
        signedIn_ = false;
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

private:
    std::vector<std::string> addressVariables_{kBackendUrlVariable};
    ScopedEnvs pointers_;
    ScopedEnvs terminalPointers_;
    bool signedIn_ = false;
};

} // namespace veltrane::testing_support
