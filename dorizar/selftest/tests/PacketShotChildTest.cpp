// The morning packet shot runs as the terminal runs it, in a home folder that already holds
// the user's journal and settings.

#include "SandboxedChild.h"

#include <QImage>

// Three pictures, every check passed, the report beside them; the user's journal and
// settings are left as they were.
TEST(PacketShotTerminal, SavesThreeStatesAndReportsEveryCheckInItsSandbox)
{
    const sandboxed_child::UsersHome home;
    ASSERT_TRUE(home.home.isValid());
    const QString picture = home.home.filePath(QStringLiteral("shots/packet.png"));
    QDir().mkpath(QFileInfo(picture).absolutePath());
    const sandboxed_child::ChildRun run = home.run("VELTRANE_PACKETSHOT", picture);
    EXPECT_EQ(run.status, 0) << run.output.constData();
    EXPECT_TRUE(run.output.contains("packetshot: PASS full: O/N Vx elapsed-matched (symmetric fixture == 1.0x)\n"))
        << run.output.constData();
    EXPECT_TRUE(run.output.contains("packetshot: 0 failure(s)\n")) << run.output.constData();
    for (const char* name : {"packet.png", "packet_empty.png", "packet_stale.png"}) {
        const QImage image(home.home.filePath(QStringLiteral("shots/%1").arg(QLatin1String(name))));
        EXPECT_EQ(image.size(), QSize(1280, 760)) << name;
    }
    const QByteArray report = sandboxed_child::readAll(home.home.filePath(QStringLiteral("shots/packet.txt")));
    EXPECT_EQ(report.count("packetshot: PASS "), 26) << report.constData();
    EXPECT_FALSE(report.contains("FAIL")) << report.constData();
    EXPECT_TRUE(report.endsWith("\npacketshot: 0 failure(s)\n")) << report.constData();
    home.expectUntouched();
}
