// The one QApplication of the news panel tests, and a backend stand-in on 127.0.0.1 that
// the panels' fetchers reach through VELTRANE_BACKEND_URL.
#pragma once

#include "BackendStandin.h"
#include "IsolatedHomeFixture.h"
#include "services/BackendAddress.h"
#include "PaintRecording.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace veltrane::testing_support {

inline QApplication* newsTestApp()
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return existing;
    static int argc = 1;
    static char name[] = "dorizar_panels_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's teardown after windows and fonts crashes at process exit.
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

// The pen a text was first drawn in; invalid when it was not drawn.
inline QColor penOf(const PaintRecord& picture, const QString& text)
{
    const PaintedText* drawn = picture.find(text);
    return drawn ? drawn->pen : QColor();
}
inline QColor penOf(const PaintRecord& picture, const char* text)
{
    return penOf(picture, QString::fromUtf8(text));
}

// Fires a poll timer by hand, as its timeout would.
inline void fireTimer(QTimer* timer)
{
    QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
}

class StandinPanelFixture : public IsolatedHomeFixture {
protected:
    StandinPanelFixture() { newsTestApp(); }

    void SetUp() override
    {
        IsolatedHomeFixture::SetUp();
        standin::StandinOptions options;
        options.clockMs = standinClock;
        backend = std::make_unique<standin::BackendStandin>(options);
        ASSERT_TRUE(backend->start()) << backend->errorString().toStdString();
        backendUrl.emplace("VELTRANE_BACKEND_URL", backend->httpUrl().toString().toStdString());
        setSessionTokenSource([] { return QStringLiteral("panel-test-token"); });
    }

    void TearDown() override
    {
        setSessionTokenSource({});
        backendUrl.reset();
        backend.reset();
        IsolatedHomeFixture::TearDown();
    }

    // The stand-in's clock, set before SetUp; unset, the wall clock.
    std::function<qint64()> standinClock;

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

    // Targets (path and query, as sent) of the requests for `path`, oldest first.
    QStringList targets(const QString& path) const
    {
        QStringList sent;
        for (const standin::HttpRequest& request : backend->recorder().requests(path))
            sent << QString::fromUtf8(request.target);
        return sent;
    }

    std::unique_ptr<standin::BackendStandin> backend;
    std::optional<ScopedEnv> backendUrl;
};

} // namespace veltrane::testing_support
