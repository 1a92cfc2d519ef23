#pragma once

// Shared by the credential store and sign-in tests: the application object, a keychain
// that works, fails or hangs, an isolated settings/data folder and a scripted HTTP peer.

#include "LogTestSupport.h"
#include "services/KeychainBackend.h"
#include "services/Logger.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace veltrane::auth_test {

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

class FakeKeychain final : public KeychainBackend {
public:
    enum class Mode { Works, Fails, Hangs };

    void start(KeychainOperation operation, const QString&, const QString& key, const QString& value,
               Done done) override
    {
        ++jobs;
        if (mode == Mode::Hangs)
            return;
        // Answers from the event loop, as the real keychain does.
        QTimer::singleShot(0, [this, operation, key, value, done = std::move(done)] {
            done(run(operation, key, value));
        });
    }

    Mode mode = Mode::Works;
    std::map<QString, QString> entries;
    int jobs = 0;

private:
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
};

// A temporary HOME, data and settings folder, the fake keychain and an open logger.
class IsolatedServicesTest : public ::testing::Test {
protected:
    IsolatedServicesTest() { coreApp(); }

    void SetUp() override
    {
        ASSERT_TRUE(temp_.isValid());
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("Veltrane Zorevav"));
        QCoreApplication::setApplicationName(QStringLiteral("Veltrane Dorizar"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, temp_.path() + QStringLiteral("/config"));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, temp_.path() + QStringLiteral("/config"));
        setKeychainBackend(&keychain_);
        testing_support::clearLogRing();
        initLogging();
    }

    void TearDown() override
    {
        shutdownLogging();
        setKeychainBackend(nullptr);
        testing_support::clearLogRing();
    }

    // The log file as written so far (level tags included).
    static std::string logText()
    {
        QFile file(logFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }
    static bool logged(const std::string& line, std::size_t from = 0)
    {
        return logText().find(line, from) != std::string::npos;
    }

    QTemporaryDir temp_{QDir::tempPath() + QStringLiteral("/authtest-XXXXXX")};
    testing_support::ScopedEnv home_{"HOME", temp_.path().toStdString()};
    testing_support::ScopedEnv level_{"VELTRANE_LOG_LEVEL", "debug"};
    FakeKeychain keychain_;
};

struct HttpExchange {
    QByteArray method;
    QByteArray path;
    QMap<QByteArray, QByteArray> headers; // names lower-cased
    QByteArray body;
};

struct HttpReply {
    int status = 200;
    QByteArray body;
    std::vector<QByteArray> headers; // "Name: value"
};

// One-request-per-connection HTTP/1.1 responder on 127.0.0.1, scripted per path.
class HttpStandIn {
public:
    HttpStandIn()
    {
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] { acceptAll(); });
        listening_ = server_.listen(QHostAddress::LocalHost, 0);
    }

    bool listening() const { return listening_; }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
    void script(const QByteArray& path, HttpReply reply) { replies_[path].push_back(std::move(reply)); }

    std::vector<HttpExchange> received;

private:
    void acceptAll()
    {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { onData(socket); });
        }
    }

    void onData(QTcpSocket* socket)
    {
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        HttpExchange exchange;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        exchange.method = requestLine.value(0);
        exchange.path = requestLine.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                exchange.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        const qsizetype length = exchange.headers.value("content-length", "0").toLongLong();
        if (buffer.size() < headerEnd + 4 + length)
            return;
        exchange.body = buffer.mid(headerEnd + 4, length);
        buffers_.remove(socket);
        respond(socket, exchange);
        received.push_back(std::move(exchange));
    }

    void respond(QTcpSocket* socket, const HttpExchange& exchange)
    {
        HttpReply reply{404, "{}", {}};
        auto& queue = replies_[exchange.path];
        if (!queue.empty()) {
            reply = std::move(queue.front());
            queue.pop_front();
        }
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Scripted\r\n";
        out += "Content-Type: application/json\r\nConnection: close\r\n";
        out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        for (const QByteArray& header : reply.headers)
            out += header + "\r\n";
        out += "\r\n" + reply.body;
        socket->write(out);
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    bool listening_ = false;
    QHash<QTcpSocket*, QByteArray> buffers_;
    std::map<QByteArray, std::deque<HttpReply>> replies_;
};

} // namespace veltrane::auth_test
