// The one QApplication of the sector panel tests, and the stand-in a panel talks to.
#pragma once

#include "services/BackendAddress.h"

#include "BackendStandin.h"
#include "LogTestSupport.h"

#include <QApplication>
#include <QJsonDocument>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace veltrane::testing_support {

inline QApplication* sectorsTestApp()
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return existing;
    static int argc = 1;
    static char name[] = "dorizar_panels_sectors_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's teardown after windows and fonts crashes at process exit.
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

inline standin::HttpReply rawJsonReply(const QByteArray& body, int delayMs = 0)
{
    standin::HttpReply reply;
    reply.headers = {{"Content-Type", "application/json"}};
    reply.body = body;
    reply.delayMs = delayMs;
    return reply;
}

// A stand-in on 127.0.0.1 with the terminal pointed at it and a session token set; the
// screenshot and capture switches are cleared so animations and requests run for real.
class StandinPanelFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        sectorsTestApp();
        backend = std::make_unique<standin::BackendStandin>();
        ASSERT_TRUE(backend->start()) << backend->errorString().toStdString();
        backendUrl.emplace("VELTRANE_BACKEND_URL", backend->httpUrl().toString().toStdString());
        setSessionTokenSource([] { return QStringLiteral("panel-test-token"); });
    }

    void TearDown() override
    {
        setSessionTokenSource({});
        backendUrl.reset();
        backend.reset();
    }

    qsizetype requestCount(const QString& path) const { return backend->recorder().requests(path).size(); }
    bool waitForRequests(const QString& path, qsizetype count) const
    {
        return QTest::qWaitFor([&] { return requestCount(path) >= count; }, 5000);
    }

    ScopedEnv capture{"VELTRANE_CAPTURE", std::nullopt};
    ScopedEnv panelshot{"VELTRANE_PANELSHOT", std::nullopt};
    ScopedEnv presetws{"VELTRANE_PRESETWS", std::nullopt};
    ScopedEnv fixtures{"VELTRANE_PANEL_FIXTURES", std::nullopt};
    ScopedEnv noNet{"VELTRANE_SHOT_NO_NET", std::nullopt};
    ScopedEnv dialogShot{"VELTRANE_DIALOGSHOT", std::nullopt};
    std::unique_ptr<standin::BackendStandin> backend;
    std::optional<ScopedEnv> backendUrl;
};

} // namespace veltrane::testing_support
