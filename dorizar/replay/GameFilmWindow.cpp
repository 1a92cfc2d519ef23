#include "replay/GameFilmWindow.h"

#include "audio/SoundEngine.h"
#include "charts/ChartCanvasV3.h"
#include "dom/DomV2Window.h"
#include "journal/NormalizedSymbol.h"
#include "journal/TradeStore.h"
#include "marketdata/DepthBook.h"
#include "marketdata/InstrumentTicks.h"
#include "marketdata/PriceFormat.h"
#include "marketdata/SnapshotStore.h"
#include "marketdata/Symbols.h"
#include "marketdata/WorkspaceBuildService.h"
#include "paper/PaperZorevavEngine.h"
#include "replay/ClipAudio.h"
#include "replay/ClipEncoder.h"
#include "replay/ClipFilming.h"
#include "replay/DrillScenario.h"
#include "replay/SessionRecorder.h"
#include "replay/SimOrders.h"
#include "services/BackendAddress.h"
#include "services/CappedNetworkAccessManager.h"
#include "services/GuiThreadWork.h"
#include "services/Logger.h"
#include "services/PoolTask.h"
#include "services/ReplyBodyCap.h"
#include "services/SettingsBehind.h"
#include "settings/DisplayZone.h"
#include "ui/Prompt.h"
#include "ui/Translate.h"
#include "voice/SquawkEngine.h"

#include <QButtonGroup>
#include <QGuiApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QUrl>
#include <QDateTime>
#include <QFileInfo>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QTimeZone>
#include <QTimer>
#include <QToolTip>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <optional>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace veltrane {
namespace {

constexpr char kFilmOrange[] = "#ff6b35";
constexpr char kClipWatermarkAddress[] = "veltrane.app";
constexpr int kClipMaxWidth = 1920;
constexpr int kClipMinSide = 64;
constexpr int kClipSampleRate = 48000;
constexpr int kClipVideoKbps = 8000;

// The log's text names a note; only a plain file name inside the folder counts.
bool filmPlainNoteName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QLatin1String(".."));
}

// The moves and voice notes the session logs of `folder` hold for the window, in time
// order; reads every log of the folder, so it runs on a worker where it can.
FilmMoves scanFilmMoves(const QString& folder, qint64 fromMs, qint64 toMs, const QString& canonicalSymbol)
{
    FilmMoves moves;
    if (folder.isEmpty())
        return moves;
    for (const SessionEvent& event : loadSessionEvents(folder, fromMs, toMs, canonicalSymbol)) {
        int kind = 0;
        switch (event.type) {
        case SessionEventType::order_submit:
        case SessionEventType::fill:
            kind = 1;
            break;
        case SessionEventType::order_cancel:
        case SessionEventType::flatten:
            kind = 2;
            break;
        case SessionEventType::symbol_switch:
        case SessionEventType::tf_switch:
        case SessionEventType::panel_focus:
        case SessionEventType::qty_change:
            kind = 3;
            break;
        default:
            break;
        }
        moves.marks.append(FilmMark{event.tMs, kind});
        // The log's text names the note; only a plain file name inside the folder counts.
        const QString& name = event.detail;
        if (event.type != SessionEventType::note || !filmPlainNoteName(name))
            continue;
        const QString path = folder + QLatin1Char('/') + name;
        if (QFileInfo(path).isFile())
            moves.voiceNotes.append(VoiceNoteMark{event.tMs, path});
    }
    return moves;
}
constexpr char kFilmGrey[] = "#8a8a92";
constexpr char kFilmRed[] = "#ef4444";
constexpr char kFilmBlue[] = "#3b82f6";
constexpr char kFilmSimAccount[] = "SIM";
constexpr char kFilmMyTapeKey[] = "gamefilm/mytape";
constexpr char kFilmMyMovesKey[] = "gamefilm/mymoves";
constexpr char kFilmSimBanner[] =
    "●  VIR ADO — SIMULATED HISTORICAL SESSION  ·  recorded tape, not a live market  ·  fills journal to account SIM";
constexpr char kFilmPartialTape[] = "PARTIAL TAPE";
constexpr char kFilmPartialTip[] = "The server clamped the window (15-min cap) or cut the tape at the tick cap — this "
                                   "film covers part of the requested range.";
constexpr char kFilmNoTapeOverlay[] = "NO TAPE FOR THIS WINDOW\nnothing was recorded — nothing to replay";
constexpr char kFilmTapeOnlyBook[] = "TAPE REPLAY — no historical book · executed flow only";
constexpr char kFilmStateStyle[] = "color:%1; font-size:9px; font-weight:600;";
constexpr char kFilmEpisodesPath[] = "/replay/depth/episodes";
constexpr char kFilmChartPath[] = "/api/chart";
constexpr int kFilmBarsTimeoutMs = 15'000;
constexpr int kFilmPlaceholderLevels = 40;
constexpr int kFilmPlaceholderRecentreTicks = 12;
constexpr char kFilmBarNoTapeTip[] =
    "No ticks were recorded for this window — an imported trade on a symbol the data plane never taped is the usual "
    "reason. The film falls back to replaying the 1-minute BARS from chart history: no prints, no book, no fills.";
constexpr char kFilmBarScrubTip[] = "Scrub the BAR clock. Seeking backward hides the bars past the new position — the "
                                    "reveal clips both ways, exactly as it does on tape.";
constexpr char kFilmPartialBarsTip[] =
    "Chart history runs out before this window does: %1 one-minute bars cover the first %2 of the %3 minutes this film "
    "asked for. The replay ends where the bars end — nothing after that was recorded to replay.";
constexpr char kFilmBarOverlay[] = "NO TAPE FOR THIS WINDOW\nBAR REPLAY — 1-minute bars from chart history\nno "
                                   "prints, no book: this is not the tape\nMY TAPE puts your journaled fills on the bars";
constexpr char kFilmBarSimBanner[] = "●  VIR ADO — BAR REPLAY, NO TAPE  ·  review only: there are no prints to fill "
                                     "against, so order entry is off";
constexpr char kFilmUserAgent[] = "veltrane-dorizar/gamefilm";
constexpr char kFilmScorecardLegend[] =
    "closed trades only · ΣR over bracketed trades · — = no data\nCOMPLY = rules passed / rules I could read · ? = "
    "not evaluable from what a drill records — never counted as a pass";
constexpr char kFilmRetradeLegendLine[] = "\nORIG = the trade as I took it · GROSS on every row: drill fills carry no fees";
constexpr int kFilmEvalBannerMs = 250;
constexpr int kFilmScorecardTop = 36;
constexpr int kFilmScorecardRightMargin = 14;
constexpr char kFilmSaveDrillPromptTitle[] = "Save Drill — Vir Ado Library";
constexpr char kFilmSaveDrillTitle[] = "Save Drill";
constexpr char kFilmSaveDrillDone[] =
    "Saved to the Vir Ado library as \"%1\".\nPick it from Journal ▸ Vir Ado — or export it there as a file to share.";
constexpr int kFilmEpisodesTimeoutMs = 15'000;
constexpr int kFilmMaxBookGaps = 256;
constexpr qint64 kFilmEpisodeJoinMs = 5'000;
constexpr double kFilmSpeeds[] = {1, 2, 4, 8, 16};

// Vir Ado windows journal into books of their own: GF1, GF2, ...
std::atomic<int> filmSimBookCounter{0};

qint64 filmBarTimeSec(const QJsonObject& bar)
{
    const double t = bar.value(QLatin1String("time")).toDouble();
    return std::isfinite(t) && std::abs(t) < 9e15 ? qint64(t) : 0;
}

// The bars of a chart answer whose minute lies in [fromSec, toSec].
QList<QJsonObject> filmBarsInWindow(const QByteArray& body, qint64 fromSec, qint64 toSec)
{
    QList<QJsonObject> kept;
    for (const QJsonValue& value : QJsonDocument::fromJson(body).object().value(QLatin1String("ohlc")).toArray()) {
        const QJsonObject bar = value.toObject();
        const qint64 t = filmBarTimeSec(bar);
        if (t >= fromSec && t <= toSec)
            kept.append(bar);
    }
    return kept;
}

// The episodes of an answer that overlap [from, to]; an answer with "error" keeps none,
// and an episode whose times are not finite is dropped.
QJsonArray filmEpisodesInWindow(const QByteArray& body, qint64 from, qint64 to)
{
    const QJsonObject root = QJsonDocument::fromJson(body).object();
    QJsonArray kept;
    if (root.contains(QLatin1String("error")))
        return kept;
    for (const QJsonValue& value : root.value(QLatin1String("episodes")).toArray()) {
        const QJsonObject episode = value.toObject();
        const double t0 = episode.value(QLatin1String("t0")).toDouble();
        const double t1 = episode.value(QLatin1String("t1")).toDouble();
        if (!std::isfinite(t0) || !std::isfinite(t1))
            continue;
        if (replayTruncatedInteger(t1) >= from && replayTruncatedInteger(t0) <= to)
            kept.append(episode);
    }
    return kept;
}

// What a reply parse hands back, with the request it answers.
struct FilmParsedBars {
    quint64 serial = 0;
    QList<QJsonObject> bars;
};
struct FilmParsedEpisodes {
    quint64 serial = 0;
    QJsonArray episodes;
};

int filmSliderValue(qint64 ms)
{
    return int(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max()));
}

QString filmStateWord(ReplayFeed::State state, const char** colour)
{
    switch (state) {
    case ReplayFeed::State::Loading:
        *colour = kFilmGrey;
        return translate(QStringLiteral("LOADING TAPE…"));
    case ReplayFeed::State::Ready:
        *colour = kFilmOrange;
        return translate(QStringLiteral("READY"));
    case ReplayFeed::State::Playing:
        *colour = kFilmOrange;
        return translate(QStringLiteral("PLAYING"));
    case ReplayFeed::State::Paused:
        *colour = kFilmGrey;
        return translate(QStringLiteral("PAUSED"));
    case ReplayFeed::State::Finished:
        *colour = kFilmOrange;
        return translate(QStringLiteral("FINISHED"));
    case ReplayFeed::State::Error:
        *colour = kFilmRed;
        return translate(QStringLiteral("ERROR"));
    case ReplayFeed::State::Idle:
        break;
    }
    *colour = kFilmGrey;
    return translate(QStringLiteral("IDLE"));
}

struct FilmBookEpisode {
    qint64 t0 = 0;
    qint64 t1 = 0;
    quint32 maxSize = 0;
};

void emitFilmBookEpisode(QJsonArray& out, qint64 key, const FilmBookEpisode& episode)
{
    out.append(QJsonObject{{QStringLiteral("p"), double(key) / 1'000'000.0},
                           {QStringLiteral("s"), double(episode.maxSize)},
                           {QStringLiteral("t0"), episode.t0},
                           {QStringLiteral("t1"), episode.t1}});
}

void addFilmBookLevels(const QJsonArray& levels, qint64 now, QMap<qint64, FilmBookEpisode>& open, QJsonArray& out)
{
    for (const QJsonValue& value : levels) {
        const QJsonObject level = value.toObject();
        const double price = level.value(QLatin1String("price")).toDouble();
        const double size = level.value(QLatin1String("size")).toDouble();
        if (!(price > 0.0) || !(size > 0.0) || !std::isfinite(price) || !std::isfinite(size))
            continue;
        const qint64 key = qint64(std::llround(price * 1'000'000.0));
        const quint32 s = quint32(std::min(std::round(size), double(std::numeric_limits<quint32>::max())));
        auto found = open.find(key);
        if (found == open.end()) {
            open.insert(key, {now, now, s});
        } else if (now - found->t1 <= kFilmEpisodeJoinMs) {
            found->t1 = now;
            found->maxSize = std::max(found->maxSize, s);
        } else {
            emitFilmBookEpisode(out, key, *found);
            *found = {now, now, s};
        }
    }
}

// The voice notes of a span in the recorder's folder, in time order. Reads the recorder's
// file and every kept session log: a worker's, never the GUI thread's.
QList<VoiceNoteMark> voiceNotesOf(const QString& folder, const QString& canonical, qint64 fromMs, qint64 toMs)
{
    QList<VoiceNoteMark> notes;
    for (const SessionEvent& event : loadSessionEvents(folder, fromMs, toMs, canonical)) {
        if (event.type != SessionEventType::note || !filmPlainNoteName(event.detail))
            continue;
        const QString path = folder + QLatin1Char('/') + event.detail;
        if (QFileInfo(path).isFile())
            notes.append(VoiceNoteMark{event.tMs, path});
    }
    std::stable_sort(notes.begin(), notes.end(),
                     [](const VoiceNoteMark& a, const VoiceNoteMark& b) { return a.tMs < b.tMs; });
    return notes;
}

} // namespace

QPushButton* makeFilmButton(const QString& text, QWidget* parent, const char* color, const char* background)
{
    auto* button = new QPushButton(text, parent);
    button->setStyleSheet(QStringLiteral("QPushButton { background:%1; color:%2; border:none; padding:2px 9px; "
                                         "border-radius:0; font-size:9px; } QPushButton:hover { background:#1e1e25; } "
                                         "QPushButton:checked { background:%3; color:#141002; font-weight:700; }")
                              .arg(QLatin1String(background), QLatin1String(color), QLatin1String(kFilmOrange)));
    return button;
}

QString badgeStyle(const char* background)
{
    return QStringLiteral("QLabel { color:#000000; background:%1; padding:1px 6px; font-size:9px; font-weight:700; }")
        .arg(QLatin1String(background));
}

QString formatClock(qint64 ms)
{
    qint64 seconds = ms / 1000;
    if (seconds < 1)
        seconds = 0;
    return QStringLiteral("%1:%2").arg(QString::number(seconds / 60),
                                       QString::number(seconds % 60).rightJustified(2, QLatin1Char('0')));
}

QString playbookNodeKindLabel(int kind)
{
    switch (kind) {
    case 0:
        return QStringLiteral("GROUP");
    case 1:
        return QStringLiteral("DECISION");
    case 2:
        return QStringLiteral("CONDITION");
    case 3:
        return QStringLiteral("OUTCOME");
    default:
        return {};
    }
}

QJsonArray buildBookEpisodes(const QByteArray& bookDocument)
{
    const QJsonObject root = QJsonDocument::fromJson(bookDocument).object();
    QJsonArray out;
    if (root.contains(QLatin1String("error")))
        return out;
    QMap<qint64, FilmBookEpisode> open;
    qint64 last = 0;
    for (const QJsonValue& value : root.value(QLatin1String("snapshots")).toArray()) {
        const QJsonObject snapshot = value.toObject();
        const double rawT = snapshot.value(QLatin1String("t")).toDouble();
        const qint64 t = std::isfinite(rawT) && std::abs(rawT) < 9e18 ? qint64(rawT) : 0;
        if (t <= 0 || t < last)
            continue;
        const QJsonArray bids = snapshot.value(QLatin1String("bids")).toArray();
        const QJsonArray asks = snapshot.value(QLatin1String("asks")).toArray();
        if (bids.isEmpty() && asks.isEmpty())
            continue;
        addFilmBookLevels(bids, t, open, out);
        addFilmBookLevels(asks, t, open, out);
        last = t;
    }
    for (auto it = open.cbegin(); it != open.cend(); ++it)
        emitFilmBookEpisode(out, it.key(), it.value());
    return out;
}

qint64 bookStepEstimate(const QList<qint64>& gaps)
{
    const qsizetype n = gaps.size();
    if (n < 4)
        return 0;
    QList<qint64> sorted = gaps;
    std::nth_element(sorted.begin(), sorted.begin() + n / 2, sorted.end());
    const qint64 m = sorted.at(n / 2);
    if (m <= 0)
        return 0;
    const qsizetype regular =
        std::count_if(gaps.cbegin(), gaps.cend(), [m](qint64 g) { return 5 * std::abs(g - m) <= m; });
    if (5 * regular < 4 * n)
        return 0;
    return m >= 1000 ? (m + 50) / 100 * 100 : (m + 5) / 10 * 10;
}

bool promptDrillName(QWidget* parent, const QString& title, QString& name, QString& note)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&dialog);
    auto* form = new QFormLayout;
    auto* nameEdit = new QLineEdit(name, &dialog);
    nameEdit->setMaxLength(80);
    nameEdit->selectAll();
    auto* noteEdit = new QPlainTextEdit(note, &dialog);
    noteEdit->setFixedHeight(64);
    noteEdit->setPlaceholderText(QStringLiteral("What is this drill about? (\"CPI morning — fade the first spike\")"));
    form->addRow(QStringLiteral("Name"), nameEdit);
    form->addRow(QStringLiteral("Note"), noteEdit);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(translate(QStringLiteral("Save Drill")));
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&dialog, nameEdit] {
        if (!nameEdit->text().trimmed().isEmpty())
            dialog.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    name = nameEdit->text().trimmed();
    note = noteEdit->toPlainText().trimmed();
    return !name.isEmpty();
}

GameFilmWindow::GameFilmWindow(EngineHandle* engine, bool drill, QWidget* parent)
    : QWidget(parent), mode_(drill ? 1 : 0), engine_(engine)
{
    feed_ = new ReplayFeed(this);
    net_ = new CappedNetworkAccessManager(this);
    connect(&WorkspaceBuildService::instance(), &WorkspaceBuildService::built, this,
            [this](qulonglong token, std::shared_ptr<void> result) { onReplyParsed(token, result); });
    if (mode_ == 1) {
        paper_ = new PaperZorevavEngine(this);
        paper_->queueAwareLimits = true;
        simBook_ = QStringLiteral("GF%1").arg(++filmSimBookCounter);
    }
    myTapeOn_ = settingValue(QLatin1String(kFilmMyTapeKey), false).toBool();
    myMovesOn_ = settingValue(QLatin1String(kFilmMyMovesKey), false).toBool();
    buildUi();
    connectFeed();
    if (mode_ == 1)
        connectSim();
}

GameFilmWindow::~GameFilmWindow()
{
    if (mode_ != 1 || symbol_.isEmpty())
        return;
    // A close resting on a stale last print would die with the engine and leave the trip
    // open: fill it at the last price instead, with the symbol's own tick.
    if (paper_ && paper_->positionFor(symbol_.toUpper()).qty != 0)
        paper_->flattenAtLast(symbol_.toUpper(), tickSize_);
    TradeStore::instance().clearPlannedStopTarget(symbol_, simBook_);
}

void GameFilmWindow::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    auto* top = new QWidget(this);
    top->setStyleSheet(QStringLiteral("background:#0a0a0c;"));
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(6, 2, 6, 2);
    topLayout->setSpacing(8);
    titleLabel = new QLabel(translate(mode_ == 1 ? QStringLiteral("VIR ADO") : QStringLiteral("GAME FILM")), top);
    titleLabel->setStyleSheet(QStringLiteral("color:%1; font-weight:700; font-size:10px;").arg(QLatin1String(kFilmOrange)));
    headerLabel = new QLabel(top);
    headerLabel->setTextFormat(Qt::PlainText);
    headerLabel->setStyleSheet(QStringLiteral("color:%1; font-size:9px;").arg(QLatin1String(kFilmGrey)));
    partialBadge = new QLabel(translate(QString::fromUtf8(kFilmPartialTape)), top);
    partialBadge->setStyleSheet(badgeStyle(kFilmOrange));
    partialBadge->setToolTip(translate(QString::fromUtf8(kFilmPartialTip)));
    partialBadge->hide();
    noTapeBadge = new QLabel(translate(QStringLiteral("NO TAPE")), top);
    noTapeBadge->setStyleSheet(badgeStyle(kFilmRed));
    noTapeBadge->setToolTip(translate(QStringLiteral("No ticks recorded for this window — nothing to replay.")));
    noTapeBadge->hide();
    // Errors from the backend land here and in the overlay: never rendered as markup.
    stateLabel = new QLabel(QStringLiteral("IDLE"), top);
    stateLabel->setTextFormat(Qt::PlainText);
    stateLabel->setStyleSheet(QStringLiteral("color:%1; font-size:9px;").arg(QLatin1String(kFilmGrey)));
    topLayout->addWidget(titleLabel);
    topLayout->addWidget(headerLabel, 1);
    topLayout->addWidget(partialBadge);
    topLayout->addWidget(noTapeBadge);
    topLayout->addWidget(stateLabel);
    layout->addWidget(top);

    simBanner = new QLabel(translate(QString::fromUtf8(kFilmSimBanner)), this);
    simBanner->setAlignment(Qt::AlignCenter);
    simBanner->setStyleSheet(QStringLiteral("QLabel { background:%1; color:#000000; font-weight:700; font-size:10px; "
                                            "padding:3px 8px; }")
                                 .arg(QLatin1String(kFilmOrange)));
    simBanner->setVisible(mode_ == 1);
    layout->addWidget(simBanner);
    evalBanner = new QLabel(this);
    evalBanner->setTextFormat(Qt::PlainText);
    evalBanner->setAlignment(Qt::AlignCenter);
    evalBanner->hide();
    layout->addWidget(evalBanner);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setChildrenCollapsible(false);
    chart_ = new ChartCanvasV3(engine_, splitter);
    chart_->setFilmMode(true);
    chart_->setOwnerFedHistory(true);
    chart_->markFrameDirty();
    auto* right = new QWidget(splitter);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    bookModeLabel = new QLabel(QString::fromUtf8(kFilmTapeOnlyBook), right);
    bookModeLabel->setAlignment(Qt::AlignCenter);
    bookModeLabel->setStyleSheet(QStringLiteral("QLabel { background:#14110a; color:%1; font-size:9px; padding:2px 4px; "
                                                "border-bottom:1px solid #26262e; }")
                                     .arg(QLatin1String(kFilmOrange)));
    ladder_ = new DomV2Window(engine_, right);
    noTapeOverlay = new QLabel(QString::fromUtf8(kFilmNoTapeOverlay), right);
    noTapeOverlay->setTextFormat(Qt::PlainText);
    noTapeOverlay->setAlignment(Qt::AlignCenter);
    noTapeOverlay->setStyleSheet(QStringLiteral("QLabel { background:#0a0a0c; color:%1; font-size:10px; font-weight:600; }")
                                     .arg(QLatin1String(kFilmRed)));
    noTapeOverlay->hide();
    rightLayout->addWidget(bookModeLabel);
    rightLayout->addWidget(ladder_, 1);
    rightLayout->addWidget(noTapeOverlay, 1);
    if (mode_ == 0)
        ladder_->setZorevavEnabled(false);
    ladder_->stopLiveBackfill();
    splitter->addWidget(chart_);
    splitter->addWidget(right);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    layout->addWidget(splitter, 1);

    auto* transport = new QWidget(this);
    transport->setStyleSheet(QStringLiteral("background:#0a0a0c; border-top:1px solid %1;")
                                 .arg(QLatin1String(mode_ == 1 ? kFilmOrange : "#26262e")));
    buildTransport(transport);
    layout->addWidget(transport);
    if (mode_ == 1)
        buildScorecardFrame();

    auto* clipKey = new QShortcut(QKeySequence(Qt::Key_C), this);
    clipKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(clipKey, &QShortcut::activated, this, [this] {
        if (clipButton && clipButton->isEnabled())
            onClipRequested();
    });
}

void GameFilmWindow::buildTransport(QWidget* bar)
{
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(6, 3, 6, 3);
    row->setSpacing(6);
    playButton = makeFilmButton(translate(QStringLiteral("▶ PLAY")), bar, kFilmOrange, "#14141a");
    playButton->setEnabled(false);
    connect(playButton, &QPushButton::clicked, this, &GameFilmWindow::onPlayClicked);
    row->addWidget(playButton);

    auto* speeds = new QButtonGroup(bar);
    speeds->setExclusive(true);
    const char* speedTexts[] = {"1x", "2x", "4x", "8x", "16x"};
    for (size_t i = 0; i < speedButtons.size(); ++i) {
        QPushButton* button = makeFilmButton(QString::fromLatin1(speedTexts[i]), bar, kFilmGrey, "transparent");
        button->setCheckable(true);
        button->setChecked(i == 0);
        speeds->addButton(button);
        const double speed = kFilmSpeeds[i];
        connect(button, &QPushButton::clicked, this, [this, speed] {
            feed_->setSpeed(speed);
            if (barMode_)
                restartBarTimer();
        });
        speedButtons[i] = button;
        row->addWidget(button);
    }

    skipDeadButton = makeFilmButton(QStringLiteral("SKIP DEAD"), bar, kFilmGrey, "transparent");
    skipDeadButton->setCheckable(true);
    skipDeadButton->setToolTip(QStringLiteral("Skip flat / no-activity stretches — the clock jumps over silence to the "
                                              "next print. Real prints are never skipped or fabricated; only the empty "
                                              "wait is removed."));
    connect(skipDeadButton, &QPushButton::toggled, this, [this](bool on) { feed_->setSkipSilence(on); });
    row->addWidget(skipDeadButton);

    myTapeButton = makeFilmButton(translate(QStringLiteral("MY TAPE")), bar, kFilmGrey, "transparent");
    myTapeButton->setCheckable(true);
    myTapeButton->blockSignals(true);
    myTapeButton->setChecked(myTapeOn_);
    myTapeButton->blockSignals(false);
    myTapeButton->setToolTip(translate(QStringLiteral(
        "Replay my real fills from the journal as ghosts on this window's chart (SIM drill fills and synthetic legs "
        "excluded). Each marker appears when the replay clock reaches its moment — no hindsight. While on, RUN IT "
        "AGAIN keeps this lane instead of last attempt's fills.")));
    connect(myTapeButton, &QPushButton::toggled, this, &GameFilmWindow::setMyTape);
    row->addWidget(myTapeButton);

    myMovesButton = makeFilmButton(translate(QStringLiteral("MY MOVES")), bar, kFilmGrey, "transparent");
    myMovesButton->setCheckable(true);
    myMovesButton->blockSignals(true);
    myMovesButton->setChecked(myMovesOn_);
    myMovesButton->blockSignals(false);
    myMovesButton->setToolTip(translate(QStringLiteral(
        "Replay my own moves from this session — arm, orders, flatten, symbol switches — as marks along the top of the "
        "chart. Each appears when the replay clock reaches its moment (no hindsight). Records live sessions only; "
        "drills and replay are never logged.")));
    connect(myMovesButton, &QPushButton::toggled, this, &GameFilmWindow::setMyMoves);
    row->addWidget(myMovesButton);

    scrubSlider = new QSlider(Qt::Horizontal, bar);
    scrubSlider->setRange(0, 0);
    scrubSlider->setEnabled(false);
    scrubSlider->setToolTip(QStringLiteral(
        "Scrub the replay clock. Skipping forward does not re-play the skipped ticks; seeking BACKWARD resets the "
        "ladder's session stats (volume, delta, POC, VWAP) so a re-watch never double-counts."));
    connect(scrubSlider, &QSlider::sliderPressed, this, [this] { scrubbing_ = true; });
    connect(scrubSlider, &QSlider::sliderReleased, this, [this] {
        scrubbing_ = false;
        seekTo(fromMs_ + scrubSlider->value());
    });
    row->addWidget(scrubSlider, 1);

    clockLabel = new QLabel(QStringLiteral("0:00 / 0:00"), bar);
    clockLabel->setStyleSheet(QStringLiteral("color:%1; font-size:9px;").arg(QLatin1String(kFilmGrey)));
    row->addWidget(clockLabel);

    clipButton = makeFilmButton(translate(QStringLiteral("CLIP")), bar, kFilmOrange, "#14141a");
    clipButton->setEnabled(false);
    clipButton->setToolTip(translate(QStringLiteral("Film a clip from the clock forward: an MP4 of this room at 1x to "
                                                    "8x, your voice notes where you spoke them, watermarked. Key: C")));
    connect(clipButton, &QPushButton::clicked, this, &GameFilmWindow::onClipRequested);
    row->addWidget(clipButton);
    if (mode_ != 1)
        return;

    auto separator = [bar, row] {
        auto* line = new QLabel(QStringLiteral("│"), bar);
        line->setStyleSheet(QStringLiteral("color:#26262e;"));
        row->addWidget(line);
    };
    separator();
    runAgainButton = makeFilmButton(QStringLiteral("RUN IT AGAIN"), bar, kFilmOrange, "#14141a");
    runAgainButton->setEnabled(false);
    runAgainButton->setToolTip(QStringLiteral(
        "Flatten + clear SIM orders, reset the ladder, and replay this window from the start as the next attempt. Each "
        "attempt journals under its own \"SIM <date> <start> #N\" tag — the scorecard shows the attempt-over-attempt "
        "curve."));
    connect(runAgainButton, &QPushButton::clicked, this, &GameFilmWindow::runItAgain);
    row->addWidget(runAgainButton);
    nextSessionButton = makeFilmButton(QStringLiteral("NEXT SESSION"), bar, kFilmOrange, "#14141a");
    nextSessionButton->hide();
    connect(nextSessionButton, &QPushButton::clicked, this, [this] { startEvalSession(nextEvalSessionIndex()); });
    row->addWidget(nextSessionButton);
    attemptLabel = new QLabel(translate(QStringLiteral("ATTEMPT %1")).arg(1), bar);
    attemptLabel->setStyleSheet(badgeStyle(kFilmOrange));
    attemptLabel->setToolTip(QStringLiteral("Drill attempt counter — RUN IT AGAIN bumps it; a new session resets it to 1."));
    row->addWidget(attemptLabel);
    scorecardButton = makeFilmButton(QStringLiteral("SCORECARD"), bar, kFilmGrey, "transparent");
    scorecardButton->setCheckable(true);
    connect(scorecardButton, &QPushButton::toggled, this, &GameFilmWindow::showScorecard);
    row->addWidget(scorecardButton);
    saveDrillButton = makeFilmButton(QStringLiteral("SAVE DRILL"), bar, kFilmGrey, "transparent");
    saveDrillButton->setToolTip(QStringLiteral(
        "Save this symbol + window to the Vir Ado scenario library as a named drill — one JSON file you can export and "
        "share as with other traders. Honest caveat: the recorded tape behind a saved drill ages out (~a year; the "
        "ladder book ~1 week) — the library shows each drill's tape state."));
    connect(saveDrillButton, &QPushButton::clicked, this, &GameFilmWindow::saveDrill);
    row->addWidget(saveDrillButton);
    setupButton = makeFilmButton(QStringLiteral("SETUP"), bar, kFilmGrey, "transparent");
    setupButton->setToolTip(QStringLiteral(
        "Name the setup you are drilling, from your own playbook. Every round trip you open AFTER declaring it is "
        "attributed to that node, and the scorecard grades COMPLIANCE — did I trade my plan — next to P&L. Declaring "
        "later never back-dates a trip you already took."));
    connect(setupButton, &QPushButton::clicked, this, &GameFilmWindow::declareSetup);
    row->addWidget(setupButton);
    separator();
    qtySpin = new QSpinBox(bar);
    qtySpin->setRange(1, 10);
    qtySpin->setValue(1);
    qtySpin->setPrefix(QStringLiteral("QTY "));
    qtySpin->setStyleSheet(QStringLiteral("font-size:9px;"));
    row->addWidget(qtySpin);
    buyMktButton = makeFilmButton(QStringLiteral("BUY MKT"), bar, "#9ec1ff", "#0c1320");
    connect(buyMktButton, &QPushButton::clicked, this, [this] { placeSimMarketOrder(true); });
    row->addWidget(buyMktButton);
    sellMktButton = makeFilmButton(QStringLiteral("SELL MKT"), bar, "#ff9e9e", "#200c0c");
    connect(sellMktButton, &QPushButton::clicked, this, [this] { placeSimMarketOrder(false); });
    row->addWidget(sellMktButton);
    flattenButton = makeFilmButton(QStringLiteral("FLATTEN"), bar, kFilmGrey, "transparent");
    connect(flattenButton, &QPushButton::clicked, this, &GameFilmWindow::flattenSim);
    row->addWidget(flattenButton);
    positionLabel = new QLabel(QStringLiteral("FLAT"), bar);
    positionLabel->setStyleSheet(QStringLiteral("color:%1; font-size:9px;").arg(QLatin1String(kFilmGrey)));
    row->addWidget(positionLabel);
}

void GameFilmWindow::buildScorecardFrame()
{
    scorecardFrame = new QFrame(this);
    scorecardFrame->setStyleSheet(QStringLiteral("QFrame { background:#0a0a0c; border:1px solid %1; } QLabel { "
                                                 "border:none; background:transparent; }")
                                      .arg(QLatin1String(kFilmOrange)));
    auto* layout = new QVBoxLayout(scorecardFrame);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->setSpacing(4);
    scorecardTitle_ = new QLabel(translate(QStringLiteral("DRILL SCORECARD")), scorecardFrame);
    scorecardTitle_->setStyleSheet(
        QStringLiteral("color:%1; font-size:9px; font-weight:700;").arg(QLatin1String(kFilmOrange)));
    layout->addWidget(scorecardTitle_);
    auto* gridHolder = new QWidget(scorecardFrame);
    scorecardGrid_ = new QGridLayout(gridHolder);
    scorecardGrid_->setContentsMargins(0, 0, 0, 0);
    scorecardGrid_->setHorizontalSpacing(14);
    scorecardGrid_->setVerticalSpacing(2);
    layout->addWidget(gridHolder);
    complianceBox_ = new QWidget(scorecardFrame);
    complianceLayout_ = new QVBoxLayout(complianceBox_);
    complianceLayout_->setContentsMargins(0, 4, 0, 0);
    complianceLayout_->setSpacing(1);
    layout->addWidget(complianceBox_);
    scorecardLegend_ = new QLabel(QString::fromUtf8(kFilmScorecardLegend), scorecardFrame);
    scorecardLegend_->setStyleSheet(QStringLiteral("color:%1; font-size:8px;").arg(QLatin1String(kFilmGrey)));
    layout->addWidget(scorecardLegend_);
    scorecardFrame->hide();
}

void GameFilmWindow::connectFeed()
{
    connect(feed_, &ReplayFeed::tick, this, &GameFilmWindow::onTick);
    connect(feed_, &ReplayFeed::loaded, this, &GameFilmWindow::onLoaded);
    connect(feed_, &ReplayFeed::progress, this, &GameFilmWindow::onProgress);
    connect(feed_, &ReplayFeed::stateChanged, this, &GameFilmWindow::onFeedState);
    connect(feed_, &ReplayFeed::error, this, &GameFilmWindow::onFeedError);
    connect(feed_, &ReplayFeed::depthSnapshot, this, &GameFilmWindow::onDepthSnapshot);
    connect(feed_, &ReplayFeed::depthLoaded, this, &GameFilmWindow::onDepthLoaded);
}

void GameFilmWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (scorecardFrame && scorecardFrame->isVisible())
        placeScorecard();
}

void GameFilmWindow::showScorecard(bool on)
{
    if (mode_ != 1 || !scorecardFrame)
        return;
    // The toggle's handler comes back here with the same value.
    if (scorecardButton && scorecardButton->isChecked() != on) {
        scorecardButton->setChecked(on);
        return;
    }
    scorecardFrame->setVisible(on);
    if (on)
        refreshScorecard();
}

void GameFilmWindow::placeScorecard()
{
    if (!scorecardFrame)
        return;
    scorecardFrame->adjustSize();
    const int top = simBanner && simBanner->isVisible() ? simBanner->geometry().bottom() + 8 : kFilmScorecardTop;
    const int left = std::max(0, width() - scorecardFrame->width() - kFilmScorecardRightMargin);
    scorecardFrame->move(left, top);
    scorecardFrame->raise();
}

bool GameFilmWindow::scorecardVisible() const
{
    return scorecardFrame && scorecardFrame->isVisible();
}

int GameFilmWindow::revealedMarkCount() const
{
    return chart_ ? chart_->revealedMarkCount() : 0;
}

void GameFilmWindow::onPlayClicked()
{
    if (barMode_) {
        setBarsPlaying(!(barTimer_ && barTimer_->isActive()));
        return;
    }
    switch (feed_->state()) {
    case ReplayFeed::State::Playing:
        feed_->pause();
        break;
    case ReplayFeed::State::Finished:
        seekTo(feed_->fromMs());
        feed_->play();
        break;
    default:
        feed_->play();
        break;
    }
}


void GameFilmWindow::flattenSim()
{
    if (!paper_ || symbol_.isEmpty())
        return;
    SoundEngine::instance().play(SoundEvent::flatten);
    // At the last print and with the symbol's own tick: a resting close on a stale print
    // never fills, and a fixed quarter would fill a 0.01-tick symbol 12.5 ticks away.
    paper_->flattenAtLast(symbol_, tickSize_);
}

bool GameFilmWindow::setRetradeTrade(qint64 tradeId)
{
    retradeActive_ = false;
    retradeTrade_ = JournalTrade{};
    JournalTrade trade;
    if (mode_ != 1 || tradeId == 0 || !TradeStore::instance().tradeById(tradeId, trade) || trade.isOpen())
        return false;
    retradeTrade_ = trade;
    retradeActive_ = true;
    myTapeOn_ = true;
    {
        // Shown on without writing the MY TAPE preference or running its handler.
        const QSignalBlocker block(myTapeButton);
        myTapeButton->setChecked(true);
    }
    scorecardLegend_->setText(QString::fromUtf8(kFilmScorecardLegend) + QString::fromUtf8(kFilmRetradeLegendLine));
    return true;
}

void GameFilmWindow::runItAgain()
{
    if (mode_ != 1 || !paper_ || symbol_.isEmpty() || barMode_)
        return;
    const ReplayFeed::State state = feed_->state();
    if (state == ReplayFeed::State::Idle || state == ReplayFeed::State::Loading || state == ReplayFeed::State::Error)
        return;
    feed_->pause();
    // Closed at the last print with the symbol's own tick: a market order would wait for the
    // first print of the rewound tape and fill at the window's start.
    if (paper_->positionFor(symbol_.toUpper()).qty != 0)
        paper_->flattenAtLast(symbol_, tickSize_);
    paper_->cancelAllFor(symbol_);
    ++attempt_;
    if (!myTapeOn_)
        tapeFills_ = simFills_;
    simFills_.clear();
    refreshTapeMarks();
    resetForWindow(symbol_, fromMs_, toMs_, contextLine_);
    setTapeBadges(feed_->truncated() || feed_->clamped(), feed_->tickCount() == 0);
    onDepthLoaded(int(feed_->depthSnapshots().size()), feed_->depthTruncated());
    const QList<PaperOrder> orders = paper_->ordersFor(symbol_);
    const PaperPosition position = paper_->positionFor(symbol_.toUpper());
    ladder_->setWorkingOrders(orders);
    ladder_->setPaperPosition(position);
    chart_->setWorkingOrders(orders);
    chart_->setPaperPosition(position);
    const QList<ReplayFeed::DepthSnapshot>& snapshots = feed_->depthSnapshots();
    const bool bookStartsLate = snapshots.isEmpty() || snapshots.first().tUs / 1000 > feed_->fromMs();
    showPlaceholderBook(feed_->firstPrintPrice(), bookLoaded_ && bookStartsLate);
    feed_->seek(feed_->fromMs());
    feed_->play();
}

QString GameFilmWindow::saveWindowAsDrill(const QString& name, const QString& note, QString* error)
{
    DrillScenario drill;
    drill.name = name;
    drill.note = note;
    drill.symbol = symbol_;
    // The backend may have narrowed the window; the drill keeps what was recorded.
    const bool feedWindow = feed_->fromMs() < feed_->toMs();
    drill.fromMs = feedWindow ? feed_->fromMs() : fromMs_;
    drill.toMs = feedWindow ? feed_->toMs() : toMs_;
    if (!saveDrillScenario(&drill, error))
        return {};
    return drill.id;
}

void GameFilmWindow::saveDrill()
{
    if (symbol_.isEmpty() || fromMs_ <= 0)
        return;
    QString name = QStringLiteral("%1 %2").arg(
        symbol_, QDateTime::fromMSecsSinceEpoch(fromMs_).toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    QString note;
    if (!promptDrillName(this, QString::fromUtf8(kFilmSaveDrillPromptTitle), name, note) || name.isEmpty())
        return;
    QString error;
    const QString id = saveWindowAsDrill(name, note, &error);
    const QString title = QString::fromUtf8(kFilmSaveDrillTitle);
    if (id.isEmpty()) {
        prompt::info(this, title, error);
        return;
    }
    prompt::info(this, title, QString::fromUtf8(kFilmSaveDrillDone).arg(name));
}

void GameFilmWindow::setMyTape(bool on)
{
    myTapeOn_ = on;
    writeSettingBehind(QLatin1String(kFilmMyTapeKey), on);
    if (on) {
        if (loadMyTape() == 0 && !symbol_.isEmpty())
            QToolTip::showText(myTapeButton->mapToGlobal(QPoint(0, -28)),
                               translate(QStringLiteral("No journaled fills inside this window")), myTapeButton);
        return;
    }
    tapeFills_.clear();
    refreshTapeMarks();
    myTapeButton->setText(translate(QStringLiteral("MY TAPE")));
}

void GameFilmWindow::setMyMoves(bool on)
{
    myMovesOn_ = on;
    writeSettingBehind(QLatin1String(kFilmMyMovesKey), on);
    if (on) {
        loadMyMovesInBackground(true);
        return;
    }
    ++movesSerial_;
    myMovesPending_ = false;
    moveMarks_.clear();
    voiceNotes_.clear();
    nextVoiceNote_ = 0;
    refreshMoveMarks();
    myMovesButton->setText(translate(QStringLiteral("MY MOVES")));
}

QString GameFilmWindow::canonicalFilmSymbol(const QString& symbol) const
{
    const QDate reference = QDateTime::fromMSecsSinceEpoch(fromMs_).date();
    return normalizeImportSymbol(symbol, 0, reference).symbol;
}

void GameFilmWindow::reloadOverlayLanes()
{
    if (myTapeOn_)
        loadMyTape();
    else
        refreshTapeMarks();
    if (myMovesOn_) {
        loadMyMovesInBackground();
        return;
    }
    ++movesSerial_;
    myMovesPending_ = false;
    moveMarks_.clear();
    voiceNotes_.clear();
    nextVoiceNote_ = 0;
    refreshMoveMarks();
}

int GameFilmWindow::loadMyTape()
{
    tapeFills_.clear();
    if (!symbol_.isEmpty() && fromMs_ < toMs_ && retradeActive_) {
        // A re-trade's lane is the trade being re-traded, whatever else the journal holds.
        addTradeFills(retradeTrade_.entryFills);
        addTradeFills(retradeTrade_.exitFills);
        std::stable_sort(tapeFills_.begin(), tapeFills_.end(),
                         [](const FillMark& a, const FillMark& b) { return a.tMs < b.tMs; });
    } else if (!symbol_.isEmpty() && fromMs_ < toMs_) {
        TradeFilter filter;
        // Drill fills and synthetic legs are not the user's tape.
        filter.excludeAccount = QStringLiteral("SIM");
        filter.excludeFillSource = QStringLiteral("SIM_THEO");
        const QString mine = canonicalFilmSymbol(symbol_);
        for (const JournalTrade& trade : TradeStore::instance().trades(filter)) {
            if (canonicalFilmSymbol(trade.symbol).compare(mine, Qt::CaseInsensitive) != 0)
                continue;
            addTradeFills(trade.entryFills);
            addTradeFills(trade.exitFills);
        }
        std::stable_sort(tapeFills_.begin(), tapeFills_.end(),
                         [](const FillMark& a, const FillMark& b) { return a.tMs < b.tMs; });
    }
    refreshTapeMarks();
    myTapeButton->setText(tapeFills_.isEmpty() ? translate(QStringLiteral("MY TAPE"))
                                               : translate(QStringLiteral("MY TAPE · %1")).arg(tapeFills_.size()));
    return int(tapeFills_.size());
}

void GameFilmWindow::addTradeFills(const QList<JournalFill>& fills)
{
    for (const JournalFill& fill : fills) {
        if (fill.unixMs < fromMs_ || fill.unixMs > toMs_ || fill.qty == 0)
            continue;
        tapeFills_.append(FillMark{fill.unixMs, fill.price, std::abs(fill.qty), fill.qty > 0});
    }
}

void GameFilmWindow::revealMarksTo(qint64 t)
{
    const int before = chart_->revealedMarkCount();
    chart_->setReplayClock(t > fromMs_ ? t : std::max<qint64>(0, fromMs_));
    revealedMarks_ = chart_->revealedMarkCount();
    if (revealedMarks_ != before)
        chart_->update();
}

void GameFilmWindow::refreshTapeMarks()
{
    QList<FilmFill> fills;
    fills.reserve(tapeFills_.size());
    for (const FillMark& mark : std::as_const(tapeFills_))
        fills.append(FilmFill{mark.tMs, mark.price, mark.qty, mark.isBuy});
    chart_->setReplayFillMarks(fills);
    chart_->update();
    revealMarksTo(clockMs());
}

void GameFilmWindow::loadMyMovesInBackground(bool tellWhenNone)
{
    const quint64 serial = ++movesSerial_;
    // The last window's marks go at once; this one's follow when the logs are read.
    applyMyMoves(FilmMoves{});
    myMovesPending_ = !symbol_.isEmpty() && fromMs_ < toMs_;
    if (!myMovesPending_)
        return;
    runOnPool(
        this,
        [folder = SessionRecorder::instance().dir(), fromMs = fromMs_, toMs = toMs_,
         symbol = canonicalFilmSymbol(symbol_)] { return scanFilmMoves(folder, fromMs, toMs, symbol); },
        [this, serial, tellWhenNone](const FilmMoves& moves) {
            if (serial != movesSerial_)
                return;
            myMovesPending_ = false;
            applyMyMoves(moves);
            if (tellWhenNone && moveMarks_.isEmpty())
                QToolTip::showText(myMovesButton->mapToGlobal(QPoint(0, -28)),
                                   translate(QStringLiteral("No moves recorded inside this window")), myMovesButton);
        });
}

void GameFilmWindow::applyMyMoves(const FilmMoves& moves)
{
    moveMarks_ = moves.marks;
    voiceNotes_ = moves.voiceNotes;
    const qint64 clock = clockMs();
    nextVoiceNote_ = int(std::find_if(voiceNotes_.cbegin(), voiceNotes_.cend(),
                                      [clock](const VoiceNoteMark& note) { return note.tMs > clock; }) -
                         voiceNotes_.cbegin());
    refreshMoveMarks();
    myMovesButton->setText(moveMarks_.isEmpty() ? translate(QStringLiteral("MY MOVES"))
                                                : translate(QStringLiteral("MY MOVES · %1")).arg(moveMarks_.size()));
}

void GameFilmWindow::refreshMoveMarks()
{
    chart_->setReplayMoveMarks(moveMarks_);
    chart_->update();
    revealMarksTo(clockMs());
}

// ---- loading ----

void GameFilmWindow::loadWindow(const QString& symbol, qint64 fromMs, qint64 toMs, const QString& contextLine)
{
    attempt_ = 1;
    attemptTagIds_.clear();
    simFills_.clear();
    tapeFills_.clear();
    sessionStartMs_ = depthClockMs();
    ++loadSerial_;
    bookEpisodeCount_ = 0;
    bookPayload_.clear();
    declaredSetup = DrillSetup{};
    resetForWindow(symbol, fromMs, toMs, contextLine);
    refreshSetupButton();
    reloadOverlayLanes();
    if (!symbol_.isEmpty() && fromMs > 0 && toMs > fromMs)
        fetchBars(fromMs, toMs);
    if (toMs - fromMs <= ReplayFeed::kChunkMs)
        feed_->load(symbol_, fromMs, toMs);
    else
        feed_->loadSession(symbol_, fromMs, toMs);
}

void GameFilmWindow::resetForWindow(const QString& symbol, qint64 fromMs, qint64 toMs, const QString& contextLine)
{
    symbol_ = symbol.toUpper();
    if (mode_ == 1)
        TradeStore::instance().clearPlannedStopTarget(symbol_, simBook_);
    setupConditionCache_.clear();
    playbookCountCache_ = -1;
    fromMs_ = fromMs;
    toMs_ = toMs;
    contextLine_ = contextLine;
    syntheticBookCenter_ = 0.0;
    tickSize_ = tickSizeForSymbol(symbol_);

    partialBadge->setText(translate(QString::fromUtf8(kFilmPartialTape)));
    partialBadge->setToolTip(translate(QString::fromUtf8(kFilmPartialTip)));
    setTapeBadges(false, false);

    bookLoaded_ = false;
    bookSnapshotCount_ = 0;
    lastBookStampMs_ = 0;
    bookIntervals_.clear();
    bookFirstIngest_ = true;
    bookStepMs_ = 0;
    refreshBookLabel();

    ladder_->show();
    bookModeLabel->show();
    noTapeOverlay->setText(QString::fromUtf8(kFilmNoTapeOverlay));
    noTapeOverlay->hide();

    if (mode_ == 1) {
        ladder_->setZorevavEnabled(true);
        for (QWidget* control : {static_cast<QWidget*>(buyMktButton), static_cast<QWidget*>(sellMktButton),
                                 static_cast<QWidget*>(flattenButton), static_cast<QWidget*>(qtySpin)})
            if (control)
                control->setEnabled(true);
        simBanner->setText(translate(QString::fromUtf8(kFilmSimBanner)));
    }
    if (ladder_->symbol() == symbol_)
        ladder_->loadSymbolSettings();
    else
        ladder_->setSymbol(symbol_);
    ladder_->setTradeModeLabel(mode_ == 1 ? QStringLiteral("SIM") : QStringLiteral("REPLAY"));

    chart_->setSymbol(chartSymbolKey());
    chart_->setDisplaySymbol(symbol_);
    chart_->setTimeframe(QStringLiteral("1m"));
    if (!chart_->replayMode())
        chart_->setReplayMode(true);

    barCursor_ = -1;
    lastPrice_ = 0.0;
    barMode_ = false;
    barFallbackPending_ = false;
    if (barTimer_)
        barTimer_->stop();
    barMarks_.clear();
    barClockMs_ = fromMs_;
    bars_.clear();
    scrubSlider->setToolTip(QStringLiteral(
        "Scrub the replay clock. Skipping forward does not re-play the skipped ticks; seeking BACKWARD resets the "
        "ladder's session stats (volume, delta, POC, VWAP) so a re-watch never double-counts."));
    noTapeBadge->setToolTip(translate(QStringLiteral("No ticks recorded for this window — nothing to replay.")));
    drillTagId_ = 0;
    attemptTagId_ = 0;
    ++tagLoad_;
    drillTagAsked_ = false;
    attemptTagAsked_ = false;
    simPosition_ = 0;
    if (mode_ == 1) {
        ensureDrillTag();
        ensureAttemptTag();
    }
    if (mode_ == 1 && attemptLabel)
        attemptLabel->setText(tapeFills_.isEmpty()
                                  ? translate(QStringLiteral("ATTEMPT %1")).arg(attempt_)
                                  : translate(QStringLiteral("ATTEMPT %1 · GHOST #%2")).arg(QString::number(attempt_),
                                                                                            QString::number(attempt_ - 1)));
    if (scorecardVisible())
        refreshScorecard();
    refreshHeader();
    if (parentWidget())
        setWindowTitle(QStringLiteral("%1 · %2%3")
                           .arg(mode_ == 1 ? QStringLiteral("Vir Ado") : QStringLiteral("Game Film"), symbol_,
                                blind_ ? QStringLiteral(" · BLIND") : QString()));
}

void GameFilmWindow::refreshHeader()
{
    ++headerRefreshes;
    if (blind_) {
        headerLabel->setText(
            translate(QStringLiteral("%1  ·  ●  BLIND DRILL — date hidden, no peeking · grade on the scorecard")).arg(symbol_));
        return;
    }
    const QDateTime start = toDisplayTime(QDateTime::fromMSecsSinceEpoch(fromMs_, QTimeZone::utc()));
    const QDateTime end = toDisplayTime(QDateTime::fromMSecsSinceEpoch(toMs_, QTimeZone::utc()));
    QString text = QStringLiteral("%1 · %2 → %3")
                       .arg(symbol_, start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                            end.toString(QStringLiteral("HH:mm:ss")));
    if (!contextLine_.isEmpty())
        text += QStringLiteral("  ·  ") + contextLine_;
    headerLabel->setText(text);
}

QString GameFilmWindow::headerText() const
{
    return headerLabel->text();
}

// ---- the feed's signals ----

void GameFilmWindow::onTick(const QString& symbol, double price, double size, bool isBuy, qint64 tMs)
{
    lastPrice_ = price;
    revealBarsTo(tMs);
    showPlaceholderBook(price, false);
    ladder_->ingestTradeAtTime(symbol, price, size, isBuy, -1, false);
    chart_->setLastTrade(symbol, price, size, isBuy);
}

void GameFilmWindow::setTapeBadges(bool partial, bool noTape)
{
    partialBadge->setVisible(partial);
    noTapeBadge->setVisible(noTape);
}

void GameFilmWindow::onLoaded(int tickCount, bool truncated)
{
    scrubSlider->setRange(0, filmSliderValue(std::max<qint64>(0, feed_->toMs() - feed_->fromMs())));
    scrubSlider->setValue(0);
    if (evalRun && tickCount == 0) {
        // An evaluation passes over a day without tape.
        const QString label =
            evalSessionIndex_ >= 0 && evalSessionIndex_ < evalLabels.size() ? evalLabels.at(evalSessionIndex_) : QString();
        evalRun->logEvent(depthClockMs(), translate(QStringLiteral("No recorded tape for %1, skipped")).arg(label), 0);
        const int next = evalSessionIndex_ + 1;
        QTimer::singleShot(0, this, [this, next] { startEvalSession(next); });
        return;
    }
    const bool prints = tickCount > 0;
    setTapeBadges(truncated || feed_->clamped(), !prints);
    scrubSlider->setEnabled(prints);
    playButton->setEnabled(prints);
    if (runAgainButton)
        runAgainButton->setEnabled(prints);
    clipButton->setEnabled(prints && !blind_);
    ladder_->setVisible(prints);
    bookModeLabel->setVisible(prints);
    noTapeOverlay->setVisible(!prints);
    refreshSpeedButtons();
    refreshClockLabel(feed_->fromMs());
    if (prints) {
        showPlaceholderBook(feed_->firstPrintPrice(), false);
        barCursor_ = -1;
        revealBarsTo(feed_->fromMs());
        if (evalRun) {
            if (!evalActive_ && evalSessionIndex_ >= 0 && evalSessionIndex_ < evalLabels.size()) {
                evalRun->beginSession(evalLabels.at(evalSessionIndex_), depthClockMs());
                evalActive_ = true;
                refreshEvalBanner();
            }
            scrubSlider->setEnabled(false);
            if (runAgainButton)
                runAgainButton->setEnabled(false);
        }
        return;
    }
    barFallbackPending_ = true;
    startBarReplay();
    if (barMode_)
        return;
    stateLabel->setText(translate(QStringLiteral("NO TAPE FOR THIS WINDOW")));
    stateLabel->setStyleSheet(QString::fromLatin1(kFilmStateStyle).arg(QLatin1String(kFilmRed)));
}

void GameFilmWindow::onProgress(qint64 tMs, qint64 fromMs, qint64 /*toMs*/)
{
    if (barMode_)
        return;
    if (!scrubbing_)
        scrubSlider->setValue(filmSliderValue(tMs - fromMs));
    revealBarsTo(tMs);
    chart_->setReplayClock(tMs);
    const int revealed = revealedMarkCount();
    if (revealed != revealedMarks_) {
        revealedMarks_ = revealed;
        chart_->update();
    }
    // A note the clock jumped far past stays silent.
    while (nextVoiceNote_ < voiceNotes_.size() && voiceNotes_.at(nextVoiceNote_).tMs <= tMs) {
        const VoiceNoteMark& note = voiceNotes_.at(nextVoiceNote_);
        if (tMs - note.tMs <= 1500)
            SoundEngine::instance().playFile(note.path, 1.0f, QStringLiteral("voice"));
        ++nextVoiceNote_;
    }
    refreshClockLabel(tMs);
}

void GameFilmWindow::refreshClockLabel(qint64 t)
{
    if (barMode_) {
        const int n = revealedBarCount();
        clockLabel->setText(blind_ ? translate(QStringLiteral("BAR %1 / --")).arg(n)
                                   : translate(QStringLiteral("BAR %1 / %2")).arg(QString::number(n),
                                                                                  QString::number(barMarks_.size())));
        return;
    }
    const qint64 elapsed = t - feed_->fromMs();
    if (blind_)
        clockLabel->setText(QStringLiteral("+%1 / --:--").arg(formatClock(elapsed)));
    else
        clockLabel->setText(
            QStringLiteral("+%1 / %2").arg(formatClock(elapsed), formatClock(feed_->toMs() - feed_->fromMs())));
}

void GameFilmWindow::refreshSpeedButtons()
{
    const double speed = feed_->speed();
    const int index = speed < 1.5 ? 0 : speed < 3 ? 1 : speed < 6 ? 2 : speed < 12 ? 3 : 4;
    if (speedButtons[size_t(index)])
        speedButtons[size_t(index)]->setChecked(true);
}

void GameFilmWindow::onFeedState(ReplayFeed::State state)
{
    playButton->setText(state == ReplayFeed::State::Playing ? translate(QStringLiteral("PAUSE"))
                                                            : translate(QStringLiteral("▶ PLAY")));
    refreshSpeedButtons();
    if (state == ReplayFeed::State::Finished && mode_ == 1) {
        SoundEngine::instance().play(SoundEvent::drill_complete);
        SquawkEngine::instance().announceSessionMark(QStringLiteral("Drill complete. Scorecard ready."));
        if (evalRun && evalActive_)
            finishEvalSession();
        if (retradeActive_)
            showScorecard(true);
    }
    const char* colour = kFilmGrey;
    stateLabel->setText(filmStateWord(state, &colour));
    stateLabel->setStyleSheet(QString::fromLatin1(kFilmStateStyle).arg(QLatin1String(colour)));
}

void GameFilmWindow::onFeedError(const QString& message)
{
    stateLabel->setText(message.toUpper());
    stateLabel->setStyleSheet(QString::fromLatin1(kFilmStateStyle).arg(QLatin1String(kFilmRed)));
    playButton->setEnabled(false);
    if (runAgainButton)
        runAgainButton->setEnabled(false);
    scrubSlider->setEnabled(false);
    if (evalRun && !evalActive_ && evalRun->status() == EvalStatus::Running && nextSessionButton) {
        evalRetrySame_ = true;
        const QString label =
            evalSessionIndex_ >= 0 && evalSessionIndex_ < evalLabels.size() ? evalLabels.at(evalSessionIndex_) : QString();
        nextSessionButton->setText(translate(QStringLiteral("RETRY SESSION ▶ %1")).arg(label));
        nextSessionButton->show();
    }
    if (syntheticBookCenter_ > 0.0)
        return;
    noTapeOverlay->setText(translate(QStringLiteral("TAPE LOAD FAILED\n%1")).arg(message));
    ladder_->hide();
    bookModeLabel->hide();
    noTapeOverlay->show();
}

void GameFilmWindow::onDepthSnapshot(const QString& /*symbol*/, const QJsonObject& payload, qint64 tMs)
{
    // The recorded book is the feed's answer for the tick; the film's own placeholder is not.
    auto book = std::make_shared<const DepthBook>(parseDepthBook(payload));
    noteFeedTick(symbol_, book->tickSize);
    tickSize_ = tickSizeForSymbol(symbol_);
    ladder_->ingestDepthBook(symbol_, std::move(book), false);
    ++bookSnapshotCount_;
    if (bookFirstIngest_ || lastBookStampMs_ <= 0 || tMs <= lastBookStampMs_) {
        bookFirstIngest_ = false;
        lastBookStampMs_ = tMs;
        return;
    }
    bookFirstIngest_ = false;
    if (bookIntervals_.size() < kFilmMaxBookGaps) {
        bookIntervals_.append(tMs - lastBookStampMs_);
        const qint64 estimate = bookStepEstimate(bookIntervals_);
        if (estimate != bookStepMs_) {
            bookStepMs_ = estimate;
            refreshBookLabel();
        }
    }
    lastBookStampMs_ = tMs;
}

void GameFilmWindow::onDepthLoaded(int snapCount, bool /*truncated*/)
{
    bookLoaded_ = snapCount > 0;
    refreshBookLabel();
    if (bookLoaded_)
        requestBookEpisodes();
}

void GameFilmWindow::refreshBookLabel()
{
    if (!bookLoaded_) {
        bookModeLabel->setText(QString::fromUtf8(kFilmTapeOnlyBook));
        return;
    }
    QString step;
    if (bookStepMs_ >= 1000)
        step = QStringLiteral("book steps ~%1 s").arg(double(bookStepMs_) / 1000.0, 0, 'f', 1);
    else if (bookStepMs_ >= 1)
        step = QStringLiteral("book steps ~%1 ms").arg(bookStepMs_);
    else
        step = QStringLiteral("stepped snapshots");
    QString text = QStringLiteral("HISTORICAL BOOK · %1 · executed flow live").arg(step);
    if (feed_->depthTruncated())
        text += QStringLiteral(" · PARTIAL");
    bookModeLabel->setText(text);
}

void GameFilmWindow::requestBookEpisodes()
{
    if (!chart_ || !feed_)
        return;
    const QString key = QStringLiteral("%1#%2#%3").arg(symbol_, QString::number(feed_->fromMs()),
                                                       QString::number(feed_->toMs()));
    if (key == bookEpisodesKey_)
        return;
    bookEpisodesKey_ = key;
    if (!bookPayload_.isEmpty()) {
        seedBookEpisodes(buildBookEpisodes(bookPayload_));
        return;
    }
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("symbol"), QString::fromLatin1(QUrl::toPercentEncoding(symbol_)));
    query.addQueryItem(QStringLiteral("from"), QString::number(feed_->fromMs()));
    query.addQueryItem(QStringLiteral("to"), QString::number(feed_->toMs()));
    QNetworkReply* reply = getFilmJson(kFilmEpisodesPath, query, kFilmEpisodesTimeoutMs);
    if (!reply)
        return;
    const quint64 serial = loadSerial_;
    const qint64 from = feed_->fromMs();
    const qint64 to = feed_->toMs();
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, serial, from, to] { onBookEpisodesReply(reply, serial, from, to); });
}

QNetworkReply* GameFilmWindow::getFilmJson(const char* path, const QUrlQuery& query, int timeoutMs)
{
    // Encoded, a symbol cannot add query items; a control byte is refused outright.
    if (hasControlChar(symbol_)) {
        logFormat(LogLevel::Warn, "GameFilmWindow: {} not asked: {}", path, kControlCharInSymbol);
        return nullptr;
    }
    QUrl url = backendUrl(backendBaseUrl(), QString::fromLatin1(path));
    if (!url.isValid())
        return nullptr;
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(kFilmUserAgent));
    request.setRawHeader("Accept", "application/json");
    request.setTransferTimeout(timeoutMs);
    attachBearerToken(request, currentSessionToken());
    QNetworkReply* reply = net_->get(request);
    capReplyBody(reply, kTapeReplyCap);
    return reply;
}

QByteArray GameFilmWindow::filmReplyBody(QNetworkReply* reply, const char* what) const
{
    QString problem;
    const QByteArray body = cappedReplyBody(reply, &problem);
    if (replyTooLarge(*reply))
        logFormat(LogLevel::Warn, "GameFilmWindow: {} of {} refused: {}", what, symbol_.toStdString(), problem.toStdString());
    return body;
}

void GameFilmWindow::onBookEpisodesReply(QNetworkReply* reply, quint64 serial, qint64 from, qint64 to)
{
    reply->deleteLater();
    if (serial != loadSerial_ || !bookLoaded_)
        return;
    const QByteArray body = filmReplyBody(reply, "book episodes");
    if (body.isEmpty())
        return;
    episodesParseToken_ = WorkspaceBuildService::instance().submit([body, serial, from, to]() -> std::shared_ptr<void> {
        return std::make_shared<FilmParsedEpisodes>(FilmParsedEpisodes{serial, filmEpisodesInWindow(body, from, to)});
    });
}

void GameFilmWindow::onReplyParsed(qulonglong token, const std::shared_ptr<void>& result)
{
    if (token == 0 || !result)
        return;
    if (token == episodesParseToken_) {
        episodesParseToken_ = 0;
        const auto& parsed = *static_cast<const FilmParsedEpisodes*>(result.get());
        if (parsed.serial == loadSerial_ && bookLoaded_)
            seedBookEpisodes(parsed.episodes);
    } else if (token == barsParseToken_) {
        barsParseToken_ = 0;
        auto& parsed = *static_cast<FilmParsedBars*>(result.get());
        if (parsed.serial == barsRequestSerial_)
            applyBars(std::move(parsed.bars));
    }
}

void GameFilmWindow::seedBookEpisodes(const QJsonArray& episodes)
{
    if (!chart_ || episodes.isEmpty())
        return;
    chart_->seedHeatHistory(episodes);
    bookEpisodeCount_ += int(episodes.size());
}

// ---- bar replay ----

void GameFilmWindow::fetchBars(qint64 fromMs, qint64 toMs)
{
    // Padded by three minutes before and two after, in whole seconds.
    const qint64 fromSec = fromMs / 1000 - 180;
    const qint64 toSec = toMs / 1000 + 120;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("symbol"), QString::fromLatin1(QUrl::toPercentEncoding(symbol_)));
    query.addQueryItem(QStringLiteral("resolution"), QStringLiteral("1m"));
    query.addQueryItem(QStringLiteral("from"), QString::number(fromSec));
    query.addQueryItem(QStringLiteral("to"), QString::number(toSec));
    QNetworkReply* reply = getFilmJson(kFilmChartPath, query, kFilmBarsTimeoutMs);
    if (!reply)
        return;
    const quint64 serial = ++barsRequestSerial_;
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, fromSec, toSec, serial] { onBarsReply(reply, fromSec, toSec, serial); });
}

void GameFilmWindow::onBarsReply(QNetworkReply* reply, qint64 fromSec, qint64 toSec, quint64 serial)
{
    reply->deleteLater();
    if (serial != barsRequestSerial_)
        return;
    const QByteArray body = filmReplyBody(reply, "bars");
    if (body.isEmpty())
        return;
    barsParseToken_ = WorkspaceBuildService::instance().submit([body, fromSec, toSec, serial]() -> std::shared_ptr<void> {
        return std::make_shared<FilmParsedBars>(FilmParsedBars{serial, filmBarsInWindow(body, fromSec, toSec)});
    });
}

void GameFilmWindow::applyBars(QList<QJsonObject> bars)
{
    bars_ = std::move(bars);
    if (bars_.isEmpty())
        return;
    barCursor_ = -1;
    qint64 clock = barMode_ ? barClockMs_ : feed_->positionMs();
    if (clock < 1)
        clock = fromMs_;
    revealBarsTo(clock);
    startBarReplay();
}

void GameFilmWindow::revealBarsTo(qint64 tMs)
{
    if (bars_.isEmpty() || tMs <= 0)
        return;
    const qint64 minuteSec = tMs / 60'000 * 60;
    if (minuteSec == barCursor_)
        return;
    barCursor_ = minuteSec;
    QJsonArray ohlc;
    double lastClose = 0.0;
    for (const QJsonObject& bar : std::as_const(bars_)) {
        if (filmBarTimeSec(bar) >= minuteSec)
            break;
        ohlc.append(bar);
        lastClose = bar.value(QLatin1String("close")).toDouble();
    }
    if (!barMode_) {
        // The minute in play forms from the tape; bar mode shows only closed bars.
        const double seed = lastPrice_ > 0.0 ? lastPrice_ : lastClose > 0.0 && std::isfinite(lastClose) ? lastClose : 0.0;
        if (seed > 0.0)
            ohlc.append(QJsonObject{{QStringLiteral("time"), minuteSec},
                                    {QStringLiteral("open"), seed},
                                    {QStringLiteral("high"), seed},
                                    {QStringLiteral("low"), seed},
                                    {QStringLiteral("close"), seed},
                                    {QStringLiteral("volume"), 0}});
    }
    if (ohlc.isEmpty())
        return;
    const QByteArray json =
        QJsonDocument(QJsonObject{{QStringLiteral("symbol"), chartSymbolKey()}, {QStringLiteral("ohlc"), ohlc}})
            .toJson(QJsonDocument::Compact);
    SnapshotStore::instance().ingestHistory(chartSymbolKey(), QStringLiteral("1m"), json);
}

qint64 GameFilmWindow::clockMs() const
{
    if (barMode_)
        return barClockMs_;
    return feed_ ? feed_->positionMs() : 0;
}

int GameFilmWindow::revealedBarCount() const
{
    return int(std::upper_bound(barMarks_.cbegin(), barMarks_.cend(), barClockMs_) - barMarks_.cbegin());
}

void GameFilmWindow::startBarReplay()
{
    if (!barFallbackPending_ || barMode_ || bars_.isEmpty() || fromMs_ >= toMs_)
        return;
    QList<qint64> marks;
    for (const QJsonObject& bar : std::as_const(bars_)) {
        const qint64 startMs = filmBarTimeSec(bar) * 1000;
        if (startMs >= fromMs_ && startMs <= toMs_)
            marks.append(startMs + 60'000);
    }
    if (marks.isEmpty())
        return;
    std::sort(marks.begin(), marks.end());
    barMarks_ = marks;
    barMode_ = true;
    barFallbackPending_ = false;
    if (!barTimer_) {
        barTimer_ = new QTimer(this);
        connect(barTimer_, &QTimer::timeout, this, &GameFilmWindow::onBarStep);
    }

    stateLabel->setText(translate(QStringLiteral("BAR REPLAY — NO TAPE")));
    stateLabel->setStyleSheet(QString::fromLatin1(kFilmStateStyle).arg(QLatin1String(kFilmOrange)));
    noTapeBadge->setToolTip(QString::fromUtf8(kFilmBarNoTapeTip));
    playButton->setEnabled(true);
    playButton->setText(translate(QStringLiteral("▶ PLAY")));
    const qint64 span = std::clamp<qint64>(barMarks_.last() - fromMs_, 0, std::numeric_limits<int>::max());
    scrubSlider->setEnabled(true);
    scrubSlider->setRange(0, int(span));
    scrubSlider->setValue(0);
    scrubSlider->setToolTip(QString::fromUtf8(kFilmBarScrubTip));

    const bool partial = barMarks_.last() + 60'000 <= toMs_;
    if (partial) {
        partialBadge->setText(translate(QStringLiteral("PARTIAL BARS")));
        partialBadge->setToolTip(translate(QString::fromUtf8(kFilmPartialBarsTip))
                                     .arg(QString::number(barMarks_.size()), QString::number(span / 60'000),
                                          QString::number((toMs_ - fromMs_) / 60'000)));
    }
    setTapeBadges(partial, true);
    ladder_->hide();
    bookModeLabel->hide();
    noTapeOverlay->setText(QString::fromUtf8(kFilmBarOverlay));
    noTapeOverlay->show();

    if (mode_ == 1) {
        ladder_->setZorevavEnabled(false);
        for (QWidget* control : {static_cast<QWidget*>(qtySpin), static_cast<QWidget*>(buyMktButton),
                                 static_cast<QWidget*>(sellMktButton), static_cast<QWidget*>(flattenButton)})
            if (control)
                control->setEnabled(false);
        simBanner->setText(translate(QString::fromUtf8(kFilmBarSimBanner)));
    }
    // Nothing shows before the clock moves.
    barCursor_ = -1;
    seekBarClock(fromMs_);
}

void GameFilmWindow::restartBarTimer()
{
    if (!barTimer_)
        return;
    const double speed = feed_ ? std::max(0.25, feed_->speed()) : 1.0;
    barTimer_->setInterval(std::max(30, int(1000.0 / speed)));
}

void GameFilmWindow::onBarStep()
{
    const int n = revealedBarCount();
    if (n < barMarks_.size()) {
        seekBarClock(barMarks_.at(n));
        return;
    }
    barTimer_->stop();
    playButton->setText(translate(QStringLiteral("▶ PLAY")));
    stateLabel->setText(translate(QStringLiteral("BAR REPLAY · FINISHED")));
}

void GameFilmWindow::setBarsPlaying(bool play)
{
    if (!barMode_ || !barTimer_)
        return;
    if (!play) {
        barTimer_->stop();
        playButton->setText(translate(QStringLiteral("▶ PLAY")));
        stateLabel->setText(translate(QStringLiteral("BAR REPLAY · PAUSED")));
        return;
    }
    if (revealedBarCount() >= barMarks_.size())
        seekBarClock(fromMs_);
    restartBarTimer();
    barTimer_->start();
    playButton->setText(translate(QStringLiteral("PAUSE")));
    stateLabel->setText(translate(QStringLiteral("BAR REPLAY · PLAYING")));
}

void GameFilmWindow::seekBarClock(qint64 tMs)
{
    if (!barMode_ || barMarks_.isEmpty())
        return;
    const qint64 t = std::clamp(tMs, fromMs_, std::max(fromMs_, barMarks_.last()));
    // Backward rebuilds the chart without the later bars.
    if (t < barClockMs_)
        barCursor_ = -1;
    barClockMs_ = t;
    revealBarsTo(t);
    revealMarksTo(t);
    if (!scrubbing_)
        scrubSlider->setValue(int(std::clamp<qint64>(t - fromMs_, 0, scrubSlider->maximum())));
    refreshClockLabel(t);
}

void GameFilmWindow::seekTo(qint64 tMs)
{
    qint64 t = tMs;
    if (blind_ && t > clockMs())
        t = clockMs();
    if (barMode_) {
        seekBarClock(t);
        return;
    }
    if (!voiceNotes_.isEmpty()) {
        SoundEngine::instance().stopAll();
        nextVoiceNote_ = int(std::find_if(voiceNotes_.cbegin(), voiceNotes_.cend(),
                                          [t](const VoiceNoteMark& note) { return note.tMs > t; }) -
                             voiceNotes_.cbegin());
    }
    const bool backward = t < feed_->positionMs();
    if (backward) {
        barCursor_ = -1;
        revealBarsTo(t);
        // A re-watch must not count volume, delta, POC and VWAP twice.
        ladder_->loadSymbolSettings();
        syntheticBookCenter_ = 0.0;
        const QList<ReplayFeed::DepthSnapshot>& snapshots = feed_->depthSnapshots();
        const bool beforeBook = snapshots.isEmpty() || t * 1000 < snapshots.first().tUs;
        showPlaceholderBook(feed_->firstPrintPrice(), bookLoaded_ && beforeBook);
        if (mode_ == 1 && paper_) {
            ladder_->setWorkingOrders(paper_->ordersFor(symbol_));
            ladder_->setPaperPosition(paper_->positionFor(symbol_.toUpper()));
        }
    }
    // A seek starts a new book measurement.
    bookFirstIngest_ = true;
    feed_->seek(t);
    if (backward)
        lastScrubTimeMs_ = feed_->positionMs();
}

void GameFilmWindow::showPlaceholderBook(double price, bool force)
{
    if ((bookLoaded_ && !force) || !(price > 0.0) || !std::isfinite(price))
        return;
    // The ladder re-centres only after a move of twelve ticks or more.
    if (syntheticBookCenter_ > 0.0 &&
        std::abs(price - syntheticBookCenter_) < kFilmPlaceholderRecentreTicks * tickSize_ - 1e-9)
        return;
    tickSize_ = tickSizeForSymbol(symbol_);
    syntheticBookCenter_ = price;
    QJsonArray bids;
    QJsonArray asks;
    for (int i = 1; i <= kFilmPlaceholderLevels; ++i) {
        bids.append(QJsonObject{{QStringLiteral("price"), price - i * tickSize_}, {QStringLiteral("size"), 0}});
        asks.append(QJsonObject{{QStringLiteral("price"), price + i * tickSize_}, {QStringLiteral("size"), 0}});
    }
    const QJsonObject message{{QStringLiteral("symbol"), symbol_},
                              {QStringLiteral("bids"), bids},
                              {QStringLiteral("asks"), asks},
                              {QStringLiteral("timestamp"), feed_->positionMs()}};
    ++placeholderBookBuilds_;
    ladder_->ingestDepthBook(symbol_, std::make_shared<const DepthBook>(parseDepthBook(message)), false);
}

bool GameFilmWindow::loadFromJson(const QString& symbol, const QByteArray& ticksPayload, const QByteArray& barsPayload,
                                  const QByteArray& depthPayload)
{
    const QJsonObject ticksRoot = QJsonDocument::fromJson(ticksPayload).object();
    const qint64 from = qint64(ticksRoot.value(QLatin1String("from")).toDouble());
    const qint64 to = qint64(ticksRoot.value(QLatin1String("to")).toDouble());
    attempt_ = 1;
    attemptTagIds_.clear();
    simFills_.clear();
    tapeFills_.clear();
    sessionStartMs_ = depthClockMs();
    ++loadSerial_;
    bookEpisodeCount_ = 0;
    bookPayload_ = depthPayload;
    declaredSetup = DrillSetup{};
    resetForWindow(symbol, from, to, QString());
    refreshSetupButton();
    reloadOverlayLanes();
    for (const QJsonValue& value : QJsonDocument::fromJson(barsPayload).object().value(QLatin1String("ohlc")).toArray())
        bars_.append(value.toObject());
    revealBarsTo(from);
    const bool ok = feed_->loadFromJson(symbol_, ticksPayload);
    if (ok && !depthPayload.isEmpty())
        feed_->parseDepth(symbol_, depthPayload);
    return ok;
}

// ---- simulated orders and drill tags ----

void GameFilmWindow::placeSimOrder(const QString& symbol, bool buy, int qty, double limitPrice, bool market, int tpTicks,
                                   int slTicks, double tick, int bracketMode)
{
    SimOrderRequest request;
    request.symbol = symbol;
    request.buy = buy;
    request.qty = qty;
    request.limitPrice = limitPrice;
    request.market = market;
    request.tpTicks = tpTicks;
    request.slTicks = slTicks;
    request.tick = tick;
    request.bracketMode = bracketMode;
    if (routeSimOrder(paper_, evalRun.get(), request, &evalRefusal_) == SimOrderOutcome::Refused)
        refreshEvalBanner();
}

void GameFilmWindow::placeSimMarketOrderQty(bool buy, int qty)
{
    placeSimOrder(symbol_, buy, qty, 0.0, true, 0, 0, tickSize_, 0);
}

void GameFilmWindow::placeSimMarketOrder(bool buy)
{
    if (mode_ != 1 || !paper_)
        return;
    placeSimMarketOrderQty(buy, qtySpin ? qtySpin->value() : 1);
}

void GameFilmWindow::ensureDrillTag()
{
    if (drillTagId_ > 0 || drillTagAsked_)
        return;
    drillTagAsked_ = true;
    requestSimTag(TradeStore::instance(), simDrillTagName(fromMs_), this, [this, load = tagLoad_](int32_t id) {
        if (load != tagLoad_)
            return;
        drillTagAsked_ = false;
        if (id <= 0)
            return;
        drillTagId_ = id;
        tagClosingTrips(load, &ClosingTrip::drillTagId, id);
    });
}

void GameFilmWindow::ensureAttemptTag()
{
    if (attemptTagId_ > 0 || attemptTagAsked_)
        return;
    attemptTagAsked_ = true;
    // The attempt has its row at once; its tag fills it once the journal made it.
    noteAttemptTagId(attempt_, 0);
    const QString name = simAttemptTagName(fromMs_, attempt_);
    requestSimTag(TradeStore::instance(), name, this, [this, load = tagLoad_, attempt = attempt_](int32_t id) {
        if (load != tagLoad_)
            return;
        attemptTagAsked_ = false;
        if (id <= 0)
            return;
        attemptTagId_ = id;
        noteAttemptTagId(attempt, id);
        tagClosingTrips(load, &ClosingTrip::attemptTagId, id);
        if (scorecardVisible())
            refreshScorecard();
    });
}

void GameFilmWindow::tagClosingTrips(quint64 load, int ClosingTrip::*tag, int id)
{
    // Trips that closed while the load's tag was on its way take it when told.
    for (ClosingTrip& trip : closingTrips_) {
        if (trip.tagLoad == load && trip.*tag == 0)
            trip.*tag = id;
    }
}

void GameFilmWindow::noteAttemptTagId(int attempt, int32_t id)
{
    QList<int32_t> ids(attemptTagIds_.cbegin(), attemptTagIds_.cend());
    noteAttemptTag(ids, attempt, id);
    attemptTagIds_ = QList<int>(ids.cbegin(), ids.cend());
}

void GameFilmWindow::attachEvaluation(std::shared_ptr<EvalRun> run, const QStringList& labels)
{
    if (mode_ != 1 || !run || labels.isEmpty())
        return;
    evalRun = std::move(run);
    evalLabels = labels;
    evalSessions.clear();
    for (qsizetype i = 0; i < labels.size(); ++i)
        evalSessions.append(SessionWindow{});
    evalSessionIndex_ = 0;
    evalActive_ = false;
    evalBanner->show();
    if (runAgainButton)
        runAgainButton->hide();
    refreshEvalBanner();
}

void GameFilmWindow::beginEvaluation(const QString& symbol, std::shared_ptr<EvalRun> run,
                                     const QList<SessionWindow>& sessions, const QStringList& labels)
{
    if (mode_ != 1 || !run || sessions.isEmpty() || labels.size() != sessions.size())
        return;
    evalRun = std::move(run);
    evalSessions = sessions;
    evalLabels = labels;
    evalSymbol = symbol.toUpper();
    symbol_ = evalSymbol;
    evalBanner->show();
    if (runAgainButton)
        runAgainButton->hide();
    if (!evalBannerTimer_) {
        evalBannerTimer_ = new QTimer(this);
        evalBannerTimer_->setInterval(kFilmEvalBannerMs);
        connect(evalBannerTimer_, &QTimer::timeout, this, &GameFilmWindow::refreshEvalBanner);
    }
    evalBannerTimer_->start();
    startEvalSession(0);
}

void GameFilmWindow::startEvalSession(int index)
{
    if (!evalRun)
        return;
    evalRetrySame_ = false;
    nextSessionButton->hide();
    EvalRun& run = *evalRun;
    if (run.status() != EvalStatus::Running) {
        showEvalReport();
        return;
    }
    const int total = run.rules().sessions;
    if (index >= 0 && index < evalSessions.size() && index < evalLabels.size()) {
        evalSessionIndex_ = index;
        evalActive_ = false;
        const SessionWindow& session = evalSessions.at(index);
        const QString context = translate(QStringLiteral("EVAL %1 · session %2 of %3 · %4"))
                                    .arg(run.rules().name, QString::number(run.sessionNumber() + 1),
                                         QString::number(total), evalLabels.at(index));
        loadWindow(symbol_, session.startMs, session.endMs, context);
    } else {
        run.endRun(translate(QStringLiteral("Out of recorded sessions after %1 of %2"))
                       .arg(QString::number(run.sessionNumber()), QString::number(total)),
                   depthClockMs());
        showEvalReport();
    }
    refreshEvalBanner();
}

void GameFilmWindow::finishEvalSession()
{
    if (!evalRun || !evalActive_)
        return;
    // The closing fill reaches the run through onSimFill while the day is still open.
    if (paper_)
        paper_->flattenAtLast(symbol_, tickSize_ > 0.0 ? tickSize_ : tickSizeForSymbol(symbol_));
    EvalRun& run = *evalRun;
    run.clearFlattenRequest();
    run.endSession(depthClockMs());
    evalActive_ = false;
    nextSessionButton->setText(translate(QStringLiteral("NEXT SESSION ▶ %1 of %2"))
                                   .arg(QString::number(run.sessionNumber() + 1), QString::number(run.rules().sessions)));
    nextSessionButton->setVisible(run.status() == EvalStatus::Running);
    if (run.status() != EvalStatus::Running)
        showEvalReport();
    refreshEvalBanner();
}

void GameFilmWindow::onEvalCheck()
{
    if (!evalRun || !paper_)
        return;
    EvalRun& run = *evalRun;
    if (run.flattenRequested() || run.dayStopped() || run.status() != EvalStatus::Running) {
        paper_->cancelAllFor(symbol_);
        // The symbol's own tick, not a fixed quarter: a cent-tick close must not slip 12 ticks.
        if (paper_->positionFor(symbol_.toUpper()).qty != 0)
            paper_->flatten(symbol_, tickSize_ > 0.0 ? tickSize_ : tickSizeForSymbol(symbol_));
        run.clearFlattenRequest();
    }
    if (run.status() == EvalStatus::Failed) {
        SoundEngine::instance().play(SoundEvent::order_stop_hit);
        showEvalReport();
    }
    refreshEvalBanner();
}

QString GameFilmWindow::evalReportText() const
{
    if (!evalRun)
        return {};
    const EvalRun& run = *evalRun;
    const EvalAccountRules& rules = run.rules();
    QStringList lines;
    lines << translate(rules.sessions == 1 ? QStringLiteral("EVAL REPORT · %1 · %2 · %3 session")
                                           : QStringLiteral("EVAL REPORT · %1 · %2 · %3 sessions"))
                 .arg(rules.name, symbol_, QString::number(rules.sessions));
    QString verdict = translate(QStringLiteral("IN PROGRESS"));
    if (run.status() == EvalStatus::Passed)
        verdict = translate(QStringLiteral("PASSED"));
    else if (run.status() == EvalStatus::Failed)
        verdict = translate(QStringLiteral("FAILED"));
    else if (run.status() == EvalStatus::Ended)
        verdict = translate(QStringLiteral("ENDED"));
    lines << QStringLiteral("%1 · %2").arg(verdict, run.resultText()) << QString();
    QStringList ruleParts;
    ruleParts << translate(QStringLiteral("Rules: start %1")).arg(formatEvalMoney(rules.startingBalance))
              << translate(QStringLiteral("target %1")).arg(formatEvalSignedMoney(rules.profitTarget));
    if (rules.trailingDrawdown <= 0)
        ruleParts << translate(QStringLiteral("no trailing drawdown"));
    else
        ruleParts << translate(rules.trailingIntraday ? QStringLiteral("trailing %1, intraday, stops at the start")
                                                      : QStringLiteral("trailing %1, end of day, stops at the start"))
                         .arg(formatEvalMoney(rules.trailingDrawdown));
    if (rules.dailyLossLimit <= 0)
        ruleParts << translate(QStringLiteral("no daily loss limit"));
    else
        ruleParts << translate(rules.dailyLossFailsRun ? QStringLiteral("daily loss %1 fails the run")
                                                       : QStringLiteral("daily loss %1 ends the day"))
                         .arg(formatEvalMoney(rules.dailyLossLimit));
    ruleParts << translate(QStringLiteral("max %1 contracts")).arg(rules.maxContracts)
              << translate(QStringLiteral("min %1 days")).arg(rules.minZorevavDays);
    lines << ruleParts.join(QStringLiteral(" · ")) << QString();
    lines << QStringLiteral(" #  %1%2%3%4%5")
                 .arg(translate(QStringLiteral("DATE")).leftJustified(12),
                      translate(QStringLiteral("P&L")).rightJustified(17),
                      translate(QStringLiteral("BALANCE")).rightJustified(17),
                      translate(QStringLiteral("FLOOR")).rightJustified(17),
                      translate(QStringLiteral("LOW EQUITY")).rightJustified(17));
    int number = 0;
    for (const EvalDaySummary& day : run.days()) {
        QString tail;
        if (day.hitDailyLimit)
            tail = QStringLiteral("  ") + translate(QStringLiteral("day ended at the limit"));
        else if (day.fills == 0)
            tail = QStringLiteral("  ") + translate(QStringLiteral("no trades"));
        const QString floor = run.hasTrailingDrawdown() ? formatEvalMoney(day.floor) : translate(QStringLiteral("none"));
        lines << QStringLiteral("%1  %2%3%4%5%6%7")
                     .arg(QString::number(++number).rightJustified(2), day.label.leftJustified(12),
                          formatEvalSignedMoney(day.dayPnl).rightJustified(17),
                          formatEvalMoney(day.endEquity).rightJustified(17), floor.rightJustified(17),
                          formatEvalMoney(day.lowEquity).rightJustified(17), tail);
    }
    lines << QString();
    for (const EvalLogEntry& entry : run.log())
        if (!entry.sessionHeader)
            lines << QStringLiteral("%1 %2").arg(entry.kind == 1 ? QStringLiteral("!") : QStringLiteral("·"), entry.text);
    lines << QString()
          << translate(QStringLiteral("Real recorded tape, honest queue fills. Gross: practice fills carry no commissions."))
          << translate(QStringLiteral("Rules as set on the dialog; your firm's may differ."));
    return lines.join(QLatin1Char('\n'));
}

void GameFilmWindow::showEvalReport()
{
    if (!evalRun)
        return;
    if (!evalReportFrame) {
        evalReportFrame = new QFrame(this);
        evalReportFrame->setStyleSheet(QStringLiteral("QFrame { background:#0a0a0c; border:1px solid %1; } QLabel { "
                                                      "border:none; background:transparent; }")
                                           .arg(QLatin1String(kFilmOrange)));
        auto* layout = new QVBoxLayout(evalReportFrame);
        layout->setContentsMargins(12, 10, 12, 10);
        evalReportLabel_ = new QLabel(evalReportFrame);
        // The report quotes the run's log and labels: plain text, never markup.
        evalReportLabel_->setTextFormat(Qt::PlainText);
        QFont font(QStringLiteral("Menlo"), 9);
        font.setStyleHint(QFont::TypeWriter);
        evalReportLabel_->setFont(font);
        evalReportLabel_->setStyleSheet(QStringLiteral("color:#e8eaed;"));
        evalReportLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(evalReportLabel_);
        auto* row = new QHBoxLayout;
        auto* save = makeFilmButton(QStringLiteral("SAVE REPORT"), evalReportFrame, kFilmOrange, "#14141a");
        connect(save, &QPushButton::clicked, this, &GameFilmWindow::saveEvalReport);
        auto* close = makeFilmButton(QStringLiteral("CLOSE"), evalReportFrame, kFilmGrey, "transparent");
        connect(close, &QPushButton::clicked, evalReportFrame, &QWidget::hide);
        row->addWidget(save);
        row->addStretch(1);
        row->addWidget(close);
        layout->addLayout(row);
    }
    evalReportLabel_->setText(evalReportText());
    evalReportFrame->resize(evalReportFrame->sizeHint());
    const int top = std::max(40, (height() - evalReportFrame->height()) / 2);
    evalReportFrame->move((width() - evalReportFrame->width()) / 2, top);
    evalReportFrame->show();
    evalReportFrame->raise();
}

QString GameFilmWindow::evalReportPath(const QDateTime& localTime) const
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) + QStringLiteral("/Veltrane");
    // The symbol was typed by the user: only a safe part of it names the file.
    return folder + QStringLiteral("/eval-%1-%2.png")
                        .arg(clipSymbolPart(symbol_), localTime.toString(QStringLiteral("yyyyMMdd-HHmmss")));
}

void GameFilmWindow::saveEvalReport()
{
    if (!evalReportFrame)
        return;
    const QImage picture = evalReportFrame->grab().toImage();
    const QString path = evalReportPath(QDateTime::currentDateTime());
    // Encoding and writing run on the pool; the clipboard takes the picture at once.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setImage(picture);
    runOnPool(this, [picture, path] { return QDir().mkpath(QFileInfo(path).absolutePath()) && picture.save(path, "PNG"); }, [this, path](bool saved) {
        lastEvalReportMessage_ = saved ? translate(QStringLiteral("Saved to %1 and copied")).arg(path)
                                       : translate(QStringLiteral("Could not save to %1")).arg(path);
        QToolTip::showText(evalReportFrame->mapToGlobal(QPoint(12, evalReportFrame->height() - 30)),
                           lastEvalReportMessage_, evalReportFrame);
        emit evalReportSaved(saved, path);
    });
}

void GameFilmWindow::refreshEvalBanner()
{
    if (!evalBanner || !evalRun)
        return;
    const EvalRun& run = *evalRun;
    const EvalAccountRules& rules = run.rules();
    QStringList parts;
    QString background = QStringLiteral("#14141a");
    switch (run.status()) {
    case EvalStatus::Passed:
        parts << QStringLiteral("PASSED");
        background = QStringLiteral("#0f2a4a");
        break;
    case EvalStatus::Failed:
        parts << QStringLiteral("FAILED");
        background = QStringLiteral("#4a1414");
        break;
    case EvalStatus::Ended:
        parts << QStringLiteral("ENDED");
        break;
    case EvalStatus::Running:
        break;
    }
    const int sessions = std::max(1, rules.sessions);
    int shown = run.sessionNumber();
    if (!run.inSession() && run.status() == EvalStatus::Running)
        ++shown;
    shown = std::clamp(shown, 1, sessions);
    parts << QStringLiteral("EVAL %1 · session %2 of %3 · balance %4 · equity %5 · floor %6 · target %7")
                 .arg(rules.name, QString::number(shown), QString::number(rules.sessions),
                      formatEvalMoney(run.balance()), formatEvalMoney(run.equity()),
                      run.hasTrailingDrawdown() ? formatEvalMoney(run.drawdownFloor()) : QStringLiteral("none"),
                      formatEvalMoney(rules.startingBalance + rules.profitTarget));
    if (rules.dailyLossLimit > 0)
        parts << QStringLiteral("today %1 of -%2")
                     .arg(formatEvalSignedMoney(run.dayPnl()), formatEvalMoney(rules.dailyLossLimit));
    if (run.status() != EvalStatus::Running) {
        parts << run.resultText();
    } else if (run.dayStopped()) {
        parts << QStringLiteral("DAY OVER at the daily limit");
        background = QStringLiteral("#3a2410");
    } else if (!evalRefusal_.isEmpty()) {
        parts << QStringLiteral("REFUSED: %1").arg(evalRefusal_);
    }
    const QString text = parts.join(QStringLiteral(" · "));
    const QString style = QStringLiteral("QLabel { background:%1; color:%2; font-size:10px; padding:3px 8px; }")
                              .arg(background, QStringLiteral("#e8eaed"));
    if (evalBanner->text() != text)
        evalBanner->setText(text);
    if (evalBanner->styleSheet() != style)
        evalBanner->setStyleSheet(style);
}

QString GameFilmWindow::nextSessionButtonText() const
{
    return nextSessionButton ? nextSessionButton->text() : QString();
}

QString GameFilmWindow::evalBannerText() const
{
    return evalBanner ? evalBanner->text() : QString();
}

bool GameFilmWindow::evalReportVisible() const
{
    return evalReportFrame && !evalReportFrame->isHidden();
}

// ---- Vir Ado trading ----

void GameFilmWindow::connectSim()
{
    connect(feed_, &ReplayFeed::tick, paper_, [this](const QString& symbol, double price, double size, bool isBuy, qint64) {
        paper_->onReplayTrade(symbol, price, size, isBuy);
    });
    connect(feed_, &ReplayFeed::tick, this, [this](const QString& symbol, double price, double, bool, qint64) {
        TradeStore::instance().markPrice(symbol, price, QString::fromLatin1(kFilmSimAccount), simBook_.trimmed());
    });
    connect(feed_, &ReplayFeed::tick, this, [this](const QString&, double price, double, bool, qint64 tMs) {
        if (!evalRun || !evalActive_)
            return;
        evalRun->onPrice(price, tMs);
        if (evalRun->flattenRequested())
            scheduleEvalCheck();
    });
    connect(paper_, &PaperZorevavEngine::bracketArmed, this, [this](const QString& symbol, double stop, double target) {
        TradeStore::instance().setPlannedStopTarget(symbol, stop, target, QString::fromLatin1(kFilmSimAccount), simBook_);
    });
    connect(paper_, &PaperZorevavEngine::filled, this, &GameFilmWindow::onSimFill);
    connect(&TradeStore::instance(), &TradeStore::tradeClosed, this, &GameFilmWindow::onSimTradeClosed);
    // A close told under its row id was booked under its trip's id.
    connect(&TradeStore::instance(), &TradeStore::tradeIdChanged, this, [this](qint64 oldId, qint64 newId) {
        if (const auto closing = closingTrips_.constFind(oldId); closing != closingTrips_.cend()) {
            const ClosingTrip moved = closing.value();
            closingTrips_.erase(closing);
            closingTrips_.insert(newId, moved);
        }
    });
    connect(paper_, &PaperZorevavEngine::orderBookChanged, this, [this](const QString& symbol) {
        const QList<PaperOrder> orders = paper_->ordersFor(symbol);
        ladder_->setWorkingOrders(orders);
        chart_->setWorkingOrders(orders);
    });
    connect(paper_, &PaperZorevavEngine::positionChanged, this, &GameFilmWindow::onSimPositionChanged);
    connect(ladder_, &DomV2Window::orderClickRequested, this,
            [this](const QString& symbol, bool buy, int qty, double limitPrice, int tpTicks, int slTicks, double tick,
                   int bracketMode) {
                placeSimOrder(symbol, buy, qty, limitPrice, false, tpTicks, slTicks, tick, bracketMode);
            });
    connect(ladder_, &DomV2Window::marketOrderRequested, this,
            [this](const QString& symbol, bool buy, int qty, int tpTicks, int slTicks, double tick, int bracketMode) {
                placeSimOrder(symbol, buy, qty, 0.0, true, tpTicks, slTicks, tick, bracketMode);
            });
    connect(ladder_, &DomV2Window::flattenRequested, this, [this](const QString& symbol) {
        SoundEngine::instance().play(SoundEvent::flatten);
        // The window's own tick: a fixed quarter would close a 0.01-tick symbol far away.
        paper_->flatten(symbol, tickSize_);
    });
    connect(ladder_, &DomV2Window::cancelOrderRequested, paper_,
            [this](qint64 orderId) { paper_->cancelOrder(uint64_t(orderId)); });
    connect(chart_, &ChartCanvasV3::cancelOrderRequested, paper_,
            [this](quint64 orderId) { paper_->cancelOrder(orderId); });
}

void GameFilmWindow::scheduleEvalCheck()
{
    if (evalCheckPending_)
        return;
    evalCheckPending_ = true;
    QTimer::singleShot(0, this, [this] {
        evalCheckPending_ = false;
        onEvalCheck();
    });
}

void GameFilmWindow::onSimFill(const QString& symbol, bool buy, int qty, double price, const QString& kind,
                               bool wasBracketChild)
{
    const QString side = buy ? QStringLiteral("BUY") : QStringLiteral("SELL");
    ensureDrillTag();
    ensureAttemptTag();
    // A trip belongs to the setup declared when it opened.
    if (simPosition_ == 0)
        tripSetup_ = declaredSetup;
    simPosition_ += buy ? qty : -qty;
    TradeStore& store = TradeStore::instance();
    const QString tripKey = TradeStore::tripKey(QString::fromLatin1(kFilmSimAccount), symbol, simBook_);
    const TradeStore::OpenTrip* before = store.openTrip(tripKey);
    const qint64 tripId = before ? before->trade.id : 0;
    store.recordFill(symbol, side, qty, price, 0.0, QString(), 0.0, QString::fromLatin1(kFilmSimAccount),
                     depthClockMs(), QString(), QString(), 0, simBook_);
    const TradeStore::OpenTrip* after = store.openTrip(tripKey);
    if (tripId != 0 && (!after || after->trade.id != tripId))
        closingTrips_.insert(tripId, ClosingTrip{drillTagId_, attemptTagId_, tripSetup_, tagLoad_});
    const qint64 clock = feed_->positionMs();
    simFills_.append(FillMark{clock, price, qty, buy});
    if (evalRun && evalActive_) {
        evalRun->onFill(buy, qty, price, clock);
        if (evalRun->flattenRequested() || evalRun->status() != EvalStatus::Running)
            scheduleEvalCheck();
    }
    if (wasBracketChild && kind == QLatin1String("STP"))
        SoundEngine::instance().play(SoundEvent::order_stop_hit);
    else if (wasBracketChild && kind == QLatin1String("LMT"))
        SoundEngine::instance().play(SoundEvent::order_target_hit);
    else
        SoundEngine::instance().play(SoundEvent::order_fill);
}

void GameFilmWindow::onSimTradeClosed(qint64 tradeId)
{
    // Only trips this window's own fills closed.
    const auto own = closingTrips_.constFind(tradeId);
    const std::optional<ClosingTrip> closing =
        own == closingTrips_.cend() ? std::nullopt : std::optional<ClosingTrip>(own.value());
    if (own != closingTrips_.cend())
        closingTrips_.erase(own);
    TradeStore& store = TradeStore::instance();
    JournalTrade trade;
    if (closing && closing->drillTagId > 0 && store.tradeById(tradeId, trade) &&
        trade.account.compare(QLatin1String(kFilmSimAccount), Qt::CaseInsensitive) == 0) {
        if (!trade.tagIds.contains(closing->drillTagId))
            store.toggleTradeTag(tradeId, closing->drillTagId);
        if (closing->attemptTagId > 0 && !trade.tagIds.contains(closing->attemptTagId))
            store.toggleTradeTag(tradeId, closing->attemptTagId);
        const bool linked = trade.playbookSnapshotId != -1 && trade.playbookNodeId != 0;
        const DrillSetup& setup = closing->setup;
        if (setup.snapshotId >= 0 && setup.nodeId > 0 && !linked)
            store.setPlaybookLink(tradeId, setup.snapshotId, setup.nodeId, setup.label, setup.colorIndex);
    }
    if (scorecardVisible())
        refreshScorecard();
}

void GameFilmWindow::onSimPositionChanged(const QString& symbol)
{
    const PaperPosition position = paper_->positionFor(symbol.toUpper());
    ladder_->setPaperPosition(position);
    ladder_->update();
    chart_->setPaperPosition(position);
    if (!positionLabel)
        return;
    const double tick = tickSizeForSymbol(symbol);
    const int d = decimalsForTick(tick);
    if (position.qty != 0) {
        const QString average = priceFormatForSymbol(symbol) == 1 ? formatPrice32nds(position.avg, tick)
                                                                  : QString::number(position.avg, 'f', d);
        const double open = position.last > 0.0 ? (position.last - position.avg) * position.qty : 0.0;
        positionLabel->setText(translate(QStringLiteral("%1%2 @ %3 · u %4pt"))
                                   .arg(position.qty > 0 ? QStringLiteral("+") : QString(),
                                        QString::number(position.qty), average, QString::number(open, 'f', d)));
        positionLabel->setStyleSheet(QString::fromLatin1(kFilmStateStyle)
                                         .arg(QLatin1String(position.qty > 0 ? kFilmBlue : kFilmRed)));
        return;
    }
    positionLabel->setText(translate(QStringLiteral("FLAT · r %1pt")).arg(QString::number(position.realized, 'f', d)));
    positionLabel->setStyleSheet(QStringLiteral("color:%1; font-size:9px;").arg(QLatin1String(kFilmGrey)));
}

// ---- clips ----

void stampClipWatermark(QImage& frame)
{
    if (frame.isNull())
        return;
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
    painter.drawText(QRect(left + pad, top, a, boxHeight), Qt::AlignLeft | Qt::AlignVCenter, name);
    painter.setFont(regular);
    painter.setPen(QColor(208, 208, 208));
    painter.drawText(QRect(left + pad + a + size, top, b, boxHeight), Qt::AlignLeft | Qt::AlignVCenter, address);
}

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

QString freeClipPath(const QString& path)
{
    if (!QFileInfo::exists(path))
        return path;
    const QFileInfo info(path);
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

QString GameFilmWindow::defaultClipPath() const
{
    const QDateTime clock = toDisplayTime(QDateTime::fromMSecsSinceEpoch(clockMs(), QTimeZone::utc()));
    return clipFolder() + QStringLiteral("/film-%1-%2.mp4")
                              .arg(clipSymbolPart(symbol_), clock.toString(QStringLiteral("yyyyMMdd-HHmmss")));
}

std::function<QList<VoiceNoteMark>()> GameFilmWindow::voiceNotesLookup(qint64 fromMs, qint64 toMs) const
{
    const QString folder = SessionRecorder::instance().dir();
    if (symbol_.isEmpty() || fromMs >= toMs || folder.isEmpty())
        return [] { return QList<VoiceNoteMark>(); };
    const QDate reference = QDateTime::fromMSecsSinceEpoch(fromMs).date();
    const QString canonical = normalizeImportSymbol(symbol_, 0, reference).symbol;
    return [folder, canonical, fromMs, toMs] { return voiceNotesOf(folder, canonical, fromMs, toMs); };
}

QList<VoiceNoteMark> GameFilmWindow::voiceNotesInSpan(qint64 fromMs, qint64 toMs) const
{
    return voiceNotesLookup(fromMs, toMs)();
}

namespace {

// On the dialog's check box: the serial of the latest count asked for, and whether it is
// still on its way.
constexpr char kVoiceNotesAskedProperty[] = "voiceNotesAsked";
constexpr char kVoiceNotesCountingProperty[] = "voiceNotesCounting";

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

void GameFilmWindow::updateVoiceNoteChoice(QComboBox* length, QComboBox* speed, QCheckBox* notes, qint64 clock)
{
    const qint64 spanMs = qint64(std::llround(length->currentData().toInt() * speed->currentData().toDouble() * 1000.0));
    // Counted on a worker: the box waits, disabled, and only the latest span's count shows.
    const int asked = notes->property(kVoiceNotesAskedProperty).toInt() + 1;
    notes->setProperty(kVoiceNotesAskedProperty, asked);
    notes->setProperty(kVoiceNotesCountingProperty, true);
    notes->setEnabled(false);
    if (notes->text().isEmpty())
        notes->setText(translate(QStringLiteral("My voice notes")));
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

void GameFilmWindow::onClipRequested()
{
    if (filming || !feed_)
        return;
    const bool wasPlaying = feed_->state() == ReplayFeed::State::Playing;
    feed_->pause();
    const qint64 clock = clockMs();
    const QString folder = clipFolder();
    // The encoder's libraries load on a worker while the trader chooses.
    preloadClipEncoder();

    // Dialogs are owned by the window and held by guards: the window can close while one is
    // open, and takes them with it.
    QPointer<GameFilmWindow> self(this);
    QPointer<QDialog> dialog = new QDialog(this);
    dialog->setWindowTitle(translate(QStringLiteral("Film a Clip")));
    auto* layout = new QVBoxLayout(dialog);
    auto* form = new QFormLayout;
    auto* length = new QComboBox(dialog);
    for (const int seconds : {15, 30, 60, 120})
        length->addItem(seconds < 60 ? translate(QStringLiteral("%1 seconds")).arg(seconds)
                                     : translate(QStringLiteral("%1 min")).arg(seconds / 60),
                        seconds);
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
    update();
    connect(length, &QComboBox::currentIndexChanged, dialog, update);
    connect(speed, &QComboBox::currentIndexChanged, dialog, update);

    const int answer = dialog->exec();
    if (!self || !dialog)
        return;
    FilmClipOptions options;
    options.seconds = length->currentData().toInt();
    options.speed = speed->currentData().toDouble();
    options.voiceNotes = voiceNotesChosen(notes);
    options.fps = 30;
    delete dialog.data();
    if (answer != QDialog::Accepted) {
        if (wasPlaying && feed_)
            feed_->play();
        return;
    }

    QDir().mkpath(folder);
    options.path = defaultClipPath();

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
            if (bar) {
                bar->setMaximum(total);
                bar->setValue(done);
            }
            return true;
        },
        [self, progress](const QString& path, const QString& error) {
            delete progress.data();
            showFilmedClip(self, path, error);
        });
    if (clip && progress)
        connect(progress, &QProgressDialog::canceled, clip, &ClipFilming::stop);
}

void GameFilmWindow::showFilmedClip(QPointer<GameFilmWindow> self, const QString& path, const QString& error)
{
    // Without the window the outcome is still told, without a parent.
    QWidget* parent = self.data();
    if (path.isEmpty()) {
        prompt::info(parent, translate(QStringLiteral("Film a Clip")), error);
        return;
    }
    QPointer<QMessageBox> box = new QMessageBox(parent);
    box->setWindowTitle(translate(QStringLiteral("Film a Clip")));
    box->setText(translate(QStringLiteral("Saved %1")).arg(QDir::toNativeSeparators(path)));
    QPushButton* show = box->addButton(translate(QStringLiteral("Show in folder")), QMessageBox::ActionRole);
    box->addButton(QMessageBox::Close);
    box->exec();
    if (!box)
        return;
    const bool reveal = box->clickedButton() == show;
    delete box.data();
    if (reveal)
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

QString GameFilmWindow::filmClip(const FilmClipOptions& options, QString* error,
                                 const std::function<bool(int, int)>& progress)
{
    // The modes and tests wait for the clip here; the window's own road is the CLIP dialog.
    bool told = false;
    QString path;
    QString reason;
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

ClipFilming* GameFilmWindow::startFilmClip(const FilmClipOptions& options, std::function<bool(int, int)> progress,
                                           std::function<void(const QString&, const QString&)> done)
{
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
    const double speed = std::isfinite(options.speed) ? std::clamp(options.speed, 0.25, 16.0) : 2.0;
    const qint64 t0 = clockMs();
    const qint64 endMs = feed_->isSessionLoad() ? feed_->sessionToMs() : feed_->toMs();
    const qint64 seconds = std::max(0, options.seconds);
    const qint64 durationMs = std::min(qint64(double(endMs - t0) / speed), seconds * 1000);
    if (durationMs < 1000)
        return refuse(translate(QStringLiteral("Less than a second of tape is left after the clock. Scrub back, then CLIP.")));
    const int frames = int(qint64(fps) * durationMs / 1000);
    const bool wasPlaying = feed_->state() == ReplayFeed::State::Playing;
    feed_->pause();

    const QSize size = grab().size();
    const double factor = std::min(1.0, double(kClipMaxWidth) / double(std::max(size.width(), 1)));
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
    if (options.voiceNotes)
        lookup = voiceNotesLookup(t0, t0 + qint64(double(durationMs) * speed));
    ClipFilming::Open open = [lookup, encoderOptions, t0, speed, durationMs]() mutable {
        std::vector<int16_t> track;
        int mixed = 0;
        if (lookup) {
            if (const QList<VoiceNoteMark> notes = lookup(); !notes.isEmpty())
                track = mixClipAudio(notes, t0, speed, durationMs, kClipSampleRate, &mixed);
        }
        encoderOptions.withAudio = mixed > 0;
        OpenedClipEncoder opened;
        std::unique_ptr<ClipEncoder> encoder = createClipEncoder(encoderOptions, &opened.error);
        if (encoder && mixed > 0)
            encoder->audioPcm = std::move(track);
        opened.encoder = std::move(encoder);
        return opened;
    };

    SoundEngine& sound = SoundEngine::instance();
    const bool wasMuted = sound.isMuted();
    sound.setTransientMute(true);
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
            SoundEngine::instance().setTransientMute(wasMuted);
            if (self) {
                self->filming = false;
                if (!path.isEmpty() && wasPlaying && self->feed_)
                    self->feed_->play();
            }
            done(path, reason);
        });
    clip->start();
    return clip;
}

} // namespace veltrane
