#pragma once

// A panel test in a home of its own, with the backend stand-in on loopback and the switches
// of a live run. Needs the stand-in's library (veltrane_standin) and the services' test
// headers.

#include "services/BackendAddress.h"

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
        standin::StandinOptions options;
        options.clockMs = standinClock;
        ASSERT_TRUE(startStandin(options));
        if (sessionToken)
            setSessionTokenSource([token = *sessionToken] { return token; });
    }

    void TearDown() override
    {
        if (sessionToken)
            setSessionTokenSource({});
        stopStandin();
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

    LiveRunSwitches liveRun;
};

} // namespace veltrane::testing_support
