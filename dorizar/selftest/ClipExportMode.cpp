/*
 * Takes a tape to a finished clip in three stages, each resting on the one before: WAV reading and
 * mixing, the platform encoder by itself, then the film window doing the whole job. The stages
 * share one work folder and one reporter, whose failure count becomes the return value. A
 * generated tone and a generated tape stand in for recordings, so expected lengths, peaks and
 * clock steps can be worked out in advance. Silence, the settings sandbox and the application
 * style are set up before the window is built.
 */
#include "selftest/ClipExportMode.h"

#include "replay/ClipAudio.h"
#include "replay/ClipEncoder.h"
#include "replay/GameFilmWindow.h"
#include "replay/ReplayFeed.h"
#include "selftest/ChartShotSupport.h"
#include "selftest/CheckReporter.h"
#include "selftest/HarnessSandbox.h"
#include "selftest/Mp4BoxCheck.h"
#include "selftest/ShotImageCheck.h"
#include "services/SaveFileCommit.h"
#include "ui/ApplicationStyle.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>

namespace veltrane {

namespace {

// At 16000 samples a second this is exactly one second of tone.
constexpr int kClipToneSamples = 16000;
constexpr int kClipMixRate = 48000;

// The time of the tape's first print. The tape builder and the seek near its end both count from
// here, so they must keep using the same base.
qint64 clipTapeBaseMs()
{
    return QDateTime(QDate(2026, 9, 21), QTime(13, 30), QTimeZone::utc()).toMSecsSinceEpoch();
}

void clipPut32(QByteArray& bytes, quint32 value)
{
    char le[4];
    qToLittleEndian(value, le);
    bytes.append(le, 4);
}

void clipPut16(QByteArray& bytes, quint16 value)
{
    char le[2];
    qToLittleEndian(value, le);
    bytes.append(le, 2);
}

// The end is held to the vector's size, and a range that starts past it gives 0. Samples are
// widened to int first, so the magnitude of -32768 fits.
int clipLargestMagnitude(const std::vector<int16_t>& samples, size_t from, size_t to)
{
    int largest = 0;
    for (size_t i = from; i < to && i < samples.size(); ++i)
        largest = std::max(largest, std::abs(int(samples[i])));
    return largest;
}

void clipPump(int times)
{
    for (int i = 0; i < times; ++i)
        QCoreApplication::processEvents();
}

void clipCheckAudio(CheckReporter& report, const QString& folder)
{
    const QString a = folder + QStringLiteral("/a.wav");
    const QString b = folder + QStringLiteral("/b.wav");
    writeToneWav(a, true);
    writeToneWav(b, false);
    std::vector<int16_t> samples;
    int rate = 0;
    const bool readA = readWavMono16(a, samples, &rate);
    report.check(readA && rate == 16000 && samples.size() == size_t(kClipToneSamples),
                 QStringLiteral("a 16 kHz mono WAV reads back (%1 samples)").arg(samples.size()));
    const bool readB = readWavMono16(b, samples, &rate);
    report.check(readB && samples.size() == size_t(kClipToneSamples),
                 QStringLiteral("a recording whose sizes were never patched reads to the end"));

    // The first note lies 2000 ms after the clip's start at 1000000; at speed 2 that is 1000 ms
    // into the clip, or sample 48000. The second lies 10000 ms after it, which is 5000 ms into a
    // clip of 3000 ms, so it is not placed.
    const QList<ClipSound> notes{{1002000, a}, {1010000, b}};
    int placed = 0;
    const std::vector<int16_t> mix = mixClipAudio(notes, 1000000, 2.0, 3000, kClipMixRate, &placed);
    // A 3000 ms clip at 48 samples per ms has 144000 samples. The note keeps its real length of
    // one second and so fills 48000 to 96000; the peak may stray from 8000 a little, as the tone
    // is resampled from 16 kHz.
    const int before = clipLargestMagnitude(mix, 0, 48000);
    const int during = clipLargestMagnitude(mix, 48000, 96000);
    report.check(mix.size() == 144000 && placed == 1 && before == 0 && during >= 7001 && during <= 8001,
                 QStringLiteral("spoken 2 s into the tape = 1 s into a 2x clip, at real speed; the note past the clip is "
                                "skipped (size %1, placed %2, before %3, during %4)")
                     .arg(QString::number(mix.size()), QString::number(placed), QString::number(before),
                          QString::number(during)));
}

void clipCheckEncoder(CheckReporter& report, const QString& folder)
{
    ClipEncoderSettings settings;
    settings.path = folder + QStringLiteral("/direct.mp4");
    settings.width = 320;
    settings.height = 240;
    settings.fps = 30;
    settings.withAudio = true;
    settings.sampleRate = kClipMixRate;
    settings.videoKbps = 8000;
    settings.totalFrames = 60;
    QString error;
    std::unique_ptr<ClipEncoder> encoder = createClipEncoder(settings, &error);
    report.check(encoder != nullptr, QStringLiteral("the OS encoder opens (%1)").arg(error));
    if (!encoder)
        return;
    std::vector<int16_t> tone(96000);
    // 96000 samples at 48000 a second last 2 s, the same as 60 frames at 30 fps, so neither track
    // stretches the file.
    for (size_t n = 0; n < tone.size(); ++n)
        tone[n] = int16_t(std::sin(2.0 * std::numbers::pi * 330.0 * double(n) / kClipMixRate) * 6000.0);
    // The tone is moved into the encoder and must not be read afterwards.
    encoder->setAudio(std::move(tone));
    bool written = true;
    // Stops at the first frame that is refused. Red climbs from 20 to 197, so no two frames are
    // alike and the value stays within 255.
    for (int k = 0; k < 60 && written; ++k) {
        QImage frame(320, 240, QImage::Format_RGB32);
        frame.fill(QColor(20 + 3 * k, 30, 60));
        written = encoder->writeFrame(frame);
    }
    const bool finished = written && encoder->finish();
    // The text belongs to the encoder, so it is copied before the reset destroys it. The boxes are
    // read only once the encoder is gone.
    const QString encoderError = encoder->errorText;
    encoder.reset();
    double seconds = -1.0;
    int tracks = 0;
    const bool boxes = checkMp4Boxes(settings.path, &seconds, &tracks);
    report.check(finished && boxes && tracks == 2 && std::abs(seconds - 2.0) <= 0.15,
                 QStringLiteral("60 frames + a tone make a 2 s MP4 with two tracks (%1 s, %2 tracks, '%3')")
                     .arg(QString::number(seconds), QString::number(tracks), encoderError));
}

// Asks for 2 s at 30 fps and double speed without voice notes, so the caller can expect 60
// progress calls, one track and 4 s of tape used. The count is added to whatever the caller passed
// in.
QString clipFilm(GameFilmWindow& window, const QString& path, QString* error, int* frames)
{
    ClipRequest request;
    request.seconds = 2;
    request.speed = 2.0;
    request.voiceNotes = false;
    request.fps = 30;
    request.path = path;
    return window.filmClip(request, error, [frames](int, int) {
        ++*frames;
        return true;
    });
}

void clipCheckFilmRoom(CheckReporter& report, GameFilmWindow& window, const QString& folder, const QString& picture)
{
    window.resize(1280, 760);
    // The empty history is a tape with no prints.
    window.loadSessionJson(QStringLiteral("ES"), shotHistoryLeftEmpty() ? QByteArrayLiteral("{\"symbol\":\"ES\",\"ticks\":[],\"count\":0}")
                                                                        : clipExportTestTape());
    window.show();
    clipPump(10);
    report.check(window.clipEnabled(), QStringLiteral("CLIP is enabled once the tape loads"));

    ReplayFeed* feed = window.replayFeed();
    // Read before filming, because the check on the tape's advance needs the difference.
    const qint64 clockBefore = feed->clockMs();
    QString error;
    int frames = 0;
    const QString filmed = clipFilm(window, folder + QStringLiteral("/film.mp4"), &error, &frames);
    double seconds = -1.0;
    int tracks = 0;
    const bool boxes = !filmed.isEmpty() && checkMp4Boxes(filmed, &seconds, &tracks);
    report.check(boxes && tracks == 1 && std::abs(seconds - 2.0) <= 0.15 && frames == 60,
                 QStringLiteral("the film room filmed: 2 s, one track, 60 frames (%1 s, %2 tracks, %3 frames, '%4')")
                     .arg(QString::number(seconds), QString::number(tracks), QString::number(frames), error));
    // 2 s at speed 2 is 4000 ms. One frame steps about 67 ms, so the lower bound tolerates a last
    // step not taken, while more than 4000 fails.
    const qint64 moved = feed->clockMs() - clockBefore;
    report.check(moved >= 3900 && moved < 4001, QStringLiteral("2 s at 2x stepped the tape 4 s (moved %1 ms)").arg(moved));

    if (!picture.isEmpty()) {
        // Grabbed before the seek below, so the picture shows the window as filming left it.
        window.grab().toImage().save(picture);
        reportShotContent(picture, {{QStringLiteral("clip"), window.clipEnabled() ? QStringLiteral("yes") : QStringLiteral("no")},
                                    {QStringLiteral("moved"), QString::number(moved)}});
    }

    // The last print is at 599 * 20 = 11980 ms and the tape ends at 12050, so 350 ms remain, or
    // 175 ms of clip at double speed.
    feed->seek(clipTapeBaseMs() + 11700);
    const QString tooShortPath = folder + QStringLiteral("/tooshort.mp4");
    error.clear();
    frames = 0;
    const QString tooShort = clipFilm(window, tooShortPath, &error, &frames);
    report.check(tooShort.isEmpty() && error.contains(QLatin1String("Less than a second")) && !QFile::exists(tooShortPath),
                 QStringLiteral("under a second of tape left: refused, no file (got '%1')").arg(error));
}

} // namespace

QByteArray toneWavBytes(bool withSizes)
{
    // 16000 samples of two bytes make 32000 bytes. The RIFF size adds the 36 header bytes that
    // follow that field, giving 32036.
    const quint32 dataBytes = kClipToneSamples * 2;
    QByteArray wav("RIFF");
    clipPut32(wav, withSizes ? 36 + dataBytes : 0);
    wav.append("WAVEfmt ");
    // The format block in its fixed order: block length 16, PCM, one channel, sample rate, bytes
    // per second (16000 * 2), bytes per sample frame, bits per sample.
    clipPut32(wav, 16);
    clipPut16(wav, 1);
    clipPut16(wav, 1);
    clipPut32(wav, 16000);
    clipPut32(wav, 32000);
    clipPut16(wav, 2);
    clipPut16(wav, 16);
    wav.append("data");
    clipPut32(wav, withSizes ? dataBytes : 0);
    // The cast through qint16 keeps the sign, and quint16 then passes the same two's complement
    // bits to the byte writer.
    for (int i = 0; i < kClipToneSamples; ++i)
        clipPut16(wav, quint16(qint16(std::sin(2.0 * std::numbers::pi * 440.0 * i / 16000.0) * 8000.0)));
    return wav;
}

bool writeToneWav(const QString& path, bool withSizes)
{
    // QSaveFile puts nothing at the path until it is committed, and the chain stops at the first
    // failure, so a failed open or write leaves no half-written tone there.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(toneWavBytes(withSizes)) >= 0
        && commitSaveFile(file, "writeToneWav");
}

QByteArray clipExportTestTape()
{
    const qint64 base = clipTapeBaseMs();
    QJsonArray ticks;
    for (int i = 0; i < 600; ++i) {
        // Print times are in microseconds while the tape's from and to are in milliseconds. The
        // values are near 1.8e15, which a double still holds exactly.
        ticks.append(QJsonObject{
            {QStringLiteral("t"), double((base + 20LL * i) * 1000)},
            {QStringLiteral("p"), std::round((7000.0 + 1.6 * std::sin(i / 40.0)) * 4.0) / 4.0},
            {QStringLiteral("s"), 3},
            {QStringLiteral("side"), i % 3 == 0 ? QStringLiteral("s") : QStringLiteral("b")},
        });
    }
    // The range reaches 50 ms before the first print and 70 ms past the last, and count must stay
    // equal to the loop's 600.
    const QJsonObject tape{
        {QStringLiteral("symbol"), QStringLiteral("ES")},
        {QStringLiteral("from"), double(base - 50)},
        {QStringLiteral("to"), double(base + 12050)},
        {QStringLiteral("ticks"), ticks},
        {QStringLiteral("count"), 600},
        {QStringLiteral("truncated"), false},
        {QStringLiteral("clamped"), false},
    };
    return QJsonDocument(tape).toJson(QJsonDocument::Compact);
}

int runClipExportChecks(QApplication* app, const QString& selectorValue, std::FILE* out)
{
    // The film window plays cues and speaks at a drill's end: silent before any sound exists.
    qputenv("VELTRANE_SILENT", "1");
    // Lives until the function returns, so the film window is created and destroyed while settings
    // are still redirected.
    const TemporarySettingsSandbox settings;
    enterHarnessSandbox(app, QStringLiteral("clipexport"));
    CheckReporter report(QStringLiteral("clipexport"), out);
    // A folder of its own, never a fixed name in the shared temporary folder; kept for a look.
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/veltrane-clipexport-XXXXXX"));
    work.setAutoRemove(false);
    const QString folder = work.path();

    clipCheckAudio(report, folder);
    clipCheckEncoder(report, folder);
    applyApplicationStyle(app);
    {
        // The inner block destroys the window before the summary is printed.
        GameFilmWindow window(nullptr, false);
        clipCheckFilmRoom(report, window, folder, selectorValue.endsWith(QLatin1String(".png")) ? selectorValue : QString());
    }
    std::fprintf(out, "clipexport: %s (%d failure(s))\n", report.failures() ? "FAILED" : "PASSED", report.failures());
    std::fflush(out);
    return report.failures();
}

} // namespace veltrane
