// The direct-feed panel tests: one QApplication, settings in a folder of their own, and a
// backend stand-in on 127.0.0.1 that every feed host points at, as scripts/run does.
#pragma once

#include "marketdata/ByodFetcher.h"

#include "BackendStandin.h"
#include "LogTestSupport.h"
#include "PaintRecording.h"
#include "ScopedSettingsStore.h"
#include "StandinOnLoopback.h"

#include <QJsonDocument>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace veltrane::testing_support {

inline standin::HttpReply jsonBodyReply(const QByteArray& body)
{
    standin::HttpReply reply;
    reply.headers = {{"Content-Type", "application/json"}};
    reply.body = body;
    return reply;
}

class DirectFeedFixture : public ::testing::Test, protected StandinOnLoopback {
protected:
    void SetUp() override
    {
        panelTestApp();
        ASSERT_TRUE(settingsDir.isValid());
        settingsStore.emplace(settingsDir.path());
        testing_support::TestSettings().clear();
        ASSERT_TRUE(startStandin({}, {"VELTRANE_DIRECT_FEED_URL"}));
        ByodFetcher::rereadFixtureFolder();
    }

    void TearDown() override { stopStandin(); }

    QTemporaryDir settingsDir;
    std::optional<ScopedSettingsStore> settingsStore; // ends before the folder goes
    ScopedEnv byodFixtures{"VELTRANE_BYOD_FIXTURES", std::nullopt};
    ScopedEnv capture{"VELTRANE_CAPTURE", std::nullopt};
};

} // namespace veltrane::testing_support
