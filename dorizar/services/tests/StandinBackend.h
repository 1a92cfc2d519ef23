#pragma once

// The backend stand-in on a free loopback port with the terminal pointed at it, and a
// signed-in session whose token must never reach the crash or bug report intake.

#include "LogTestSupport.h"
#include "services/BackendAddress.h"

#include "BackendStandin.h"

#include <optional>
#include <string>
#include <utility>

namespace veltrane::testing_support {

class StandinBackend {
public:
    StandinBackend() = default;
    // A stand-in of these options: a test that reads the tape pins its clock in a session.
    explicit StandinBackend(standin::StandinOptions options) : standin(std::move(options)) {}

    // The test asserts on the result; the address is set only once it listens.
    bool start()
    {
        if (!standin.start())
            return false;
        backendUrl_.emplace("VELTRANE_BACKEND_URL", standin.httpUrl().toString().toStdString());
        setSessionTokenSource([] { return QStringLiteral("session-token-abc"); });
        return true;
    }
    ~StandinBackend() { setSessionTokenSource({}); }

    // What the intake received of one kind ("crash", "bug-report").
    QList<standin::Submission> received(const QString& kind) const
    {
        QList<standin::Submission> found;
        for (const standin::Submission& submission : standin.submissions())
            if (submission.kind == kind)
                found.append(submission);
        return found;
    }

    qsizetype requestCount(const char* path) { return standin.recorder().requests(QLatin1String(path)).size(); }

    standin::BackendStandin standin;

private:
    std::optional<ScopedEnv> backendUrl_;
};

} // namespace veltrane::testing_support
