#pragma once

// The live status of a broker session that polls its account, one rule for every such
// session: three failed fetches in a row while live say "Reconnecting…" once, a fetch that
// succeeds says "Live" again and ends the count, and a session never live stays
// "Connecting…".

#include "BrokersTestApp.h"
#include "TestHttpServer.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace veltrane::broker_test {

struct PolledSession {
    QByteArray accountPath;
    test::HttpReply accountOk;
    test::HttpReply accountFails;
    std::function<void()> connect;
    std::function<void()> fetchAccount;
    // Account fetches answered, either way, since the spies were cleared.
    std::function<qsizetype()> outcomes;
    QSignalSpy* statuses = nullptr;
    QList<QSignalSpy*> clearedEachRun;
};

inline void expectReconnectingOnceAfterThreeFailures(test::TestHttpServer& server, const PolledSession& session)
{
    struct Case {
        const char* name;
        QList<bool> replies; // true: the account fetch succeeds
        QStringList statuses;
    };
    const Case cases[] = {
        {"three failures while live", {true, false, false, false, false, true},
         {"Connecting…", "Live", "Reconnecting…", "Live"}},
        {"two failures then success reset the count", {true, false, false, true, false, false},
         {"Connecting…", "Live"}},
        {"three failures before going live", {false, false, false, false}, {"Connecting…"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<test::HttpReply> replies;
        for (const bool ok : c.replies)
            replies << (ok ? session.accountOk : session.accountFails);
        server.script(session.accountPath, replies);
        for (QSignalSpy* spy : session.clearedEachRun)
            spy->clear();
        session.connect();
        for (qsizetype fetched = 1; fetched <= c.replies.size(); ++fetched) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return session.outcomes() == fetched; }, 5000));
            if (fetched < c.replies.size())
                session.fetchAccount();
        }
        EXPECT_EQ(texts(*session.statuses), c.statuses);
    }
}

} // namespace veltrane::broker_test
