// Clips of the film: the dialog, the voice notes of the span, and the filming on a worker.
#include "replay/GameFilmWindow.h"

#include "audio/SoundEngine.h"
#include "journal/NormalizedSymbol.h"
#include "replay/ClipAudio.h"
#include "replay/ClipEncoder.h"
#include "replay/ClipFilming.h"
#include "replay/GameFilmWindowParts.h"
#include "replay/SessionRecorder.h"
#include "services/GuiThreadWork.h"
#include "services/PoolTask.h"
#include "settings/DisplayZone.h"
#include "ui/PaintedText.h"
#include "ui/Prompt.h"
#include "ui/Translate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QFormLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimeZone>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr char kClipWatermarkAddress[] = "veltrane.app";
constexpr int kClipMaxWidth = 1920;
constexpr int kClipMinSide = 64;
// The mixer and the encoder both take this rate; if they differed, the notes would play at the
// wrong speed.
constexpr int kClipSampleRate = 48000;
constexpr int kClipVideoKbps = 8000;
// The voice notes of a span in the recorder's folder, in time order. Reads the recorder's
// file and every kept session log: a worker's, never the GUI thread's.
QList<VoiceNoteMark> voiceNotesOf(const QString& folder, const QString& canonical, qint64 fromMs, qint64 toMs)
{
    QList<VoiceNoteMark> notes;
    for (const SessionEvent& event : loadSessionEvents(folder, fromMs, toMs, canonical)) {
        // The detail comes from a log, so it has to pass filmPlainNoteName before it is joined to
        // the folder as a file name.
        if (event.type != SessionEventType::note || !filmPlainNoteName(event.detail))
            continue;
        const QString path = folder + QLatin1Char('/') + event.detail;
        // A logged note whose file is gone is left out, so the count matches the files that exist.
        if (QFileInfo(path).isFile())
            notes.append(VoiceNoteMark{event.tMs, path});
    }
    std::stable_sort(notes.begin(), notes.end(),
                     [](const VoiceNoteMark& a, const VoiceNoteMark& b) { return a.tMs < b.tMs; });
    return notes;
}
// On the dialog's check box: the serial of the latest count asked for, and whether it is
// still on its way.
constexpr char kVoiceNotesAskedProperty[] = "voiceNotesAsked";
constexpr char kVoiceNotesCountingProperty[] = "voiceNotesCounting";
// Ends the waiting state set by updateVoiceNoteChoice. With notes in the span the box comes back
// ticked; with none it is unticked and disabled, so voiceNotesChosen answers false.
void showVoiceNoteCount(QCheckBox* notes, qsizetype n)
{
    notes->setProperty(kVoiceNotesCountingProperty, false);
    if (n == 0) {
        notes->setText(translate(QStringLiteral("My voice notes (none in this span)")));
        notes->setEnabled(false);
        notes->setChecked(false);
    } else {
        notes->setText(translate(QStringLiteral("My voice notes (%1 in this span)")).arg(n));
        notes->setEnabled(true);
        notes->setChecked(true);
    }
}

} // namespace

void stampClipWatermark(QImage& frame)
{
    if (frame.isNull())
        return;
    // Scales with the frame: a height of 1,080 gives 25 px letters, 12 px padding and a box 49 px
    // high. Below 462 px the letters stay at 11.
    const int size = std::max(11, frame.height() / 42);
    const int pad = size / 2;
    const int boxHeight = size + 2 * pad;
    QFont bold(QStringLiteral("Menlo"));
    bold.setStyleHint(QFont::Monospace);
    bold.setPixelSize(size);
    bold.setWeight(QFont::Bold);
    bold.setLetterSpacing(QFont::AbsoluteSpacing, size * 0.12);
    QFont regular(QStringLiteral("Menlo"));
    regular.setStyleHint(QFont::Monospace);
    regular.setPixelSize(size);
    regular.setWeight(QFont::Normal);
    const QString name = QStringLiteral("VELTRANE");
    const QString address = QString::fromLatin1(kClipWatermarkAddress);
    const int a = int(std::ceil(QFontMetricsF(bold).horizontalAdvance(name)));
    const int b = int(std::ceil(QFontMetricsF(regular).horizontalAdvance(address)));
    const int boxWidth = size + b + 2 * pad + a;
    const int left = frame.width() - boxWidth - size;
    const int top = frame.height() - boxHeight - size;

    QPainter painter(&frame);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setPen(Qt::NoPen);
    painter.fillRect(QRect(left, top, boxWidth, boxHeight), QColor(10, 10, 12, 200));
    painter.setFont(bold);
    painter.setPen(QColor(255, 107, 53));
    drawText(painter, QRect(left + pad, top, a, boxHeight), Qt::AlignLeft | Qt::AlignVCenter, name);
    painter.setFont(regular);
    painter.setPen(QColor(208, 208, 208));
    drawText(painter, QRect(left + pad + a + size, top, b, boxHeight), Qt::AlignLeft | Qt::AlignVCenter, address);
}

QString clipSecondsText(int seconds)
{
    return translateCount(QStringLiteral("%1 second"), QStringLiteral("%1 seconds"), seconds);
}

// Makes a symbol usable inside a file name: ASCII letters, digits, dot, dash and underscore stay
// and the rest become underscores, so AB/C D gives AB_C_D. The ranges are spelled out because
// QChar's own letter test would let other alphabets through.
QString clipSymbolPart(const QString& symbol)
{
    QString part;
    part.reserve(symbol.size());
    for (const QChar c : symbol) {
        const bool kept = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                          (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') ||
                          c == QLatin1Char('-') || c == QLatin1Char('_');
        part.append(kept ? c : QLatin1Char('_'));
    }
    // Only dots would read as the folder itself or its parent.
    if (part.isEmpty() || std::all_of(part.cbegin(), part.cend(), [](QChar c) { return c == QLatin1Char('.'); }))
        return QStringLiteral("tape");
    return part;
}

// Returns the path itself if nothing is there yet, else the first unused numbered one: film.mp4,
// film-2.mp4, film-3.mp4.
QString freeClipPath(const QString& path)
{
    if (!QFileInfo::exists(path))
        return path;
    const QFileInfo info(path);
    // completeBaseName cuts at the last dot, so a.b.mp4 becomes a.b-2.mp4 and a symbol with a dot
    // stays whole.
    const QString stem = info.path() + QLatin1Char('/') + info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 2;; ++n) {
        const QString candidate = stem + QStringLiteral("-%1").arg(n) + suffix;
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

QString clipFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::MoviesLocation) + QStringLiteral("/Veltrane");
}

// Named after the film's clock in the display zone, not the time of filming. Two clips from the
// same second get the same name here, and freeClipPath tells them apart later.
QString GameFilmWindow::defaultClipPath() const
{
    const QDateTime clock = toDisplayTime(QDateTime::fromMSecsSinceEpoch(clockMs(), QTimeZone::utc()));
    return clipFolder() + QStringLiteral("/film-%1-%2.mp4")
                              .arg(clipSymbolPart(symbol_), clock.toString(QStringLiteral("yyyyMMdd-HHmmss")));
}

// Reads what it needs from the window now and returns a function that holds plain values, so the
// slow search can run on a worker without touching the window. Without a symbol, a span or a
// folder the function gives an empty list.
std::function<QList<VoiceNoteMark>()> GameFilmWindow::voiceNotesLookup(qint64 fromMs, qint64 toMs) const
{
    const QString folder = SessionRecorder::instance().dir();
    if (symbol_.isEmpty() || fromMs >= toMs || folder.isEmpty())
        return [] { return QList<VoiceNoteMark>(); };
    // The symbol is normalized as of the span's start, not today; the recorded events are then
    // looked up by that canonical form.
    const QDate reference = QDateTime::fromMSecsSinceEpoch(fromMs).date();
    const QString canonical = normalizeImportSymbol(symbol_, 0, reference).symbol;
    return [folder, canonical, fromMs, toMs] { return voiceNotesOf(folder, canonical, fromMs, toMs); };
}

// Runs the lookup on the calling thread, files and all; the dialog and the filming take the
// worker's way instead.
QList<VoiceNoteMark> GameFilmWindow::voiceNotesInSpan(qint64 fromMs, qint64 toMs) const
{
    return voiceNotesLookup(fromMs, toMs)();
}

void GameFilmWindow::updateVoiceNoteChoice(QComboBox* length, QComboBox* speed, QCheckBox* notes, qint64 clock)
{
    // Length is clip time, the span is tape time: 30 seconds at 2x cover 60,000 ms of tape.
    const qint64 spanMs = qint64(std::llround(length->currentData().toInt() * speed->currentData().toDouble() * 1000.0));
    // Counted on a worker: the box waits, disabled, and only the latest span's count shows.
    const int asked = notes->property(kVoiceNotesAskedProperty).toInt() + 1;
    notes->setProperty(kVoiceNotesAskedProperty, asked);
    notes->setProperty(kVoiceNotesCountingProperty, true);
    notes->setEnabled(false);
    if (notes->text().isEmpty())
        notes->setText(translate(QStringLiteral("My voice notes")));
    // Changing length and speed quickly can leave several counts on the way; one whose number is
    // no longer the latest is ignored, whatever order they end in.
    runOnPool(notes, voiceNotesLookup(clock, clock + spanMs), [notes, asked](const QList<VoiceNoteMark>& found) {
        if (notes->property(kVoiceNotesAskedProperty).toInt() == asked)
            showVoiceNoteCount(notes, found.size());
    });
}

bool GameFilmWindow::voiceNotesCounting(const QCheckBox* notes)
{
    return notes->property(kVoiceNotesCountingProperty).toBool();
}

bool GameFilmWindow::voiceNotesChosen(const QCheckBox* notes)
{
    // Filmed before the count came: the span's notes go in, as the count would have ticked.
    if (voiceNotesCounting(notes))
        return true;
    return notes->isEnabled() && notes->isChecked();
}

// Pauses the film, asks for length, speed and notes, and passes the answer to filmChosenClip. The
// method returns while the dialog is still open, so what follows hangs on the finished signal.
void GameFilmWindow::onClipRequested()
{
    if (filming || !feed_)
        return;
    // One choice at a time: the dialog no longer holds the window's buttons back.
    if (clipDialog_) {
        clipDialog_->raise();
        clipDialog_->activateWindow();
        return;
    }
    // Read before the pause, since Cancel has to resume a film that was running.
    const bool wasPlaying = feed_->state() == ReplayFeed::State::Playing;
    feed_->pause();
    const qint64 clock = clockMs();
    const QString folder = clipFolder();
    // The encoder's libraries load on a worker while the trader chooses.
    preloadClipEncoder();

    // The dialog is the window's: the window can close while it is open, and takes it along.
    auto* dialog = new QDialog(this);
    dialog->setWindowTitle(translate(QStringLiteral("Film a Clip")));
    auto* layout = new QVBoxLayout(dialog);
    auto* form = new QFormLayout;
    auto* length = new QComboBox(dialog);
    for (const int seconds : {15, 30, 60, 120})
        length->addItem(seconds < 60 ? clipSecondsText(seconds)
                                     : translate(QStringLiteral("%1 min")).arg(seconds / 60),
                        seconds);
    // Preselects 30 seconds, as the speed box below preselects 2x. The signals are connected
    // later, so neither starts a count.
    length->setCurrentIndex(1);
    auto* speed = new QComboBox(dialog);
    for (const int x : {1, 2, 4, 8})
        speed->addItem(QStringLiteral("%1x").arg(x), double(x));
    speed->setCurrentIndex(1);
    auto* notes = new QCheckBox(dialog);
    form->addRow(translate(QStringLiteral("Length")), length);
    form->addRow(translate(QStringLiteral("Speed")), speed);
    form->addRow(QString(), notes);
    layout->addLayout(form);
    auto* where = new QLabel(translate(QStringLiteral("From the clock forward, watermarked, saved to %1 as an MP4."))
                                 .arg(QDir::toNativeSeparators(folder)),
                             dialog);
    where->setWordWrap(true);
    where->setStyleSheet(QStringLiteral("color:#9aa0a6; font-size:9px;"));
    layout->addWidget(where);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(translate(QStringLiteral("Film it")));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    const auto update = [this, length, speed, notes, clock] { updateVoiceNoteChoice(length, speed, notes, clock); };
    // The first count is asked for by hand, as no index changes between here and the connections
    // below.
    update();
    connect(length, &QComboBox::currentIndexChanged, dialog, update);
    connect(speed, &QComboBox::currentIndexChanged, dialog, update);

    // Answered from its signal: no loop of its own while the trader chooses.
    connect(dialog, &QDialog::finished, dialog, [this, dialog, length, speed, notes, wasPlaying](int answer) {
        // The widgets belong to the dialog and are read here while it still exists; deleteLater
        // waits for the event loop.
        FilmClipOptions options;
        options.seconds = length->currentData().toInt();
        options.speed = speed->currentData().toDouble();
        options.voiceNotes = voiceNotesChosen(notes);
        options.fps = 30;
        // Cleared at once, so a new request builds a fresh dialog instead of raising this closed
        // one.
        clipDialog_.clear();
        dialog->deleteLater();
        if (answer != QDialog::Accepted) {
            if (wasPlaying && feed_)
                feed_->play();
            return;
        }
        filmChosenClip(options);
    });
    clipDialog_ = dialog;
    dialog->open();
}

void GameFilmWindow::filmChosenClip(FilmClipOptions options)
{
    options.path = defaultClipPath();
    QPointer<GameFilmWindow> self(this);

    // The bar is the dialog's own, set directly: the dialog's setValue would pump the event
    // loop while it is modal.
    QPointer<QProgressDialog> progress =
        new QProgressDialog(translate(QStringLiteral("Filming the clip…")), translate(QStringLiteral("Stop")), 0, 1, this);
    auto* bar = new QProgressBar(progress);
    progress->setBar(bar);
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(0);
    progress->show();
    ClipFilming* clip = startFilmClip(
        options,
        [bar = QPointer<QProgressBar>(bar)](int done, int total) {
            // The callback can outlive the dialog, hence the weak pointer. The maximum is set each
            // time because the number of frames is worked out only in startFilmClip.
            if (bar) {
                bar->setMaximum(total);
                bar->setValue(done);
            }
            return true;
        },
        [self, progress](const QString& path, const QString& error) {
            // Removed before the outcome shows, so the window-modal bar does not stand in its way.
            // Deleting a null pointer does nothing.
            delete progress.data();
            showFilmedClip(self, path, error);
        });
    // A refusal has already called the callback by now, which deleted the dialog, and gives no
    // clip; both are checked before connecting.
    if (clip && progress)
        connect(progress, &QProgressDialog::canceled, clip, &ClipFilming::stop);
}

void GameFilmWindow::showFilmedClip(QPointer<GameFilmWindow> self, const QString& path, const QString& error)
{
    // Without the window the outcome is still told, without a parent.
    QWidget* parent = self.data();
    // An empty path is how a clip that was not made reports itself; error then carries the words
    // to show.
    if (path.isEmpty()) {
        prompt::tell(parent, translate(QStringLiteral("Film a Clip")), error);
        return;
    }
    auto* box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(translate(QStringLiteral("Film a Clip")));
    box->setText(translate(QStringLiteral("Saved %1")).arg(QDir::toNativeSeparators(path)));
    QPushButton* show = box->addButton(translate(QStringLiteral("Show in folder")), QMessageBox::ActionRole);
    box->addButton(QMessageBox::Close);
    connect(box, &QMessageBox::finished, box, [box, show, path] {
        if (box->clickedButton() == show)
            QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    });
    box->open();
}

QString GameFilmWindow::filmClip(const FilmClipOptions& options, QString* error,
                                 const std::function<bool(int, int)>& progress)
{
    // The modes and tests wait for the clip here; the window's own road is the CLIP dialog.
    bool told = false;
    QString path;
    QString reason;
    // The callback writes to locals by reference, which holds because the loop below does not
    // leave the function until told is set. A refusal sets it during this call, and then the loop
    // does not run.
    startFilmClip(options, progress, [&](const QString& written, const QString& why) {
        told = true;
        path = written;
        reason = why;
    });
    while (!told)
        waitEventsForMode();
    if (error)
        *error = reason;
    return path;
}

// Checks and sizes the clip first, then leaves the opening of the encoder and the frames to
// ClipFilming. On refusal done is called at once with an empty path and a reason, and the result
// is null.
ClipFilming* GameFilmWindow::startFilmClip(const FilmClipOptions& options, std::function<bool(int, int)> progress,
                                           std::function<void(const QString&, const QString&)> done)
{
    // Takes done by reference, so it may be used only before done is moved into the ClipFilming
    // callback.
    const auto refuse = [&done](const QString& reason) -> ClipFilming* {
        done(QString(), reason);
        return nullptr;
    };
    if (barMode_ || !feed_ || feed_->tickCount() == 0)
        return refuse(translate(QStringLiteral("A clip is filmed from recorded tape, and this window has none.")));
    if (blind_)
        return refuse(translate(QStringLiteral("A blind drill is never filmed ahead of its clock.")));
    if (filming)
        return refuse(translate(QStringLiteral("Stopped.")));

    const int fps = std::clamp(options.fps, 10, 60);
    // std::clamp would hand a NaN straight through, so a speed that is not finite becomes 2.0; the
    // rest is held to 0.25 to 16.
    const double speed = std::isfinite(options.speed) ? std::clamp(options.speed, 0.25, 16.0) : 2.0;
    const qint64 t0 = clockMs();
    const qint64 endMs = feed_->isSessionLoad() ? feed_->sessionToMs() : feed_->toMs();
    const qint64 seconds = std::max(0, options.seconds);
    // Tape time divided by speed is clip time. With 90,000 ms of tape left at 2x and 60 seconds
    // asked, the clip lasts min(45,000, 60,000) = 45,000 ms, which at 30 fps makes 1,350 frames.
    const qint64 durationMs = std::min(qint64(double(endMs - t0) / speed), seconds * 1000);
    if (durationMs < 1000)
        return refuse(translate(QStringLiteral("Less than a second of tape is left after the clock. Scrub back, then CLIP.")));
    const int frames = int(qint64(fps) * durationMs / 1000);
    const bool wasPlaying = feed_->state() == ReplayFeed::State::Playing;
    feed_->pause();

    // A grabbed pixmap is measured in device pixels, so on a scaled screen this is larger than the
    // widget's own size.
    const QSize size = grab().size();
    const double factor = std::min(1.0, double(kClipMaxWidth) / double(std::max(size.width(), 1)));
    // Shrinks wide windows to 1,920 and does not enlarge narrow ones. Clearing the lowest bit
    // makes both sides even, as video with halved colour planes needs: 2,560 x 1,441 becomes 1,920
    // x 1,080.
    const int outW = int(size.width() * factor) & ~1;
    const int outH = int(size.height() * factor) & ~1;
    if (outW < kClipMinSide || outH < kClipMinSide)
        return refuse(translate(QStringLiteral("The window is too small to film.")));

    ClipEncoderOptions encoderOptions;
    encoderOptions.path = freeClipPath(options.path.isEmpty() ? defaultClipPath() : options.path);
    encoderOptions.width = outW;
    encoderOptions.height = outH;
    encoderOptions.fps = fps;
    encoderOptions.sampleRate = kClipSampleRate;
    encoderOptions.videoKbps = kClipVideoKbps;
    encoderOptions.totalFrames = frames;
    // The notes are looked up and mixed, and the encoder (its module loaded the first time)
    // opened, on a worker before the first frame.
    std::function<QList<VoiceNoteMark>()> lookup;
    // Back to tape time: a 45,000 ms clip at 2x takes the notes of 90,000 ms.
    if (options.voiceNotes)
        lookup = voiceNotesLookup(t0, t0 + qint64(double(durationMs) * speed));
    // Runs on the worker and captures values alone; mutable because it sets withAudio on its own
    // copy of the options.
    ClipFilming::Open open = [lookup, encoderOptions, t0, speed, durationMs]() mutable {
        std::vector<int16_t> track;
        int mixed = 0;
        if (lookup) {
            if (const QList<VoiceNoteMark> notes = lookup(); !notes.isEmpty())
                track = mixClipAudio(notes, t0, speed, durationMs, kClipSampleRate, &mixed);
        }
        // Goes by the number the mixer reports, not by the notes found, so a clip gets no audio
        // track when nothing was mixed.
        encoderOptions.withAudio = mixed > 0;
        // The clips folder is made here, off the GUI thread, where the file is opened.
        QDir().mkpath(QFileInfo(encoderOptions.path).absolutePath());
        OpenedClipEncoder opened;
        std::unique_ptr<ClipEncoder> encoder = createClipEncoder(encoderOptions, &opened.error);
        if (encoder && mixed > 0)
            encoder->audioPcm = std::move(track);
        opened.encoder = std::move(encoder);
        return opened;
    };

    SoundEngine& sound = SoundEngine::instance();
    // Kept so that a trader who had the sound off finds it off afterwards.
    const bool wasMuted = sound.isMuted();
    sound.setTransientMute(true);
    // Turns away a second clip, both in onClipRequested and above, until the callback clears it.
    filming = true;

    ClipFilmingPlan plan;
    plan.frames = frames;
    plan.fps = fps;
    plan.speed = speed;
    plan.fromMs = t0;
    plan.width = outW;
    plan.height = outH;
    // The window may close while filming, and its feed with it.
    auto* clip = new ClipFilming(
        this, feed_, plan, std::move(open), encoderOptions.path, std::move(progress),
        [self = QPointer<GameFilmWindow>(this), wasPlaying, wasMuted, done = std::move(done)](const QString& path,
                                                                                              const QString& reason) {
            // Outside the check on self: the sound engine is shared beyond this window and must
            // get its state back even if the window has closed.
            SoundEngine::instance().setTransientMute(wasMuted);
            if (self) {
                self->filming = false;
                // Play resumes after a finished clip, and then only if the film was running when
                // startFilmClip was called.
                if (!path.isEmpty() && wasPlaying && self->feed_)
                    self->feed_->play();
            }
            // Comes last, so that done finds the filming flag already cleared and could start
            // another clip.
            done(path, reason);
        });
    clip->start();
    return clip;
}

} // namespace veltrane
