// The remembered wall screens ("wallMode/screens"): what loads back from the stored
// value, what a save writes, and which records a screen takes with it when its board ends.
#include "shell/WallScreenConfig.h"

#include "ShellTestApp.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

WallScreenRecord wallConfigScreen(const char* name, const char* serial, const QRect& geometry)
{
    WallScreenRecord record;
    record.name = QString::fromLatin1(name);
    record.manufacturer = QStringLiteral("Acme");
    record.model = QStringLiteral("WallView 55");
    record.serialNumber = QString::fromLatin1(serial);
    record.geometry = geometry;
    return record;
}

class WallScreenConfigTest : public testing_support::ShellFixture {
protected:
    static void store(const QByteArray& value) { testing_support::TestSettings().setValue(QLatin1String(kWallModeScreensKey), value); }
    static QByteArray stored() { return testing_support::TestSettings().value(QLatin1String(kWallModeScreensKey)).toByteArray(); }
    static QList<WallScreenConfig> loaded()
    {
        testing_support::TestSettings settings;
        return loadWallModeScreens(settings);
    }
};

TEST_F(WallScreenConfigTest, OnlyVersionOneRecordsThatNameAScreenLoad)
{
    struct Case {
        const char* name;
        QByteArray value;
        QStringList names;
    };
    const QByteArray one = R"({"version":1,"screen":{"name":"DP-1","geometry":[1920,0,1920,1080]}})";
    const QByteArray two = R"({"version":2,"screen":{"name":"DP-2","geometry":[3840,0,1920,1080]}})";
    const QByteArray noVersion = R"({"screen":{"name":"HDMI-1"}})";
    const QByteArray threeNumbers = R"({"version":1,"screen":{"name":"","geometry":[0,0,1920]}})";
    const Case cases[] = {
        {"absent", QByteArray(), {}},
        {"not JSON", QByteArrayLiteral("DP-1"), {}},
        {"an object", QByteArrayLiteral(R"({"version":1})"), {}},
        {"versions 1 and 2", "[" + one + "," + two + "]", {"DP-1"}},
        {"a missing version reads as 1", "[" + noVersion + "]", {"HDMI-1"}},
        {"no identity and three geometry numbers", "[" + threeNumbers + "," + one + "]", {"DP-1"}},
        {"elements that are not objects", "[5,\"x\"," + one + "]", {"DP-1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store(c.value);
        QStringList names;
        for (const WallScreenConfig& config : loaded())
            names.append(config.screen.name);
        EXPECT_EQ(names, c.names);
    }
}

TEST_F(WallScreenConfigTest, AThreeNumberGeometryIsNoRectangleAndAnEmptyRecordResolvesToNothing)
{
    const WallScreenConfig config = WallScreenConfig::fromJson(
        QJsonDocument::fromJson(R"({"screen":{"name":"","geometry":[0,0,1920],"devicePixelRatio":2}})").object());
    EXPECT_EQ(config.version, 1);
    EXPECT_TRUE(config.screen.geometry.isNull());
    EXPECT_DOUBLE_EQ(config.screen.devicePixelRatio, 2.0);
    EXPECT_TRUE(config.screen.isEmpty());
    EXPECT_EQ(config.resolve({wallConfigScreen("DP-1", "A1", QRect(0, 0, 1920, 1080))}), -1);
}

TEST_F(WallScreenConfigTest, SavingWritesEveryRecordAsItIsAndLoadsBack)
{
    const WallScreenConfig current{1, wallConfigScreen("DP-1", "A1", QRect(1920, 0, 1920, 1080))};
    const WallScreenConfig later{2, wallConfigScreen("DP-2", "A2", QRect(3840, 0, 1920, 1080))};
    {
        testing_support::TestSettings settings;
        EXPECT_TRUE(saveWallModeScreens(settings, {current, later}));
    }
    const QJsonArray written = QJsonDocument::fromJson(stored()).array();
    ASSERT_EQ(written.size(), 2);
    EXPECT_EQ(written[1].toObject().value(QStringLiteral("version")).toInt(), 2);
    EXPECT_EQ(written[0].toObject().value(QStringLiteral("screen")).toObject(), current.screen.toJson());
    EXPECT_FALSE(stored().contains('\n'));

    const QList<WallScreenConfig> back = loaded();
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back[0].screen.serialNumber, QStringLiteral("A1"));
    EXPECT_EQ(back[0].screen.geometry, current.screen.geometry);
}

TEST_F(WallScreenConfigTest, ARecordFollowsItsMonitorAndLeavingForgetsOnlyThatOne)
{
    // Two identical monitors; the system has since swapped their names and places.
    const WallScreenConfig left{1, wallConfigScreen("DP-1", "A1", QRect(1920, 0, 1920, 1080))};
    const WallScreenConfig right{1, wallConfigScreen("DP-2", "A2", QRect(3840, 0, 1920, 1080))};
    const QList<WallScreenRecord> connected{wallConfigScreen("eDP-1", "LAPTOP", QRect(0, 0, 1920, 1080)),
                                            wallConfigScreen("DP-1", "A2", QRect(1920, 0, 1920, 1080)),
                                            wallConfigScreen("DP-2", "A1", QRect(3840, 0, 1920, 1080))};
    EXPECT_EQ(left.resolve(connected), 2);
    EXPECT_EQ(right.resolve(connected), 1);

    const QList<WallScreenConfig> kept = withoutWallModeScreen({left, right}, connected, 2);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0].screen.serialNumber, QStringLiteral("A2"));
    EXPECT_EQ(withoutWallModeScreen({left, right}, connected, 0).size(), 2);
    EXPECT_EQ(withoutWallModeScreen({left, right}, connected, -1).size(), 2);
}

} // namespace
} // namespace veltrane
