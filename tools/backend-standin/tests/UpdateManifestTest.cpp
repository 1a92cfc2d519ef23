#include "StandinTestSupport.h"

#include "services/UpdateChecker.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace veltrane::standin {
namespace {

using testing::HttpClient;
using testing::endpoint;
using testing::startStandin;
using testing::waitFor;

TEST(StandinUpdateManifestTest, ByDefaultNothingNewerIsPublished)
{
    const auto standin = startStandin();
    HttpClient http;

    const testing::Response response = http.get(endpoint(*standin, QString::fromLatin1(kUpdateManifestPath)));

    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.json(), BackendStandin::noUpdateManifest());
}

// The terminal's checker against the stand-in as scripts/run points it: "up to date" by
// default, and an offer once a newer version is published.
TEST(StandinUpdateManifestTest, TerminalCheckerSeesNoUpdateUntilOneIsPublished)
{
    const auto standin = startStandin();
    UpdateChecker checker(QStringLiteral("1.10.241"));
    checker.setManifestUrl(endpoint(*standin, QString::fromLatin1(kUpdateManifestPath)));
    QSignalSpy upToDate(&checker, &UpdateChecker::upToDate);
    QSignalSpy available(&checker, &UpdateChecker::updateAvailable);

    checker.checkForUpdates(false);
    ASSERT_TRUE(waitFor([&] { return !checker.isChecking(); }));
    EXPECT_EQ(upToDate.size(), 1);
    EXPECT_EQ(available.size(), 0);

    standin->setUpdateManifest({{QStringLiteral("version"), QStringLiteral("1.10.242")}});
    checker.checkForUpdates(true);
    ASSERT_TRUE(waitFor([&] { return !checker.isChecking(); }));
    ASSERT_EQ(available.size(), 1);
    EXPECT_EQ(available[0][0].value<UpdateInfo>().version, QStringLiteral("1.10.242"));
}

} // namespace
} // namespace veltrane::standin
