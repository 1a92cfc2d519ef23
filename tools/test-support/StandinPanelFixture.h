#pragma once

// A panel test in a home of its own, with the backend stand-in on loopback and the switches
// of a live run. Needs the stand-in's library (veltrane_standin) and the services' test
// headers.

#include "BackendStandin.h"
#include "IsolatedHomeFixture.h"
#include "LiveRunSwitches.h"
#include "LogTestSupport.h"
#include "PaintRecording.h"
#include "StandinOnLoopback.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

namespace veltrane::testing_support {

class StandinPanelFixture : public IsolatedHomeFixture, protected StandinOnLoopback {
protected:
    StandinPanelFixture() { panelTestApp(); }

    void SetUp() override
    {
        IsolatedHomeFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(startStandinOnClock(standinClock));
        if (sessionToken)
            signIn(*sessionToken);
    }

    void TearDown() override
    {
        stopStandin();
        IsolatedHomeFixture::TearDown();
    }

    // Set in the suite's constructor. The stand-in's clock; unset, the wall clock.
    std::function<qint64()> standinClock;
    // The session's token; empty is signed out, none leaves the token source as it is.
    std::optional<QString> sessionToken = QStringLiteral("panel-test-token");

    LiveRunSwitches liveRun;
};

} // namespace veltrane::testing_support
