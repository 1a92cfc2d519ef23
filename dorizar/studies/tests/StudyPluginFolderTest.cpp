/*
 * Exercises the folder-side helpers for study plug-ins on real files in a temporary folder: where
 * plug-ins are looked for, how pending builds take over, and how the session folder is removed.
 * The tests lay out a small tree, call a helper and compare its result and the files left behind.
 * Removal deletes recursively, so its tests plant files that must survive: behind links, and under
 * paths that only resolve through the current directory.
 */
#include "studies/StudyPluginFolder.h"

#include "StudyPluginTestSupport.h"

#include <QDir>

#include <string>

namespace veltrane {
namespace {

using testing_support::fileBytes;
using testing_support::writeBytes;

class StudyPluginFolderTest : public testing_support::StudyPluginFixture {};

TEST_F(StudyPluginFolderTest, PluginsDirFollowsTheEnvironmentElseTheDataFolder)
{
    // Neither level exists yet, so the folder check below passes only if madeStudyPluginsDir also
    // creates the missing parent.
    const QString chosen = work_.filePath(QStringLiteral("chosen/studies"));
    {
        testing_support::ScopedEnv env("VELTRANE_STUDIES_DIR", chosen.toStdString());
        EXPECT_EQ(studies::studyPluginsDir(), chosen);
        EXPECT_EQ(studies::madeStudyPluginsDir(), chosen);
        EXPECT_TRUE(QFileInfo(chosen).isDir());
    }
    testing_support::ScopedEnv unset("VELTRANE_STUDIES_DIR", std::nullopt);
    const QString fallback = studies::studyPluginsDir();
    EXPECT_EQ(studies::madeStudyPluginsDir(), fallback);
    EXPECT_TRUE(fallback.endsWith(QStringLiteral("/studies")));
    EXPECT_TRUE(fallback.startsWith(QDir::homePath())) << fallback.toStdString();
    EXPECT_TRUE(QFileInfo(fallback).isDir());
}

TEST_F(StudyPluginFolderTest, PendingBuildsReplaceTheirPlugins)
{
    const QString user = folder(QStringLiteral("user"));
    // Four cases in one folder: a has an old build to overwrite, b has none, c has no pending
    // build, and d has another library suffix. Only a and b count, hence the 2.
    writeBytes(user + QStringLiteral("/a.so"), "a old");
    writeBytes(user + QStringLiteral("/a.so.pending"), "a new");
    writeBytes(user + QStringLiteral("/b.so.pending"), "b new");
    writeBytes(user + QStringLiteral("/c.so"), "c kept");
    writeBytes(user + QStringLiteral("/d.dll.pending"), "not ours");

    EXPECT_EQ(studies::promotePendingStudyBuilds(user), 2);

    EXPECT_EQ(fileBytes(user + QStringLiteral("/a.so")), "a new");
    EXPECT_EQ(fileBytes(user + QStringLiteral("/b.so")), "b new");
    EXPECT_EQ(fileBytes(user + QStringLiteral("/c.so")), "c kept");
    // The full listing shows that promoted files are moved, not copied: no .so.pending may remain
    // beside its plug-in.
    const QStringList left = QDir(user).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(left, (QStringList{QStringLiteral("a.so"), QStringLiteral("b.so"), QStringLiteral("c.so"),
                                 QStringLiteral("d.dll.pending")}));
    EXPECT_EQ(studies::promotePendingStudyBuilds(user), 0);
}

// One starting layout; the name ends up in the test's name, so it must be unique and valid there.
struct SessionCase {
    const char* name;
    bool sessionIsLink;  // "_session" itself links to the outside folder
};

class StudySessionRemovalTest : public testing_support::StudyPluginFixture,
                                public ::testing::WithParamInterface<SessionCase> {};

TEST_P(StudySessionRemovalTest, RemovesLinksWithoutTouchingTheirTargets)
{
    const QString user = folder(QStringLiteral("user"));
    const QString outside = folder(QStringLiteral("outside"));
    writeBytes(outside + QStringLiteral("/keep.txt"), "keep");
    writeBytes(outside + QStringLiteral("/inner/keep.txt"), "keep");
    const QString session = user + QStringLiteral("/_session");
    if (GetParam().sessionIsLink) {
        ASSERT_TRUE(QFile::link(outside, session));
    } else {
        // These writes also create the session folder and its "deep" subfolder, which must exist
        // before links can be placed in them.
        writeBytes(session + QStringLiteral("/build__h1.so"), "build");
        writeBytes(session + QStringLiteral("/deep/er/file"), "x");
        ASSERT_TRUE(QFile::link(outside + QStringLiteral("/keep.txt"), session + QStringLiteral("/file-link")));
        ASSERT_TRUE(QFile::link(outside, session + QStringLiteral("/deep/folder-link")));
    }

    EXPECT_TRUE(studies::removeStudySessionFolder(user));

    // exists() follows links and is false for a dangling one, so isSymLink() is needed to notice a
    // link left behind.
    EXPECT_FALSE(QFileInfo(session).exists() || QFileInfo(session).isSymLink());
    EXPECT_EQ(fileBytes(outside + QStringLiteral("/keep.txt")), "keep");
    EXPECT_EQ(fileBytes(outside + QStringLiteral("/inner/keep.txt")), "keep");
    EXPECT_TRUE(QFileInfo::exists(user));
}

INSTANTIATE_TEST_SUITE_P(Layouts, StudySessionRemovalTest,
                         ::testing::Values(SessionCase{"FolderHoldingLinks", false},
                                           SessionCase{"FolderIsALink", true}),
                         [](const ::testing::TestParamInfo<SessionCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(StudyPluginFolderTest, SessionRemovalRefusesAnEmptyOrRelativeFolder)
{
    // "rel" would resolve to base/rel, and an empty path, which QDir reads as the current folder,
    // to base itself. Both get a session file that a wrong removal would delete.
    const QString base = folder(QStringLiteral("cwd"));
    writeBytes(base + QStringLiteral("/rel/_session/file"), "x");
    writeBytes(base + QStringLiteral("/_session/file"), "x");
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(base));

    // The current directory belongs to the whole process, so the results are kept and the
    // directory restored before anything is checked.
    const bool relative = studies::removeStudySessionFolder(QStringLiteral("rel"));
    const bool empty = studies::removeStudySessionFolder(QString());
    QDir::setCurrent(previous);

    EXPECT_FALSE(relative);
    EXPECT_FALSE(empty);
    EXPECT_TRUE(QFileInfo::exists(base + QStringLiteral("/rel/_session/file")));
    EXPECT_TRUE(QFileInfo::exists(base + QStringLiteral("/_session/file")));
}

TEST_F(StudyPluginFolderTest, SessionRemovalWithoutASessionFolderSucceeds)
{
    // Nothing to remove counts as success, both when only the session folder is missing and when
    // its parent is missing too.
    EXPECT_TRUE(studies::removeStudySessionFolder(folder(QStringLiteral("user"))));
    EXPECT_TRUE(studies::removeStudySessionFolder(work_.filePath(QStringLiteral("absent"))));
}

} // namespace
} // namespace veltrane
