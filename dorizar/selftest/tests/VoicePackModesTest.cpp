/*
 * Checks the voice pack fixture writer, the pack mode that uses it and the guard that limits
 * folder removal to the sandbox. The writer comes first, byte for byte, because the mode's checks
 * depend on the packs it makes. The mode then runs with the real unpacker and with faulty ones,
 * each expected to fail a known number of checks. The removal test changes the environment and the
 * working folder and puts them back at its end.
 */
#include "selftest/VoicePackModes.h"
#include "voice/VoicePacks.h"

#include "CapturedStream.h"
#include "selftest/HarnessSandbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// An unreadable file gives empty bytes, which then fail the comparison with the expected contents.
QByteArray voicePackBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(VoicePackFixtureTest, WritesTheMagicTheHeaderLineAndTheClipsBackToBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = writeVoicePackFixture(dir.path(), QStringLiteral("p.svpk"), QStringLiteral("de"),
                                               {{QStringLiteral("de_a.mp3"), "xyz"}, {QStringLiteral("de_b.mp3"), "12"}},
                                               0, "junk");
    EXPECT_EQ(path, dir.filePath(QStringLiteral("p.svpk")));
    // The sizes 3 and 2 are the lengths of the two clips, and the reader needs them because
    // nothing separates the clips. The junk follows the last clip without being named in the
    // header, which makes a pack with trailing bytes.
    EXPECT_EQ(voicePackBytes(path), QByteArray("SVPK1\n{\"files\":[{\"name\":\"de_a.mp3\",\"size\":3},"
                                         "{\"name\":\"de_b.mp3\",\"size\":2}],\"lang\":\"de\"}\nxyz12junk"));

    // Reuses the file name, so the first pack is overwritten. Cutting 2 bytes off the end of "xyz"
    // leaves just "x" after the header line, a pack that stops short.
    const QString chopped = writeVoicePackFixture(dir.path(), QStringLiteral("p.svpk"), QStringLiteral("de"),
                                                  {{QStringLiteral("de_a.mp3"), "xyz"}}, 2);
    EXPECT_TRUE(voicePackBytes(chopped).endsWith("}\nx"));
}

TEST(VoicePackModeTest, TheRealReaderPassesEveryCheckAndTheFileHoldsTheReport)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString report = dir.filePath(QStringLiteral("voicepack.txt"));
    CapturedStream out;
    EXPECT_EQ(runVoicePackTestMode(report, out.file()), 0);
    const QByteArray text = out.text();
    EXPECT_EQ(text.count("PASS "), 8);
    EXPECT_TRUE(text.startsWith("PASS good-pack-unpacks-byte-exact\n"));
    EXPECT_TRUE(text.endsWith("PASS english-always-available\nVOICEPACKTEST fails=0\n"));
    EXPECT_EQ(voicePackBytes(report), text);
}

// Readers that take what they should refuse: the check of that refusal fails with its line.
TEST(VoicePackModeTest, AReaderThatTakesABadPackFailsThatCheck)
{
    // The faulty readers below hold this by reference, so it has to outlive the cases. They pass
    // it what they don't misjudge, which keeps their failures down to one.
    const auto real = [](const QString& pack, const QString& folder, QString* lang, QString* why) {
        return voicepacks::unpackPack(pack, folder, lang, why);
    };
    struct Case {
        const char* name;
        VoicePackUnpacker reader;
        const char* failure;
        int failures;
    };
    const Case cases[] = {
        {"takes a pack with bytes past its last clip",
         [&](const QString& pack, const QString& folder, QString* lang, QString* why) {
             // The pack is picked by the end of its file name. Answering 1 passes for a pack that
             // was taken, though nothing is unpacked.
             return pack.endsWith(QLatin1String("trail.svpk")) ? 1 : real(pack, folder, lang, why);
         },
         "FAIL trailing-bytes-refused\n", 1},
        {"takes an English pack",
         [&](const QString& pack, const QString& folder, QString* lang, QString* why) {
             return pack.endsWith(QLatin1String("en.svpk")) ? 1 : real(pack, folder, lang, why);
         },
         "FAIL english-is-never-a-pack\n", 1},
        {"reads nothing and refuses nothing", [](const QString&, const QString&, QString*, QString*) { return 0; },
         "FAIL good-pack-unpacks-byte-exact\n", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each reader keeps files unpacked in one case from satisfying the checks
        // of the next.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        CapturedStream out;
        EXPECT_EQ(runVoicePackTestMode(dir.filePath(QStringLiteral("voicepack.txt")), c.reader, out.file()), c.failures);
        const QByteArray text = out.text();
        EXPECT_TRUE(text.contains(c.failure)) << text.constData();
        EXPECT_TRUE(text.endsWith("VOICEPACKTEST fails=" + QByteArray::number(c.failures) + "\n")) << text.constData();
    }
}

// The live pack mode and the model installers empty a folder before they start: never
// the working folder, never one outside the run's sandbox.
TEST(SandboxedRemovalTest, OnlyAFolderInsideTheSandboxIsEverRemoved)
{
    QTemporaryDir home;
    QTemporaryDir outside;
    ASSERT_TRUE(home.isValid() && outside.isValid());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    // Read before the sandbox is entered, so that the name can be put back at the end.
    const QString name = QCoreApplication::applicationName();
    const QString folder = enterHarnessSandbox(nullptr, QStringLiteral("removal"));
    ASSERT_FALSE(folder.isEmpty());
    const QString inside = folder + QStringLiteral("/voice/frag");
    ASSERT_TRUE(QDir().mkpath(inside + QStringLiteral("/sub")));
    // The temporary QFile closes at the end of the statement and leaves an empty file behind as
    // the marker.
    QFile(outside.filePath(QStringLiteral("keep.txt"))).open(QIODevice::WriteOnly);
    const QString workingFolder = QDir::currentPath();
    // QDir takes an empty path as the current folder. Working from the folder that holds keep.txt
    // makes a wrongful removal for an empty path visible.
    ASSERT_TRUE(QDir::setCurrent(outside.path()));

    EXPECT_FALSE(removeSandboxedFolder(QString()));
    EXPECT_FALSE(removeSandboxedFolder(outside.path()));
    // As text this path begins with the sandbox's own, but it resolves to two levels above it. A
    // plain prefix comparison would let it through.
    EXPECT_FALSE(removeSandboxedFolder(folder + QStringLiteral("/../..")));
    EXPECT_TRUE(QFile::exists(outside.filePath(QStringLiteral("keep.txt"))));
    EXPECT_TRUE(removeSandboxedFolder(inside));
    EXPECT_FALSE(QDir(inside).exists());
    // Only the named folder goes, and the sandbox around it stays for the rest of a run.
    EXPECT_TRUE(QDir(folder).exists());

    // Has to happen before the temporary folders are deleted at the end of the scope, or the
    // process would be left in a folder that no longer exists.
    QDir::setCurrent(workingFolder);
    QStandardPaths::setTestModeEnabled(false);
    QCoreApplication::setApplicationName(name);
    qunsetenv("XDG_DATA_HOME");
}

} // namespace
} // namespace veltrane
