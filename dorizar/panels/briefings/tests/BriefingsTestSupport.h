// What the briefing panels' tests share: a home of their own, a backend stand-in on
// 127.0.0.1 that the panels' fetchers reach, bar builders and paint records.
#pragma once

#include "services/tests/IsolatedHomeFixture.h"
#include "journal/tests/JournalTestSupport.h"

#include "BackendStandin.h"
#include "PaintRecording.h"
#include "StandinOnLoopback.h"

#include <veltrane/bars.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace veltrane::briefings_test {

using testing_support::ScopedEnv;

inline QByteArray body(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Bodies that are no answer: each reads as the failure "bad json".
inline const std::vector<QByteArray>& badBodies()
{
    static const std::vector<QByteArray> bodies{"[]", "not json", "{\"rows\": [", "[1, 2]"};
    return bodies;
}

inline EngineBar bar(int64_t time, double high, double low, double close, double volume = 0.0)
{
    return {.time = time, .open = close, .high = high, .low = low, .close = close, .volume = volume, .aux1 = 0.0,
            .aux2 = 0.0};
}

// A panel test with its own settings and data folder, and no network unless it starts the stand-in.
class BriefingsFixture : public testing_support::IsolatedHomeFixture, protected testing_support::StandinOnLoopback {
protected:
    BriefingsFixture()
    {
        testing_support::panelTestApp();
        // The journal opens once per process, in a folder that outlives every test's home.
        testing_support::journalTestDb();
    }

    void startBackend()
    {
        ASSERT_TRUE(startStandin());
        noNet.reset();
    }

    void TearDown() override
    {
        stopStandin();
        IsolatedHomeFixture::TearDown();
    }

    QList<standin::HttpRequest> requestsOf(const QString& path)
    {
        QList<standin::HttpRequest> out;
        for (const standin::HttpRequest& request : backend->recorder().requests()) {
            if (request.path() == path)
                out.append(request);
        }
        return out;
    }

    std::optional<ScopedEnv> noNet{std::in_place, "VELTRANE_SHOT_NO_NET", "1"};
};

} // namespace veltrane::briefings_test
