#pragma once

// The backend stand-in on a free loopback port with the terminal pointed at it, and a
// signed-in session whose token must never reach the crash or bug report intake.

#include "StandinOnLoopback.h"

#include <utility>

namespace veltrane::testing_support {

class StandinBackend : public StandinOnLoopback {
public:
    StandinBackend() = default;
    // A stand-in of these options: a test that reads the tape pins its clock in a session.
    explicit StandinBackend(standin::StandinOptions options) : options_(std::move(options)) {}

    // The test asserts on the result; the address is set only once it listens.
    ::testing::AssertionResult start()
    {
        ::testing::AssertionResult started = startStandin(options_);
        if (started)
            signIn(QStringLiteral("session-token-abc"));
        return started;
    }

    // What the intake received of one kind ("crash", "bug-report").
    QList<standin::Submission> received(const QString& kind) const
    {
        QList<standin::Submission> found;
        for (const standin::Submission& submission : backend->submissions())
            if (submission.kind == kind)
                found.append(submission);
        return found;
    }

private:
    standin::StandinOptions options_;
};

} // namespace veltrane::testing_support
