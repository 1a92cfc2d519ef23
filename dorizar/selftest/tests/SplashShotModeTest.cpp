#include "selftest/SplashShotMode.h"

#include "SelftestTestApp.h"

#include "CapturedStream.h"
#include "selftest/ShotImageCheck.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// Each picture's line is followed by what it drew, so that its row can ask for the version.
TEST(SplashShotModeTest, SavesEveryDesignUnderItsNameAndEachSaysWhatItShows)
{
    testing_support::selftestTestApp();
    const struct {
        const char* version;
        const char* facts;
    } cases[] = {
        {"1.10.241", "versioned=yes version=1.10.241"},
        {"", "versioned=no version=none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString prefix = dir.filePath(QStringLiteral("shot"));
        CapturedStream out;
        EXPECT_EQ(runSplashShotMode(prefix, QString::fromLatin1(c.version), out.file()), 0);
        QByteArray expected;
        for (const QString& name : splashShotVariantNames()) {
            const QString path = prefix + QLatin1Char('-') + name + QStringLiteral(".png");
            expected += "splash[" + name.toUtf8() + "] saved: " + path.toUtf8() + '\n';
            expected += "shotcontent: shot-" + name.toUtf8() + ".png " + c.facts
                        + " stage=Loading_workspace\xE2\x80\xA6 progress=62\n";
            const QImage picture(path);
            ASSERT_FALSE(picture.isNull()) << path.toStdString();
            EXPECT_EQ(picture.size(), QSize(600, 360));
            EXPECT_GT(sampledInkFraction(picture), 0.02) << name.toStdString();
        }
        EXPECT_EQ(out.text(), expected);
    }
}

TEST(SplashShotModeTest, AMissingFolderFailsEachPictureAndStillEndsWithZero)
{
    testing_support::selftestTestApp();
    CapturedStream out;
    EXPECT_EQ(runSplashShotMode(QStringLiteral("/nonexistent-folder/x/shot"), QStringLiteral("1"), out.file()), 0);
    EXPECT_EQ(out.text().count(" FAILED: /nonexistent-folder/x/shot-"), 5);
}

} // namespace
} // namespace veltrane
