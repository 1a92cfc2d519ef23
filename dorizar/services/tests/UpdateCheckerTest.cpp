#include "AuthTestSupport.h"
#include "services/UpdateChecker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace veltrane {
namespace {

using testing_support::ScopedEnv;

// An executable path in a temporary folder with its ".old" and ".prev" siblings.
class UpdateCheckerTest : public auth_test::IsolatedServicesTest {
protected:
    void SetUp() override
    {
        IsolatedServicesTest::SetUp();
        ASSERT_TRUE(folder_.isValid());
    }

    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    static QByteArray contentOf(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // What a portable update leaves: the running build moved aside and the new one in place.
    void swapIn(const QByteArray& newBuild, const QString& displacedVersion)
    {
        ASSERT_TRUE(QFile::rename(exe_, old_));
        writeFile(exe_, newBuild);
        QSettings().setValue(QLatin1String(kUpdatePrevVersionKey), displacedVersion);
    }

    static QVariant prevVersionSetting() { return QSettings().value(QLatin1String(kUpdatePrevVersionKey)); }

    QTemporaryDir folder_{QDir::tempPath() + QStringLiteral("/update-XXXXXX")};
    const QString exe_ = folder_.filePath(QStringLiteral("veltrane-dorizar"));
    const QString old_ = exe_ + QStringLiteral(".old");
    const QString prev_ = exe_ + QStringLiteral(".prev");
};

TEST_F(UpdateCheckerTest, CleanupWithoutAMovedAsideBuildChangesNothing)
{
    writeFile(exe_, "build 2");
    writeFile(prev_, "build 1");
    QSettings().setValue(QLatin1String(kUpdatePrevVersionKey), QStringLiteral("1.0.0"));

    UpdateChecker::cleanupAfterUpdateFor(exe_);

    EXPECT_EQ(contentOf(prev_), "build 1");
    EXPECT_EQ(prevVersionSetting().toString(), QStringLiteral("1.0.0"));
}

TEST_F(UpdateCheckerTest, EachCleanupKeepsOnlyTheBuildDisplacedLast)
{
    writeFile(exe_, "build 1");
    swapIn("build 2", QStringLiteral("1.0.0"));

    UpdateChecker::cleanupAfterUpdateFor(exe_);

    EXPECT_FALSE(QFileInfo::exists(old_));
    EXPECT_EQ(contentOf(prev_), "build 1");
    EXPECT_EQ(UpdateChecker::rollbackVersionFor(exe_), QStringLiteral("1.0.0"));

    swapIn("build 3", QStringLiteral("2.0.0"));
    UpdateChecker::cleanupAfterUpdateFor(exe_);

    EXPECT_FALSE(QFileInfo::exists(old_));
    EXPECT_EQ(contentOf(prev_), "build 2");
    EXPECT_EQ(contentOf(exe_), "build 3");
    EXPECT_EQ(UpdateChecker::rollbackVersionFor(exe_), QStringLiteral("2.0.0"));
    EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files).size(), 2);
}

TEST_F(UpdateCheckerTest, CleanupThatCannotPromoteDropsTheBuildAndItsVersion)
{
    writeFile(exe_, "build 1");
    swapIn("build 2", QStringLiteral("1.0.0"));
    // A non-empty folder in the way can be neither deleted nor replaced by a rename.
    ASSERT_TRUE(QDir(folder_.path()).mkpath(prev_ + QStringLiteral("/keep")));

    UpdateChecker::cleanupAfterUpdateFor(exe_);

    EXPECT_FALSE(QFileInfo::exists(old_));
    EXPECT_FALSE(prevVersionSetting().isValid());
    EXPECT_EQ(contentOf(exe_), "build 2");
    EXPECT_FALSE(UpdateChecker::rollbackAvailableFor(exe_));
}

TEST_F(UpdateCheckerTest, RollbackNeedsANonEmptyKeptBuild)
{
    struct Case {
        const char* name;
        std::optional<QByteArray> prevFile; // none: no file
        bool asFolder;
        bool available;
    };
    const Case cases[] = {
        {"no kept build", std::nullopt, false, false},
        {"empty file", QByteArray(), false, false},
        {"folder of that name", std::nullopt, true, false},
        {"kept build", QByteArray("build 1"), false, true},
    };
    QSettings().setValue(QLatin1String(kUpdatePrevVersionKey), QStringLiteral("1.10.236"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(prev_);
        QDir(prev_).removeRecursively();
        if (c.prevFile)
            writeFile(prev_, *c.prevFile);
        if (c.asFolder) {
            ASSERT_TRUE(QDir().mkpath(prev_));
        }

        EXPECT_EQ(UpdateChecker::rollbackAvailableFor(exe_), c.available);
        EXPECT_EQ(UpdateChecker::rollbackVersionFor(exe_),
                  c.available ? QStringLiteral("1.10.236") : QString());
    }
}

TEST_F(UpdateCheckerTest, RollbackVersionIsEmptyWhenTheVersionWasNeverStored)
{
    writeFile(prev_, "build 1");

    EXPECT_TRUE(UpdateChecker::rollbackAvailableFor(exe_));
    EXPECT_TRUE(UpdateChecker::rollbackVersionFor(exe_).isEmpty());
}

TEST(SelfUpdateDisabledTest, OnlyAnAbsentVariableOrZeroKeepsTheAutomaticCheck)
{
    struct Case {
        const char* name;
        std::optional<std::string> value;
        bool disabled;
    };
    const Case cases[] = {
        {"unset", std::nullopt, false},
        {"zero", "0", false},
        {"zero with blanks", "  0 ", false},
        {"one", "1", true},
        {"word", "yes", true},
        {"double zero", "00", true},
        {"empty", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScopedEnv env(kNoSelfUpdateEnvVar, c.value);
        EXPECT_EQ(selfUpdateDisabled(), c.disabled);
    }
}

} // namespace
} // namespace veltrane
