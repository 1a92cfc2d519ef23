/*
 * Films clips from a loaded game film window and checks the files, the dialogs and the state left
 * behind. A clip is made of frames grabbed from the window while its feed's clock is stepped
 * forward, encoded to H.264 by a worker, with voice notes of the session added as an AAC track
 * when asked for. Some tests call the filming directly and wait for it; others go through the CLIP
 * dialog, answered by a driver that is handed the dialogs as they open. Across them the same rules
 * hold: sound is muted while filming and comes back after, and a clip that is stopped leaves no
 * file.
 */
#include "replay/GameFilmWindow.h"

#include "OwnLoopProbe.h"
#include "ReplayTestSupport.h"

#include "IsolatedHomeFixture.h"
#include "audio/SoundEngine.h"
#include "audio/SoundSettingsKeys.h"
#include "journal/tests/GuiThreadStatements.h"
#include "journal/tests/JournalTestSupport.h"
#include "replay/ClipFilming.h"
#include "replay/ReplayFeed.h"
#include "replay/SessionRecorder.h"
#include "services/GuiThreadWork.h"
#include "replay/VoiceNoteWriter.h"
#include "services/SettingsBehind.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProgressDialog>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <memory>
#include <vector>

namespace veltrane {
namespace {

using testing_support::replayEvenPrints;
using testing_support::replayTapeDocument;

// 2026-09-21 14:30 UTC, a ten-second window with a print every 100 ms.
constexpr qint64 kClipFromMs = 1789998600000;
// 100 prints at 100 ms end at 9.9 s, so tape runs through nearly the whole window.
constexpr qint64 kClipToMs = kClipFromMs + 10'000;

// Default values mean that the film could not be read: no film has 0 seconds and no codecs, so a
// test comparing against them fails by itself.
struct ClipFilmProbe {
    double durationS = 0;
    QStringList codecs;
};

ClipFilmProbe probeFilm(const QString& path)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                 QStringLiteral("format=duration:stream=codec_name"), QStringLiteral("-of"), QStringLiteral("json"), path});
    ClipFilmProbe result;
    // Covers a missing file, a missing ffprobe and a hang of more than 30 seconds alike, all of
    // which give the empty result.
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
        return result;
    const QJsonObject root = QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
    result.durationS = root.value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")).toString().toDouble();
    for (const QJsonValue& stream : root.value(QStringLiteral("streams")).toArray())
        result.codecs.append(stream.toObject().value(QStringLiteral("codec_name")).toString());
    return result;
}

class GameFilmClipTest : public testing_support::IsolatedHomeFixture {
protected:
    // The base fixture goes first, so that the stores opened after it find the isolated home. The
    // recorder begins a minute before the window, which puts the notes the tests add inside its
    // session, and writes into the folder where the notes' audio files go.
    void SetUp() override
    {
        testing_support::IsolatedHomeFixture::SetUp();
        testing_support::replayTestApp();
        testing_support::journalTestStore();
        ASSERT_TRUE(sessions.isValid());
        ASSERT_TRUE(out.isValid());
        SessionRecorder::instance().begin(kClipFromMs - 60'000, sessions.path());
    }

    // A loaded window of `size`, shown so that it grabs at that size.
    void loadFilm(GameFilmWindow& film, QSize size = QSize(640, 400))
    {
        // The factor 1000 turns the window's milliseconds into the microseconds print times use.
        ASSERT_TRUE(film.loadFromJson(QStringLiteral("ES"),
                                      replayTapeDocument(kClipFromMs, kClipToMs,
                                                         replayEvenPrints(kClipFromMs * 1000, 100, 100'000)),
                                      {}, {}));
        // Below the layout's own minimum only with a minimum of the test's.
        film.setMinimumSize(1, 1);
        film.resize(size);
        film.show();
    }

    // A 1-second spoken note of the session at tMs.
    void recordNote(qint64 tMs, const QString& name)
    {
        // 16,000 samples at 16,000 a second make the one second; the tone is a 330 Hz sine at 0.3
        // of full scale, loud enough to be real sound and far from clipping.
        std::vector<float> samples(16000);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = float(0.3 * std::sin(2 * M_PI * 330.0 * double(i) / 16000.0));
        VoiceNoteWriter writer;
        ASSERT_TRUE(writer.open(sessions.filePath(name)));
        writer.appendSamples(
            QByteArray(reinterpret_cast<const char*>(samples.data()), qsizetype(samples.size() * sizeof(float))));
        // The file is complete before the log names it, so a reader of the log never meets a
        // half-written note.
        ASSERT_TRUE(writer.finish());
        SessionEvent event;
        event.tMs = tMs;
        event.type = SessionEventType::note;
        event.symbol = QStringLiteral("ES");
        // The log holds a bare file name, which is looked up in the session's folder.
        event.detail = name;
        SessionRecorder::instance().append(event);
    }

    // Two seconds of clip at 2x use four seconds of tape, and at 30 frames a second they take 60
    // frames.
    FilmClipOptions twoSeconds(const QString& name) const
    {
        FilmClipOptions options;
        options.seconds = 2;
        options.speed = 2.0;
        options.fps = 30;
        options.path = out.filePath(name);
        return options;
    }

    // Both folders are deleted with the fixture, along with the notes, logs and clips the tests
    // put in them.
    QTemporaryDir sessions{QDir::tempPath() + QStringLiteral("/clip-sessions-XXXXXX")};
    QTemporaryDir out{QDir::tempPath() + QStringLiteral("/clip-out-XXXXXX")};
};

TEST_F(GameFilmClipTest, FilmsTwoSecondsAtTwiceTheSpeedFromTheClock)
{
    GameFilmWindow film(nullptr, false);
    loadFilm(film);
    EXPECT_TRUE(film.canFilmClip());
    film.seekTo(kClipFromMs + 1'000);
    const qint64 t0 = film.clockMs();
    ASSERT_EQ(t0, kClipFromMs + 1'000);

    QList<int> done;
    int total = 0;
    bool filmingSeen = false;
    QString error;
    // Progress runs while the clip is being made, so it is the place to see that the window
    // reports filming and that the sound is off. Returning false would stop the clip.
    const QString path = film.filmClip(twoSeconds(QStringLiteral("film-ES.mp4")), &error, [&](int d, int t) {
        done.append(d);
        total = t;
        filmingSeen = filmingSeen || (film.filming && SoundEngine::instance().isMuted());
        return true;
    });
    ASSERT_EQ(path, out.filePath(QStringLiteral("film-ES.mp4"))) << error.toStdString();
    EXPECT_EQ(total, 60);
    ASSERT_EQ(done.size(), 60);
    EXPECT_EQ(done.last(), 60);
    // The last frame shows 59/30 s of clip, 2 x that of tape.
    EXPECT_GE(film.clockMs() - t0, 3'933);
    EXPECT_LE(film.clockMs() - t0, 4'000);

    const ClipFilmProbe probe = probeFilm(path);
    EXPECT_NEAR(probe.durationS, 2.0, 0.05);
    // No note was recorded, so the film has a video track and no silent audio track beside it.
    EXPECT_EQ(probe.codecs, QStringList{QStringLiteral("h264")});

    // Muted only while filming, and the user's audio setting never written.
    EXPECT_TRUE(filmingSeen);
    EXPECT_FALSE(film.filming);
    EXPECT_FALSE(SoundEngine::instance().isMuted());
    // Settings are written behind the caller's back; without this wait a stray write of the audio
    // key could land after the check.
    waitForSettingsBehind();
    EXPECT_FALSE(testing_support::TestSettings().contains(QLatin1String(kAudioEnabledKey)));
}

TEST_F(GameFilmClipTest, AVoiceNoteInTheSpanBecomesAnAacTrack)
{
    recordNote(kClipFromMs + 3'000, QStringLiteral("note-a.wav"));
    recordNote(kClipFromMs + 9'000, QStringLiteral("note-late.wav"));  // after the span
    GameFilmWindow film(nullptr, false);
    loadFilm(film);
    film.seekTo(kClipFromMs + 1'000);
    // The span is four seconds of tape, from 1 s to 5 s: the note at 3 s is in it, the one at 9 s
    // is not.
    EXPECT_EQ(film.voiceNotesInSpan(kClipFromMs + 1'000, kClipFromMs + 5'000).size(), 1);

    QString error;
    const QString path = film.filmClip(twoSeconds(QStringLiteral("film-note.mp4")), &error, {});
    ASSERT_FALSE(path.isEmpty()) << error.toStdString();
    const ClipFilmProbe probe = probeFilm(path);
    // A wider tolerance than for a silent film, as an audio track need not end on a video frame.
    EXPECT_NEAR(probe.durationS, 2.0, 0.1);
    EXPECT_EQ(probe.codecs, (QStringList{QStringLiteral("h264"), QStringLiteral("aac")}));

    // Unticked, the same span films without sound.
    film.seekTo(kClipFromMs + 1'000);
    FilmClipOptions silent = twoSeconds(QStringLiteral("film-silent.mp4"));
    silent.voiceNotes = false;
    EXPECT_EQ(probeFilm(film.filmClip(silent, &error, {})).codecs, QStringList{QStringLiteral("h264")});
}

TEST_F(GameFilmClipTest, FilmingTheSameStretchTwiceKeepsBothClips)
{
    GameFilmWindow film(nullptr, false);
    loadFilm(film);
    QStringList paths;
    for (int n = 0; n < 3; ++n) {
        film.seekTo(kClipFromMs);
        QString error;
        paths.append(film.filmClip(twoSeconds(QStringLiteral("film-ES-20260921-103000.mp4")), &error, {}));
    }
    // A name already taken gets a number before the extension, from -2 on, so an earlier clip is
    // never written over even when all three are given the same path.
    EXPECT_EQ(paths, (QStringList{out.filePath(QStringLiteral("film-ES-20260921-103000.mp4")),
                                  out.filePath(QStringLiteral("film-ES-20260921-103000-2.mp4")),
                                  out.filePath(QStringLiteral("film-ES-20260921-103000-3.mp4"))}));
    for (const QString& path : paths)
        EXPECT_NEAR(probeFilm(path).durationS, 2.0, 0.05) << path.toStdString();
}

TEST_F(GameFilmClipTest, RefusesWithAReasonAndWritesNoFile)
{
    // The first four are refused before a frame is filmed; the last two begin and are broken off
    // on the way.
    enum class Setup { NoTape, Blind, LittleTapeLeft, TooSmall, StoppedByUser, WindowClosed };
    struct Case {
        Setup setup;
        const char* reason;
    };
    const Case cases[] = {
        {Setup::NoTape, "A clip is filmed from recorded tape, and this window has none."},
        {Setup::Blind, "A blind drill is never filmed ahead of its clock."},
        {Setup::LittleTapeLeft, "Less than a second of tape is left after the clock. Scrub back, then CLIP."},
        {Setup::TooSmall, "The window is too small to film."},
        {Setup::StoppedByUser, "Stopped."},
        {Setup::WindowClosed, "Stopped."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        // A guarded pointer, because one of the cases deletes the window while it films. It does
        // not own the window, so the other cases delete it at the end of the loop.
        QPointer<GameFilmWindow> film = new GameFilmWindow(nullptr, c.setup == Setup::Blind);
        if (c.setup == Setup::Blind)
            film->setBlindMode(true);
        // Without a load the window has no tape, which is the whole of the first case.
        if (c.setup != Setup::NoTape)
            loadFilm(*film, c.setup == Setup::TooSmall ? QSize(400, 50) : QSize(640, 400));
        // 1.5 s of tape left is 750 ms of clip at 2x.
        film->seekTo(c.setup == Setup::LittleTapeLeft ? kClipToMs - 1'500 : kClipFromMs);
        // Closing is queued rather than done here, since the window is still on the call stack
        // when progress is reported. The user's stop answers false at the third frame, by which
        // time frames have already been handed over.
        const std::function<bool(int, int)> progress = [&](int done, int) {
            if (c.setup == Setup::WindowClosed && done == 2)
                QTimer::singleShot(0, film.data(), [&film] { delete film.data(); });
            return !(c.setup == Setup::StoppedByUser && done == 3);
        };
        QString error;
        // In the last case the window is gone before this returns, and the call must still bring
        // back its reason.
        const QString path = film->filmClip(twoSeconds(QStringLiteral("film.mp4")), &error, progress);
        EXPECT_TRUE(path.isEmpty());
        EXPECT_EQ(error, QString::fromUtf8(c.reason));
        EXPECT_FALSE(QFile::exists(out.filePath(QStringLiteral("film.mp4"))));
        // Sound has to come back even when the window that muted it no longer exists.
        EXPECT_FALSE(SoundEngine::instance().isMuted());
        EXPECT_EQ(film.isNull(), c.setup == Setup::WindowClosed);
        if (film) {
            EXPECT_FALSE(film->filming);
            delete film.data();
        }
    }
}

TEST_F(GameFilmClipTest, TheDialogCountsTheSpansNotesAndCancelResumesPlay)
{
    recordNote(kClipFromMs + 100'000, QStringLiteral("note-far.wav"));
    recordNote(kClipFromMs + 20'000, QStringLiteral("note-near.wav"));
    GameFilmWindow film(nullptr, false);
    // A longer tape than elsewhere, 120 s with a print a second, so that the dialog's spans can
    // differ in which notes they reach.
    ASSERT_TRUE(film.loadFromJson(QStringLiteral("ES"),
                                  replayTapeDocument(kClipFromMs, kClipFromMs + 120'000,
                                                     replayEvenPrints(kClipFromMs * 1000, 100, 1'000'000)),
                                  {}, {}));
    film.resize(640, 400);
    film.show();
    // The feed plays before the request, so that cancelling has something to resume.
    film.feed()->play();
    QStringList texts;
    QList<bool> enabled;
    // An ASSERT in here ends only the driver's call. The list of texts then stays short, and the
    // wait for three of them below fails the test.
    testing_support::ModalDriver driver([&](QWidget* modal) {
        auto* dialog = qobject_cast<QDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Film a Clip"));
        const QList<QComboBox*> combos = dialog->findChildren<QComboBox*>();
        auto* notes = dialog->findChild<QCheckBox*>();
        ASSERT_EQ(combos.size(), 2);
        ASSERT_NE(notes, nullptr);
        // 30 seconds at 2x span 60 s of tape, which reaches the note at 20 s but not the one at
        // 100 s.
        EXPECT_EQ(combos.at(0)->currentText(), QStringLiteral("30 seconds"));
        EXPECT_EQ(combos.at(1)->currentText(), QStringLiteral("2x"));
        // Each count comes from a worker: the box waits for it, disabled, the dialog does not.
        const auto counted = [&] {
            EXPECT_TRUE(testing_support::replayWaitFor([&] { return !GameFilmWindow::voiceNotesCounting(notes); }));
            texts.append(notes->text());
        };
        counted();
        enabled.append(notes->isEnabled() && notes->isChecked());
        const QString before = notes->text();
        // The span is now 240 s of tape, more than the window holds. The text read straight after
        // the change must still be the old one, since a new one at this point would mean the count
        // was made here and not on the worker.
        combos.at(0)->setCurrentIndex(3);  // 2 min at 2x reaches the far note
        EXPECT_EQ(notes->text(), before) << "the logs were read on the GUI thread";
        EXPECT_FALSE(notes->isEnabled()) << "a count on its way leaves the box disabled";
        counted();
        combos.at(0)->setCurrentIndex(0);
        combos.at(1)->setCurrentIndex(0);  // 15 s at 1x from the clock: neither
        counted();
        // Joined with "or", so false means that the box is both disabled and unticked: with no
        // note there is nothing to choose.
        enabled.append(notes->isEnabled() || notes->isChecked());
        dialog->reject();
    });
    film.onClipRequested();
    // Answered from the window's own loop.
    ASSERT_TRUE(testing_support::replayWaitFor([&] { return texts.size() == 3; }));
    EXPECT_EQ(texts, (QStringList{QStringLiteral("My voice notes (1 in this span)"),
                                  QStringLiteral("My voice notes (2 in this span)"),
                                  QStringLiteral("My voice notes (none in this span)")}));
    EXPECT_EQ(enabled, (QList<bool>{true, false}));
    EXPECT_EQ(film.feed()->state(), ReplayFeed::State::Playing);
    film.feed()->pause();
}

TEST_F(GameFilmClipTest, FilmItSavesIntoTheMoviesFolderAndReportsThePath)
{
    GameFilmWindow film(nullptr, false);
    loadFilm(film);
    // The dialog offers 30 seconds, but just 2 s of tape are left, so the clip is cut to 1 s and
    // 30 frames.
    film.seekTo(kClipToMs - 2'000);  // 1 s of clip at 2x
    QString saved;
    testing_support::ModalDriver driver([&](QWidget* modal) {
        // A QMessageBox is a QDialog too, so it has to be asked for first. The progress dialog
        // matches none of the branches and is left to run; any other dialog fails the test and is
        // closed so the wait does not hang.
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            saved = box->text();
            box->button(QMessageBox::Close)->click();
        } else if (auto* dialog = qobject_cast<QDialog*>(modal);
                   dialog && dialog->findChild<QDialogButtonBox*>()) {
            QPushButton* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
            EXPECT_EQ(ok->text(), QStringLiteral("Film it"));
            ok->click();
        } else if (auto* other = qobject_cast<QDialog*>(modal); other && !qobject_cast<QProgressDialog*>(other)) {
            ADD_FAILURE() << "unexpected dialog " << other->windowTitle().toStdString();
            other->reject();
        }
    });
    // A first clip: the folder is made where the clip's file is opened, off the GUI thread.
    ASSERT_TRUE(QDir(clipFolder()).removeRecursively());
    auto watched = std::make_unique<testing_support::GuiThreadStatements>();
    film.onClipRequested();
    ASSERT_TRUE(testing_support::replayWaitFor([&] { return !saved.isEmpty(); }, 30'000));
    const QString folder = clipFolder();
    // The folder did not exist when the clip began, so both making it and opening the file had to
    // happen, and neither may show up among the GUI thread's file calls.
    for (const QByteArray& path : std::as_const(watched->filePaths))
        EXPECT_FALSE(path.startsWith(folder.toUtf8())) << path.toStdString();
    // The watch ends before the test lists the folder from the GUI thread itself.
    watched.reset();
    EXPECT_TRUE(folder.startsWith(QStandardPaths::writableLocation(QStandardPaths::MoviesLocation)));
    QStringList files;
    for (QDirIterator it(folder, {QStringLiteral("film-ES-*.mp4")}, QDir::Files); it.hasNext();)
        files.append(it.next());
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(saved, QStringLiteral("Saved %1").arg(QDir::toNativeSeparators(files.first())));
    EXPECT_NEAR(probeFilm(files.first()).durationS, 1.0, 0.05);
    // Left standing where filming reached: the last of 30 frames at 2x.
    EXPECT_NE(film.feed()->state(), ReplayFeed::State::Playing);
    // 29 steps of 1/30 s at 2x are 1,933 ms.
    EXPECT_EQ(film.clockMs(), kClipToMs - 2'000 + 1'933);
    EXPECT_FALSE(film.filming);
    // This clip lies in the movies folder, not in the fixture's own output folder, so it is not
    // deleted with that one.
    QFile::remove(files.first());
}

// The CLIP dialog and its Saved box open without an event loop of their own: the request
// returns with the dialog up, a second request raises the same one, Film it films from the
// dialog's answer, and the box is served by the loop that was already running.
TEST_F(GameFilmClipTest, TheClipDialogAndItsSavedBoxRunNoLoopOfTheirOwn)
{
    GameFilmWindow film(nullptr, false);
    loadFilm(film);
    film.seekTo(kClipToMs - 2'000);  // 1 s of clip at 2x
    // Matches on the window title, so the progress dialog and the Saved box are not counted, and
    // on visibility, so a closed dialog still waiting to be deleted is not either.
    const auto openClipDialogs = [] {
        QList<QDialog*> found;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(widget);
            if (dialog && dialog->isVisible() && dialog->findChild<QDialogButtonBox*>()
                && dialog->windowTitle() == QStringLiteral("Film a Clip"))
                found.append(dialog);
        }
        return found;
    };

    for (int request = 0; request < 2; ++request)
        EXPECT_FALSE(testing_support::ranItsOwnLoop([&] { film.onClipRequested(); })) << "request " << request;
    const QList<QDialog*> dialogs = openClipDialogs();
    ASSERT_EQ(dialogs.size(), 1) << "one dialog, raised again by the second request";
    EXPECT_FALSE(film.filming);
    QPushButton* ok = dialogs.first()->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    EXPECT_FALSE(testing_support::ranItsOwnLoop([&] { ok->click(); }));
    EXPECT_TRUE(film.filming) << "Film it films from the dialog's answer";

    // Taken before the wait. A box opened with exec() would run one level deeper, so an equal
    // level at the box shows that it was opened without a loop.
    const int level = QThread::currentThread()->loopLevel();
    int levelAtBox = -1;
    QString savedText;
    QPointer<QMessageBox> saved;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            // The level doubles as a flag: once it is set, later ticks neither measure again nor
            // click a box that is closing.
            if (!box || !box->isVisible() || levelAtBox >= 0)
                continue;
            // Level and text are read before the click, as closing leads to the box being deleted.
            levelAtBox = QThread::currentThread()->loopLevel();
            savedText = box->text();
            saved = box;
            box->button(QMessageBox::Close)->click();
        }
    });
    watch.start();
    ASSERT_TRUE(testing_support::replayWaitFor([&] { return levelAtBox >= 0; }, 30'000));
    watch.stop();
    EXPECT_EQ(levelAtBox, level) << "the Saved box ran a loop of its own";
    EXPECT_TRUE(savedText.startsWith(QStringLiteral("Saved "))) << savedText.toStdString();
    EXPECT_TRUE(testing_support::replayWaitFor([&] { return saved.isNull(); })) << "closed, the box is deleted";
    for (QDirIterator it(clipFolder(), {QStringLiteral("film-ES-*.mp4")}, QDir::Files); it.hasNext();)
        QFile::remove(it.next());
}

TEST_F(GameFilmClipTest, ClosingTheWindowWhileFilmingStopsAndLeavesNoFile)
{
    QPointer<GameFilmWindow> film = new GameFilmWindow(nullptr, false);
    loadFilm(*film);
    film->seekTo(kClipFromMs);
    QStringList told;
    testing_support::ModalDriver driver([&](QWidget* modal) {
        // The order of the branches follows the clip: the progress dialog is a QDialog as well and
        // must be caught first, a dialog seen while the window lives is the clip dialog to accept,
        // and one seen after its death is the notice with the reason.
        if (qobject_cast<QProgressDialog*>(modal)) {
            // Queued, so the window is not deleted inside the driver's call, and tied to the
            // window, so Qt drops it if the window is already gone.
            QTimer::singleShot(0, film.data(), [&film] { delete film.data(); });
        } else if (auto* dialog = qobject_cast<QDialog*>(modal); dialog && film) {
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        } else if (dialog) {
            for (const QLabel* label : dialog->findChildren<QLabel*>())
                told.append(label->text());
            dialog->reject();
        }
    });
    film->onClipRequested();
    // The notice comes up after the window was deleted, so it cannot be one of its children.
    EXPECT_TRUE(testing_support::replayWaitFor([&] { return !told.isEmpty(); }, 30'000));
    EXPECT_TRUE(film.isNull());
    EXPECT_TRUE(told.contains(QStringLiteral("Stopped."))) << told.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(QDir(clipFolder()).entryList({QStringLiteral("*.mp4")}, QDir::Files).isEmpty());
    EXPECT_FALSE(SoundEngine::instance().isMuted());
}

// Counts what the GUI thread did of a clip's work while it is watched.
class ClipWorkWatcher : public GuiThreadWatcher {
public:
    // Registers for as long as the object lives. Declared after the window in the test, it is
    // taken off again before the window is destroyed.
    ClipWorkWatcher() { setGuiThreadWatcher(this); }
    ~ClipWorkWatcher() override { setGuiThreadWatcher(nullptr); }
    void blockingWorkDone(BlockingWork kind, qint64, const char*) override
    {
        // Other kinds of blocking work are let through uncounted, as the test is about encoding
        // alone.
        if (kind == BlockingWork::Encode)
            ++encodes;
    }
    void fileCallMade(BlockingWork, qint64, const QByteArray& path) override
    {
        if (path.endsWith(".mp4"))
            ++clipFileCalls;
    }
    void inputShutOutBegan() override { ++shutOuts; }
    void inputShutOutEnded() override {}
    int encodes = 0;
    int shutOuts = 0;
    int clipFileCalls = 0;  // the encoder's open writes the file's header
};

// The grabs are the GUI thread's, a frame a turn of its event loop; the encoder's open (its
// module loaded the first time), scaling, the watermark and the encoding are a worker's,
// and input is never shut out meanwhile.
TEST_F(GameFilmClipTest, FramesAreEncodedOnAWorkerAndInputIsNeverShutOut)
{
    GameFilmWindow film(nullptr, false);
    loadFilm(film, QSize(1000, 600));  // scaled to the clip's own size by the worker
    film.seekTo(kClipFromMs + 1'000);
    ClipWorkWatcher watcher;
    int turnsWhileFilming = 0;
    QTimer otherWork;
    // A zero timer fires once per turn of the event loop, so it counts the turns left to other
    // work during the clip. If grabbing kept the loop to itself, the count would stay near zero.
    QObject::connect(&otherWork, &QTimer::timeout, [&] { turnsWhileFilming += film.filming ? 1 : 0; });
    otherWork.start(0);
    bool told = false;
    QString path;
    QString error;
    int progressed = 0;
    ClipFilming* clip = film.startFilmClip(
        twoSeconds(QStringLiteral("film-worker.mp4")), [&](int, int) { return ++progressed > 0; },
        [&](const QString& written, const QString& why) {
            told = true;
            path = written;
            error = why;
        });
    ASSERT_NE(clip, nullptr);
    EXPECT_TRUE(film.filming);
    // The answer comes later through the loop; told here already, it would have arrived before the
    // caller had the clip it belongs to.
    EXPECT_FALSE(told);  // started, not waited for
    ASSERT_TRUE(testing_support::replayWaitFor([&] { return told; }, 30'000));
    otherWork.stop();

    ASSERT_EQ(path, out.filePath(QStringLiteral("film-worker.mp4"))) << error.toStdString();
    EXPECT_EQ(progressed, 60);
    EXPECT_EQ(watcher.encodes, 0);
    EXPECT_EQ(watcher.clipFileCalls, 0) << "the clip's file was written on the GUI thread";
    EXPECT_EQ(watcher.shutOuts, 0);
    // Other work was served between the frames, not after the clip.
    EXPECT_GE(turnsWhileFilming, 60);
    EXPECT_NEAR(probeFilm(path).durationS, 2.0, 0.05);
    EXPECT_FALSE(film.filming);
}

// Stop on the progress dialog ends the clip at the next turn: the reason told, no file kept,
// the sound back as it was.
TEST_F(GameFilmClipTest, StopOnTheProgressDialogEndsTheClipWithoutAFile)
{
    GameFilmWindow film(nullptr, false);
    loadFilm(film);
    film.seekTo(kClipFromMs);
    QStringList told;
    // Splits the run in two. A message box holds a button box of its own, so without this flag the
    // notice after the stop would be taken for the clip dialog and have its Ok button pressed.
    bool stopped = false;
    testing_support::ModalDriver driver([&](QWidget* modal) {
        if (auto* progress = qobject_cast<QProgressDialog*>(modal)) {
            for (QPushButton* button : progress->findChildren<QPushButton*>()) {
                if (button->text() == QStringLiteral("Stop")) {
                    button->click();
                    stopped = true;
                }
            }
        } else if (auto* dialog = qobject_cast<QDialog*>(modal); dialog && dialog->findChild<QDialogButtonBox*>() &&
                                                                 !stopped) {
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        } else if (dialog) {
            for (const QLabel* label : dialog->findChildren<QLabel*>())
                told.append(label->text());
            dialog->reject();
        }
    });
    film.onClipRequested();
    ASSERT_TRUE(testing_support::replayWaitFor([&] { return !told.isEmpty(); }, 30'000));
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(told.contains(QStringLiteral("Stopped."))) << told.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(QDir(clipFolder()).entryList({QStringLiteral("*.mp4")}, QDir::Files).isEmpty());
    EXPECT_FALSE(film.filming);
    EXPECT_FALSE(SoundEngine::instance().isMuted());
}

// A stop while the encoder still opens on its worker waits for the open: the file the open
// made is deleted, and the clip is told once, after it.
TEST_F(GameFilmClipTest, AStopWhileTheEncoderOpensWaitsForTheOpenAndLeavesNoFile)
{
    QWidget window;
    window.resize(320, 240);
    window.show();
    ReplayFeed feed;
    const QString path = out.filePath(QStringLiteral("film-opening.mp4"));
    // The size is that of the window and of the encoder below, so the frames need no scaling.
    ClipFilmingPlan plan;
    plan.frames = 30;
    plan.width = 320;
    plan.height = 240;

    // The open goes on once the clip was told, or after a while at the latest.
    auto told = std::make_shared<std::promise<void>>();
    std::shared_future<void> toldSeen = told->get_future().share();
    // Atomic because the worker sets it and the GUI thread reads it.
    std::atomic<bool> opened{false};
    ClipFilming::Open open = [path, toldSeen, &opened] {
        // Makes the wrong order visible. Told early, the wait ends at once and the flag is still
        // false; told in the right order, the wait runs its full 2 seconds, the encoder opens and
        // makes its file, and the callback follows.
        toldSeen.wait_for(std::chrono::seconds(2));
        ClipEncoderOptions options;
        options.path = path;
        options.width = 320;
        options.height = 240;
        options.totalFrames = 30;
        OpenedClipEncoder result;
        result.encoder = createClipEncoder(options, &result.error);
        opened = true;
        return result;
    };
    int tells = 0;
    bool openedBeforeTold = false;
    QString toldPath = QStringLiteral("unset");
    QString reason;
    auto* clip = new ClipFilming(&window, &feed, plan, std::move(open), path, {},
                                 [&, told](const QString& written, const QString& why) {
                                     ++tells;
                                     openedBeforeTold = opened;
                                     toldPath = written;
                                     reason = why;
                                     told->set_value();
                                 });
    // The test never deletes the clip: it deletes itself after telling, and the wait below needs
    // to see both.
    QPointer<ClipFilming> alive(clip);
    clip->start();
    // Directly after the start, while the worker is still held in the open, so there is no encoder
    // to close yet.
    clip->stop();
    ASSERT_TRUE(testing_support::replayWaitFor([&] { return tells > 0 && alive.isNull(); }, 30'000));
    EXPECT_EQ(tells, 1);
    EXPECT_TRUE(openedBeforeTold);
    EXPECT_TRUE(toldPath.isEmpty());
    EXPECT_EQ(reason, QStringLiteral("Stopped."));
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(GameFilmClipTest, FileNamesTakeOnlySafeCharactersOfTheSymbol)
{
    // Letters and digits of ASCII and the dot stay, and other characters turn into one underscore
    // each, so a slash cannot lead out of the clip folder. A name that is empty or just ".." would
    // be no file name, so "tape" stands in for it.
    const std::pair<const char*, const char*> cases[] = {
        {"ES", "ES"},           {"MES.Z6", "MES.Z6"}, {"EUR/USD", "EUR_USD"}, {"../x", ".._x"},
        {"a\\b c", "a_b_c"},    {"", "tape"},         {"..", "tape"},         {"ÉS:1", "_S_1"},
    };
    for (const auto& [symbol, part] : cases)
        EXPECT_EQ(clipSymbolPart(QString::fromUtf8(symbol)), QString::fromUtf8(part)) << symbol;

    GameFilmWindow film(nullptr, false);
    film.resetForWindow(QStringLiteral("EUR/USD"), kClipFromMs, kClipToMs, QString());
    const QString path = film.defaultClipPath();
    EXPECT_TRUE(path.startsWith(clipFolder() + QStringLiteral("/film-EUR_USD-"))) << path.toStdString();
    EXPECT_TRUE(path.endsWith(QStringLiteral(".mp4")));
}

TEST_F(GameFilmClipTest, NotesOfTheSpanComeOnlyFromPlainFileNames)
{
    // Recorded in the wrong order on purpose: the list has to come back sorted by time.
    recordNote(kClipFromMs + 2'000, QStringLiteral("note-b.wav"));
    recordNote(kClipFromMs + 1'000, QStringLiteral("note-a.wav"));
    SessionEvent escape;
    escape.tMs = kClipFromMs + 1'500;
    escape.type = SessionEventType::note;
    escape.symbol = QStringLiteral("ES");
    // This path leads out of the session folder and back to note-a.wav, a file that exists. It can
    // be left out only for its form, not because nothing was found there.
    escape.detail = QStringLiteral("../") + QDir(sessions.path()).dirName() + QStringLiteral("/note-a.wav");
    SessionRecorder::instance().append(escape);

    GameFilmWindow film(nullptr, false);
    film.resetForWindow(QStringLiteral("ES"), kClipFromMs, kClipToMs, QString());
    const QList<VoiceNoteMark> notes = film.voiceNotesInSpan(kClipFromMs, kClipToMs);
    ASSERT_EQ(notes.size(), 2);
    EXPECT_EQ(notes.at(0).tMs, kClipFromMs + 1'000);
    EXPECT_EQ(notes.at(1).path, sessions.filePath(QStringLiteral("note-b.wav")));
    // A note belongs to a span by its start: the one at 2,000 ms is out 1 ms later, though it
    // would still be sounding. A span that ends before it begins holds nothing.
    EXPECT_TRUE(film.voiceNotesInSpan(kClipFromMs + 2'001, kClipToMs).isEmpty());
    EXPECT_TRUE(film.voiceNotesInSpan(kClipToMs, kClipFromMs).isEmpty());
}

TEST_F(GameFilmClipTest, TheWatermarkSitsInTheBottomRightCorner)
{
    QImage frame(1280, 720, QImage::Format_RGB32);
    frame.fill(Qt::white);
    stampClipWatermark(frame);
    // The mark scales with the height of the frame: 720 / 42 is 17 in whole pixels, used both as
    // the margin and as the unit for the areas checked below.
    const int size = 720 / 42;
    // Inside the box's right padding: the dark box over white.
    const QColor box = frame.pixelColor(1280 - size - 2, 720 - size - 2);
    EXPECT_LT(box.red(), 90);
    // The margin and the rest of the frame are untouched.
    EXPECT_EQ(frame.pixelColor(1280 - 2, 720 - 2), QColor(Qt::white));
    EXPECT_EQ(frame.pixelColor(10, 10), QColor(Qt::white));
    int orange = 0;
    for (int y = 720 - 3 * size; y < 720 - size; ++y)
        for (int x = 640; x < 1280; ++x) {
            const QColor c = frame.pixelColor(x, y);
            // Adds 1 for a pixel in the orange range. A range rather than one exact color leaves
            // room for the blended edges of letters, and more than 20 such pixels rule out a stray
            // one.
            orange += c.red() > 180 && c.green() > 60 && c.green() < 140 && c.blue() < 90;
        }
    EXPECT_GT(orange, 20);
}

} // namespace
} // namespace veltrane
