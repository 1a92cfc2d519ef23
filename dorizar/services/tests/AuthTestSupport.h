#pragma once

// Shared by the credential store and sign-in tests: the application object, a keychain
// that works, fails or hangs, an isolated settings/data folder and a scripted HTTP peer.

#include "IsolatedHomeFixture.h"
#include "LogTestSupport.h"
#include "services/GuiThreadWork.h"
#include "services/KeychainBackend.h"
#include "TestHttpServer.h"
#include "services/Logger.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace veltrane::auth_test {

// 2026-03-05T09:07:02Z
inline constexpr int64_t kNowSecs = 1772701622;

inline QCoreApplication& coreApp()
{
    if (auto* existing = QCoreApplication::instance())
        return *existing;
    static int argc = 1;
    static char name[] = "dorizar_services_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Runs the event loop until `done` holds or `timeoutMs` passes.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Counts the loops that held clicks and keys back on the GUI thread.
class ShutOutCounter final : public GuiThreadWatcher {
public:
    ShutOutCounter() { setGuiThreadWatcher(this); }
    ~ShutOutCounter() override { setGuiThreadWatcher(nullptr); }
    void blockingWorkDone(BlockingWork, qint64, const char*) override {}
    void inputShutOutBegan() override { ++began; }
    void inputShutOutEnded() override {}
    int began = 0;
};

class FakeKeychain final : public KeychainBackend {
public:
    enum class Mode { Works, Fails, Hangs };

    void start(KeychainOperation operation, const QString&, const QString& key, const QString& value,
               Done done) override
    {
        ++jobs;
        if (mode == Mode::Hangs)
            return;
        // Answers from the event loop, as the real keychain does; an answer still due when
        // this keychain goes is dropped with it.
        QTimer::singleShot(answerDelayMs, &answering_, [this, operation, key, value, done = std::move(done)] {
            done(run(operation, key, value));
        });
    }

    // What the keychain does with a job when it answers it.
    KeychainResult run(KeychainOperation operation, const QString& key, const QString& value)
    {
        if (mode == Mode::Fails)
            return {kKeychainOtherError, QStringLiteral("No keyring daemon"), {}};
        const auto found = entries.find(key);
        switch (operation) {
        case KeychainOperation::Write:
            entries[key] = value;
            return {};
        case KeychainOperation::Read:
            if (found == entries.end())
                return {kKeychainEntryNotFound, QStringLiteral("Entry not found"), {}};
            return {kKeychainNoError, {}, found->second};
        case KeychainOperation::Delete:
            if (found == entries.end())
                return {kKeychainEntryNotFound, QStringLiteral("Entry not found"), {}};
            entries.erase(found);
            return {};
        }
        return {};
    }

    Mode mode = Mode::Works;
    int answerDelayMs = 0;
    std::map<QString, QString> entries;
    int jobs = 0;

private:
    QObject answering_;
};

// Holds every job until the test answers it, as a locked or slow keychain would; an answer
// does to `answers` what the fake keychain does.
class HeldKeychain final : public KeychainBackend {
public:
    struct Job {
        KeychainOperation operation;
        QString key;
        QString value;
        Done done;
    };

    void start(KeychainOperation operation, const QString&, const QString& key, const QString& value,
               Done done) override
    {
        ++jobs;
        held.push_back({operation, key, value, std::move(done)});
    }

    // Answers the held job at `index`; the answer may start the next job at once.
    void answer(std::size_t index)
    {
        Job job = std::move(held.at(index));
        held.erase(held.begin() + std::ptrdiff_t(index));
        job.done(answers.run(job.operation, job.key, job.value));
    }
    void answerOldest() { answer(0); }
    void answerNewest() { answer(held.size() - 1); }

    std::vector<Job> held;
    FakeKeychain answers;
    int jobs = 0;
};

// The fake keychain's answers, with a step of the test run first while the first job
// waits: what a user could do while the real keychain takes its time.
class PendingKeychain final : public KeychainBackend {
public:
    void start(KeychainOperation operation, const QString& service, const QString& key, const QString& value,
               Done done) override
    {
        ++jobs;
        if (auto step = std::exchange(whilePending, {}))
            QTimer::singleShot(0, &stepping_, std::move(step));
        answers.start(operation, service, key, value, std::move(done));
    }

    std::function<void()> whilePending; // run once, before the first job's answer
    FakeKeychain answers;
    int jobs = 0;

private:
    QObject stepping_;
};

// A home of its own (settings, data folder, open logger) with the fake keychain and an
// empty log ring.
class IsolatedServicesTest : public testing_support::IsolatedHomeFixture {
protected:
    IsolatedServicesTest() { coreApp(); }

    void SetUp() override
    {
        setKeychainBackend(&keychain_);
        testing_support::clearLogRing();
        IsolatedHomeFixture::SetUp();
    }

    void TearDown() override
    {
        IsolatedHomeFixture::TearDown();
        setKeychainBackend(nullptr);
        testing_support::clearLogRing();
    }

    FakeKeychain keychain_;
};

// The scripted HTTP server, listening from construction so that fixtures can
// read its address in their member initialisers.
class HttpStandIn : public test::TestHttpServer {
public:
    HttpStandIn() { listening_ = listen(); }
    bool listening() const { return listening_; }

private:
    bool listening_ = false;
};

// A reply with "Name: value" header lines, as the tests write them.
inline test::HttpReply httpReply(int status, QByteArray body, const std::vector<QByteArray>& headerLines = {})
{
    test::HttpReply reply{status, {}, std::move(body), 0};
    for (const QByteArray& line : headerLines) {
        const qsizetype colon = line.indexOf(':');
        reply.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return reply;
}

// What a browser got back from a loopback listener.
struct LoopbackExchange {
    bool connected = false;
    bool closedByPeer = false;
    QByteArray answer;
};

// Sends `request` to 127.0.0.1:`port` as a browser would and reads until the peer closes.
// The listener runs on this thread, so the wait turns the event loop instead of blocking.
inline LoopbackExchange exchangeWithLoopback(quint16 port, const QByteArray& request)
{
    LoopbackExchange result;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    waitUntil([&socket] { return socket.state() != QAbstractSocket::ConnectingState; });
    if (socket.state() != QAbstractSocket::ConnectedState)
        return result;
    result.connected = true;
    socket.write(request);
    result.closedByPeer = waitUntil([&] {
        result.answer += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState;
    });
    result.answer += socket.readAll();
    return result;
}

// A browser's GET of `target` on the listener.
inline QByteArray browserGet(const QString& target, const QByteArray& method = "GET")
{
    return method + ' ' + target.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: test-browser\r\n\r\n";
}

// An unsigned test token: header, base64url payload, signature.
inline QString makeToken(const QJsonObject& payload)
{
    const QByteArray body = QJsonDocument(payload).toJson(QJsonDocument::Compact);
    return QStringLiteral("eyJhbGciOiJub25lIn0.")
        + QString::fromLatin1(body.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))
        + QStringLiteral(".c2ln");
}

} // namespace veltrane::auth_test
