/*
 * Encodes short synthetic clips through createClipEncoder and has ffprobe read the files back, so
 * the checks rest on what a separate program sees. The fixture gives each test a temporary folder
 * and a helper that runs the whole sequence: create the encoder, fill its audio buffer, write the
 * frames, then finish. Setup failures are checked through the returned null pointer and the error
 * text. The last test looks at the process's loaded libraries and therefore runs its body in a
 * child process.
 */
#include "replay/ClipEncoder.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <link.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace veltrane {
namespace {

// QCoreApplication keeps a reference to argc and uses argv for its whole life, so these are
// static. The object is created once per process and stays alive across tests; later calls find
// the instance and do nothing.
void clipEncoderTestApp()
{
    static int argc = 1;
    static char name[] = "dorizar_replay_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

// What ffprobe reads from a file: its duration and its streams' codecs.
struct ClipProbe {
    double durationS = 0;
    QStringList codecs;
    QJsonArray streams;
};

// Runs ffprobe and waits up to 30 seconds. On a timeout or a nonzero exit code the result keeps
// its defaults, a duration of 0 and empty lists, so the caller's codec comparison fails instead of
// reading partial output.
ClipProbe probeClip(const QString& path)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                            QStringLiteral("format=duration:stream=codec_name,codec_type,width,height,"
                                                           "avg_frame_rate,sample_rate,channels"),
                                            QStringLiteral("-of"), QStringLiteral("json"), path});
    ClipProbe result;
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
        return result;
    const QJsonObject root = QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
    result.durationS = root.value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")).toString().toDouble();
    result.streams = root.value(QStringLiteral("streams")).toArray();
    for (const QJsonValue& stream : result.streams)
        result.codecs.append(stream.toObject().value(QStringLiteral("codec_name")).toString());
    return result;
}

// Draws a bar that moves 4 pixels right per frame, so successive frames differ. At 640x480 the bar
// is 128x160 and frame 59 starts at x = 236; the modulo wraps the start back to 0 from frame 160
// on.
QImage clipTestFrame(int index, QSize size)
{
    QImage frame(size, QImage::Format_RGB32);
    frame.fill(QColor(20, 20, 28));
    QPainter painter(&frame);
    painter.fillRect(QRect(index * 4 % size.width(), size.height() / 3, size.width() / 5, size.height() / 3),
                     QColor(255, 107, 53));
    return frame;
}

class ClipEncoderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clipEncoderTestApp();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its folder.
        ASSERT_TRUE(temp.isValid());
    }

    // 60 frames at 30 fps, drawn at twice the clip's size so every one is scaled.
    bool encodeTwoSeconds(const QString& path, bool withAudio, QString* error)
    {
        // Returns false with the reason in error at the first step that fails. gtest's ASSERT
        // macros need a function returning void, so failures are passed back to the caller, which
        // asserts on the result.
        ClipEncoderOptions options;
        options.path = path;
        options.width = 320;
        options.height = 240;
        options.fps = 30;
        options.withAudio = withAudio;
        options.totalFrames = 60;
        std::unique_ptr<ClipEncoder> encoder = createClipEncoder(options, error);
        if (!encoder)
            return false;
        if (withAudio) {
            // 72000 samples at 48 kHz last 1.5 s against 2 s of video, leaving the final 0.5 s
            // without supplied sound. The tone is a 440 Hz sine with a peak of 8000, well inside
            // the int16_t range.
            encoder->audioPcm.resize(48000 * 3 / 2);  // shorter than the clip: silence after
            for (size_t i = 0; i < encoder->audioPcm.size(); ++i)
                encoder->audioPcm[i] = int16_t(8000 * std::sin(2 * M_PI * 440.0 * double(i) / 48000.0));
        }
        for (int i = 0; i < 60; ++i)
            if (!encoder->writeFrame(clipTestFrame(i, QSize(640, 480)))) {
                *error = encoder->errorText;
                return false;
            }
        if (!encoder->finish()) {
            *error = encoder->errorText;
            return false;
        }
        // These use EXPECT because the clip is already complete: a wrong answer here fails the
        // test, yet the helper still returns true and the file is probed.
        EXPECT_FALSE(encoder->writeFrame(clipTestFrame(0, QSize(320, 240)))) << "nothing is written after finish";
        EXPECT_FALSE(encoder->finish());
        return true;
    }

    QTemporaryDir temp;
};

TEST_F(ClipEncoderTest, TwoSecondsBecomeAnMp4WithTheTracksAsked)
{
    if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
        GTEST_SKIP() << "ffprobe is not installed";
    // The codec lists are compared in order, so video has to be stream 0 and audio stream 1. The
    // indexing into probe.streams below relies on the same order.
    const struct {
        const char* name;
        bool withAudio;
        QStringList codecs;
    } cases[] = {{"video only", false, {QStringLiteral("h264")}},
                 {"with a voice track", true, {QStringLiteral("h264"), QStringLiteral("aac")}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = temp.filePath(QString::fromLatin1(c.name) + QStringLiteral(".mp4"));
        {
            // Puts a non-MP4 file at the target path first, so the probe succeeds only if encoding
            // replaces the old content.
            QFile stale(path);
            ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
            stale.write("an older file in the way");
        }
        QString error;
        ASSERT_TRUE(encodeTwoSeconds(path, c.withAudio, &error)) << error.toStdString();
        const ClipProbe probe = probeClip(path);
        EXPECT_EQ(probe.codecs, c.codecs);
        EXPECT_NEAR(probe.durationS, 2.0, 0.05);
        ASSERT_FALSE(probe.streams.isEmpty());
        const QJsonObject video = probe.streams[0].toObject();
        EXPECT_EQ(video.value(QStringLiteral("width")).toInt(), 320);
        EXPECT_EQ(video.value(QStringLiteral("height")).toInt(), 240);
        // ffprobe reports the frame rate as a fraction in text, so 30 fps is compared as "30/1".
        // The sample rate is text as well, while width, height and channels are numbers.
        EXPECT_EQ(video.value(QStringLiteral("avg_frame_rate")).toString(), QStringLiteral("30/1"));
        if (c.withAudio) {
            ASSERT_EQ(probe.streams.size(), 2);
            const QJsonObject audio = probe.streams[1].toObject();
            EXPECT_EQ(audio.value(QStringLiteral("channels")).toInt(), 1);
            EXPECT_EQ(audio.value(QStringLiteral("sample_rate")).toString(), QStringLiteral("48000"));
        }
    }
}

TEST_F(ClipEncoderTest, AFileThatCannotBeSetUpGivesNoEncoderAndSaysWhichStep)
{
    // Every setup error has to end with a code of exactly eight lowercase hex digits, as in
    // "<step> failed (0x0000abcd)". The step name at the start is checked separately.
    const QRegularExpression code(QStringLiteral(" failed \\(0x[0-9a-f]{8}\\)$"));
    const struct {
        const char* name;
        QString path;
        int width, height, fps;
        const char* step;
    } cases[] = {
        {"a missing folder", temp.filePath(QStringLiteral("absent/clip.mp4")), 320, 240, 30, "Creating the MP4 writer"},
        {"no path", QString(), 320, 240, 30, "Creating the MP4 writer"},
        {"an odd width", temp.filePath(QStringLiteral("odd.mp4")), 321, 240, 30, "Setting up the H.264 stream"},
        {"no frame rate", temp.filePath(QStringLiteral("still.mp4")), 320, 240, 0, "Setting up the H.264 stream"},
    };
    // Each row differs from a workable 320x240, 30 fps setup in one value, so the step named in
    // the error can be tied to that value.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClipEncoderOptions options;
        options.path = c.path;
        options.width = c.width;
        options.height = c.height;
        options.fps = c.fps;
        QString error;
        EXPECT_EQ(createClipEncoder(options, &error), nullptr);
        EXPECT_TRUE(error.startsWith(QString::fromLatin1(c.step))) << error.toStdString();
        EXPECT_TRUE(code.match(error).hasMatch()) << error.toStdString();
        EXPECT_EQ(createClipEncoder(options, nullptr), nullptr) << "the error text is optional";
    }
}

bool clipTestFfmpegLoaded()
{
    int found = 0;
    // The callback returns 0 to keep the walk going through every loaded object; a nonzero value
    // would stop it. The name is tested for null before strstr, and the lambda captures nothing
    // because it must convert to a plain function pointer.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            *static_cast<int*>(data) += info->dlpi_name && std::strstr(info->dlpi_name, "libavcodec") ? 1 : 0;
            return 0;
        },
        &found);
    return found > 0;
}

// FFmpeg and its libraries stay out of a process until it writes a clip. Checked in a
// fresh process: an earlier test of this program may have written one already.
TEST(ClipEncoderModuleTest, FfmpegIsLoadedByTheFirstEncoderOnly)
{
    // The threadsafe style runs the test program again for the child, where a plain fork would
    // inherit libraries the parent had already loaded. It has to be set before EXPECT_EXIT starts
    // the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            clipEncoderTestApp();
            const bool atStart = clipTestFfmpegLoaded();
            QTemporaryDir folder;
            ClipEncoderOptions options;
            options.path = folder.filePath(QStringLiteral("first.mp4"));
            options.width = 64;
            options.height = 48;
            QString error;
            const bool made = createClipEncoder(options, &error) != nullptr;
            const bool afterwards = clipTestFfmpegLoaded();
            std::fprintf(stderr, "loaded at start=%d, encoder made=%d (%s), loaded afterwards=%d\n", atStart, made,
                         qPrintable(error), afterwards);
            std::_Exit(!atStart && made && afterwards ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace veltrane
