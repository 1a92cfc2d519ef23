// Profile and tape window tests: one QApplication, a private home (settings and log in a
// temporary folder), an empty snapshot store and the market-data clock pinned.
#pragma once

#include "marketdata/DepthBook.h"
#include "marketdata/SnapshotStore.h"

#include "IsolatedHomeFixture.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdint>

namespace veltrane::testing_support {

inline QApplication& profileTestApp()
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *existing;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "dorizar_profiles_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: the process is ending anyway.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// 2026-03-05 14:30:00 UTC, a Thursday.
inline constexpr int64_t kProfileNowMs = 1772721000000;

// Settings, log and the snapshot store start empty; the clock is pinned for the test.
class ProfileFixture : public IsolatedHomeFixture {
protected:
    ProfileFixture() { profileTestApp(); }

    void SetUp() override
    {
        IsolatedHomeFixture::SetUp();
        SnapshotStore::instance().clear();
        setDepthClockMs(kProfileNowMs);
    }

    void TearDown() override
    {
        setDepthClockMs(0);
        SnapshotStore::instance().clear();
        IsolatedHomeFixture::TearDown();
    }

    static void storeHistory(const QString& symbol, const QByteArray& body)
    {
        ASSERT_TRUE(SnapshotStore::instance().ingestHistory(symbol, QStringLiteral("tpo"), body));
    }
};

} // namespace veltrane::testing_support
