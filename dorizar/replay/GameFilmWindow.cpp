/*
 * Builds and drives a window that replays recorded ticks for one symbol and time span on a chart
 * beside a ladder. With mode_ 0 it is for watching; with mode_ 1 it is a drill with a paper
 * engine, order buttons, a scorecard and a sim book of its own. The transport row passes play,
 * speed and seek requests to feed_, and the feed's signals come back through connectFeed to update
 * labels, buttons and badges. Drill widgets exist only in mode_ 1, so shared code tests their
 * pointers first. When blind_ is set, the header and clock leave out whatever would reveal the
 * session.
 */
#include "replay/GameFilmWindow.h"

#include "audio/SoundEngine.h"
#include "charts/ChartCanvasV3.h"
#include "dom/DomV2Window.h"
#include "journal/TradeStore.h"
#include "marketdata/Symbols.h"
#include "marketdata/WorkspaceBuildService.h"
#include "paper/PaperZorevavEngine.h"
#include "replay/GameFilmWindowParts.h"
#include "services/CappedNetworkAccessManager.h"
#include "settings/DisplayZone.h"
#include "ui/Translate.h"
#include "voice/SquawkEngine.h"

#include <QButtonGroup>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QTimeZone>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>

namespace veltrane {

namespace {

// Fallback top offset for the scorecard, used when the SIM banner is not visible to hang it under.
constexpr int kFilmScorecardTop = 36;
constexpr int kFilmScorecardRightMargin = 14;
// Position matters: entry i belongs to speed button i, and refreshSpeedButtons maps a speed back
// to the same index.
constexpr double kFilmSpeeds[] = {1, 2, 4, 8, 16};
// Vir Ado windows journal into books of their own: GF1, GF2, ...
std::atomic<int> filmSimBookCounter{0};
// Returns the translated word and also sets *colour on every path, so colour must not be null. The
// pointer it stores refers to a constant and needs no freeing.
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
    // Idle leaves the switch for the shared grey ending below, which also catches any value
    // without a case of its own.
    case ReplayFeed::State::Idle:
        break;
    }
    *colour = kFilmGrey;
    return translate(QStringLiteral("IDLE"));
}

} // namespace

// The parent owns the button, so callers keep only a plain pointer. The colours are pasted into
// the style sheet as text, which is why "transparent" works as well as a hex value. The checked
// style shows only on buttons the caller makes checkable.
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

// Whole seconds are cut, not rounded, and anything under one second, negative values included,
// shows as 0:00. Minutes don't roll over into hours: 65,999 ms gives "1:05" and 3,725,000 ms gives
// "62:05".
QString formatClock(qint64 ms)
{
    qint64 seconds = ms / 1000;
    if (seconds < 1)
        seconds = 0;
    return QStringLiteral("%1:%2").arg(QString::number(seconds / 60),
                                       QString::number(seconds % 60).rightJustified(2, QLatin1Char('0')));
}

// Takes the raw kind number stored in a playbook node. A number without a case gives an empty
// string, so a picker row built from it just lacks that word.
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

// name and note are both input and output: they prefill the fields and are overwritten only after
// an accepted dialog. Cancel returns false and leaves them untouched. The dialog lives on the
// stack and exec blocks until it closes, so the lambda's reference to it stays valid.
bool promptDrillName(QWidget* parent, const QString& title, QString& name, QString& note)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&dialog);
    auto* form = new QFormLayout;
    auto* nameEdit = new QLineEdit(name, &dialog);
    // The limit also applies to the prefilled text, so a name longer than 80 characters is cut as
    // soon as this runs.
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
    // The Save button doesn't close the dialog by itself; this handler does, and only for a name
    // with something other than spaces. With a blank name the click has no effect and the dialog
    // stays open.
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

// The order of the steps matters. feed_ must exist before buildUi, whose speed and skip handlers
// use it, and the two lane flags must be read first because the buttons take their checked state
// from them. connectFeed follows buildUi because the feed handlers use widgets such as playButton
// and stateLabel without testing them.
GameFilmWindow::GameFilmWindow(EngineHandle* engine, bool drill, QWidget* parent)
    : QWidget(parent), mode_(drill ? 1 : 0), engine_(engine)
{
    feed_ = new ReplayFeed(this);
    net_ = new CappedNetworkAccessManager(this);
    // The service is shared, so a build finished for one window is signalled to every connected
    // one; the token travels with the result for that reason. Naming this as context ends the
    // connection when the window is destroyed.
    connect(&WorkspaceBuildService::instance(), &WorkspaceBuildService::built, this,
            [this](qulonglong token, std::shared_ptr<void> result) { onReplyParsed(token, result); });
    if (mode_ == 1) {
        paper_ = new PaperZorevavEngine(this);
        paper_->queueAwareLimits = true;
        // The counter is atomic, shared by the whole process and raised before use, so the first
        // drill window gets GF1 and no later one in the same run gets a number already handed out.
        simBook_ = QStringLiteral("GF%1").arg(++filmSimBookCounter);
    }
    myTapeOn_ = settingValue(QLatin1String(kFilmMyTapeKey), false).toBool();
    myMovesOn_ = settingValue(QLatin1String(kFilmMyMovesKey), false).toBool();
    buildUi();
    connectFeed();
    if (mode_ == 1)
        connectSim();
}

// Child objects are deleted only after this body has run, so paper_ can still fill here. A
// watching window, or a drill that never got a symbol, has nothing to settle.
GameFilmWindow::~GameFilmWindow()
{
    if (mode_ != 1 || symbol_.isEmpty())
        return;
    // A close resting on a stale last print would die with the engine and leave the trip
    // open: fill it at the last price instead, with the symbol's own tick.
    if (paper_ && paper_->positionFor(symbol_.toUpper()).qty != 0)
        paper_->flattenAtLast(symbol_.toUpper(), tickSize());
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
    // The header can include contextLine_, and a label left on automatic format would render text
    // that looks like markup. Plain text shows it literally.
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

    // The banner is created in both modes and merely hidden when watching. In a drill,
    // placeScorecard also uses its bottom edge as an anchor.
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
    chart_->setChromeLocked(true);
    chart_->steer().history.setOwnerFed(true);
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
    // The overlay shares the right column with the ladder, and both have stretch 1. A hidden
    // widget takes no room in a layout, so hiding the ladder and showing this fills the same area,
    // as onFeedError does.
    noTapeOverlay = new QLabel(QString::fromUtf8(kFilmNoTapeOverlay), right);
    noTapeOverlay->setTextFormat(Qt::PlainText);
    noTapeOverlay->setAlignment(Qt::AlignCenter);
    noTapeOverlay->setStyleSheet(QStringLiteral("QLabel { background:#0a0a0c; color:%1; font-size:10px; font-weight:600; }")
                                     .arg(QLatin1String(kFilmRed)));
    noTapeOverlay->hide();
    rightLayout->addWidget(bookModeLabel);
    rightLayout->addWidget(ladder_, 1);
    rightLayout->addWidget(noTapeOverlay, 1);
    // Only a drill creates paper_, so the ladder has this switched off when the window is just for
    // watching.
    if (mode_ == 0)
        ladder_->setZorevavEnabled(false);
    ladder_->stopLiveBackfill();
    splitter->addWidget(chart_);
    splitter->addWidget(right);
    // Stretch factors of 3 and 2 share out extra width: of 500 added pixels the chart takes about
    // 300 and the ladder side about 200.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    layout->addWidget(splitter, 1);

    auto* transport = new QWidget(this);
    transport->setStyleSheet(QStringLiteral("background:#0a0a0c; border-top:1px solid %1;")
                                 .arg(QLatin1String(mode_ == 1 ? kFilmOrange : "#26262e")));
    buildTransport(transport);
    layout->addWidget(transport);
    // The scorecard is not added to the layout. It is a free child that floats above the other
    // widgets, so it has to be positioned by hand.
    if (mode_ == 1)
        buildScorecardFrame();

    // The key works while focus is on this window or one of its children, so two film windows
    // don't answer the same press. It goes through the button's enabled state, so C does nothing
    // whenever CLIP can't be clicked.
    auto* clipKey = new QShortcut(QKeySequence(Qt::Key_C), this);
    clipKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(clipKey, &QShortcut::activated, this, [this] {
        if (clipButton && clipButton->isEnabled())
            onClipRequested();
    });
}

// Fills the row from left to right, so the order of addWidget calls is the order on screen. The
// controls common to both modes come first and the drill controls follow.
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
    // The text and speed tables have five entries each, so speedButtons must not hold more than
    // that. The first button starts checked, matching 1x.
    for (size_t i = 0; i < speedButtons.size(); ++i) {
        QPushButton* button = makeFilmButton(QString::fromLatin1(speedTexts[i]), bar, kFilmGrey, "transparent");
        button->setCheckable(true);
        button->setChecked(i == 0);
        speeds->addButton(button);
        // Copied into a local so that each lambda keeps its own value after the loop has moved on.
        const double speed = kFilmSpeeds[i];
        // Uses clicked, not toggled, so setting the checked button from code in
        // refreshSpeedButtons doesn't send a speed back to the feed. In bar mode a timer paces the
        // replay, so it has to be restarted to pick up the new speed.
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
    // The saved choice is only displayed here. The handler is connected further down, and signals
    // are blocked as well, so building the window doesn't run setMyTape.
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
    // An empty range and a disabled slider hold until there is a tape to move through. Values are
    // milliseconds from the start of the window, not absolute times.
    scrubSlider->setRange(0, 0);
    scrubSlider->setEnabled(false);
    scrubSlider->setToolTip(QStringLiteral(
        "Scrub the replay clock. Skipping forward does not re-play the skipped ticks; seeking BACKWARD resets the "
        "ladder's session stats (volume, delta, POC, VWAP) so a re-watch never double-counts."));
    // scrubbing_ is true from press to release, marking that the user holds the handle. The seek
    // happens once, on release, and not for every position passed on the way: a release at 90,000
    // seeks to fromMs_ plus 90 seconds.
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
    // A watching window stops here, so everything created below stays unset in that mode. That is
    // why onFeedError tests runAgainButton and refreshSetupButton tests setupButton before using
    // them.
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
    // The session index is worked out at the moment of the click, not when the button is built, so
    // it reflects the progress of the evaluation by then.
    connect(nextSessionButton, &QPushButton::clicked, this, [this] { startEvalSession(nextEvalSessionIndex()); });
    row->addWidget(nextSessionButton);
    attemptLabel = new QLabel(translate(QStringLiteral("ATTEMPT %1")).arg(1), bar);
    attemptLabel->setStyleSheet(badgeStyle(kFilmOrange));
    attemptLabel->setToolTip(QStringLiteral("Drill attempt counter — RUN IT AGAIN bumps it; a new session resets it to 1."));
    row->addWidget(attemptLabel);
    scorecardButton = makeFilmButton(QStringLiteral("SCORECARD"), bar, kFilmGrey, "transparent");
    scorecardButton->setCheckable(true);
    // Clicking and showScorecard both end in this toggled signal, which keeps the button and the
    // panel in agreement.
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
    // Left of the order buttons: its text changes length with every fill, and the slider
    // takes up the change, so BUY MKT, SELL MKT and FLATTEN stay where the trader clicks.
    positionLabel = new QLabel(translate(QStringLiteral("FLAT")), bar);
    positionLabel->setStyleSheet(QStringLiteral("color:%1; font-size:9px;").arg(QLatin1String(kFilmGrey)));
    row->addWidget(positionLabel);
    qtySpin = new QSpinBox(bar);
    // The spin box holds a simulated order size from 1 to 10; typed values outside that range are
    // not accepted, so zero or negative quantities can't come from it.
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
}

// Creates the panel's fixed frame: a title, an empty grid, an empty compliance box and a legend.
// The grid and compliance layouts are kept as members so that rows can be added later. The panel
// starts hidden, in step with the unchecked SCORECARD button.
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
    scorecardLegend_ = new QLabel(translateUtf8(kFilmScorecardLegend), scorecardFrame);
    scorecardLegend_->setStyleSheet(QStringLiteral("color:%1; font-size:8px;").arg(QLatin1String(kFilmGrey)));
    layout->addWidget(scorecardLegend_);
    scorecardFrame->hide();
}

// feed_ is a child of this window, so these connections need no explicit teardown. Call this once
// only: a second call would connect each signal again and run every handler twice per tick.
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

// The scorecard is anchored to the right edge and no layout moves it, so a new width means placing
// it again. While it is hidden that work is skipped.
void GameFilmWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (scorecardFrame && scorecardFrame->isVisible())
        placeScorecard();
}

// If the button disagrees with the requested state, only the button is changed and its toggled
// signal re-enters this method, where the two now match and the panel is shown or hidden. Code and
// clicks thus take the same path, and the refresh runs once.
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

// adjustSize comes first because the left edge depends on the panel's final width, and raise comes
// last because the panel overlaps its siblings.
void GameFilmWindow::placeScorecard()
{
    if (!scorecardFrame)
        return;
    scorecardFrame->adjustSize();
    const int top = simBanner && simBanner->isVisible() ? simBanner->geometry().bottom() + 8 : kFilmScorecardTop;
    // With a window 800 wide and a panel 300 wide, left is 800 - 300 - 14 = 486. In a window only
    // 250 wide the sum is -64 and the clamp gives 0, so the panel's left edge stays in view.
    const int left = std::max(0, width() - scorecardFrame->width() - kFilmScorecardRightMargin);
    scorecardFrame->move(left, top);
    scorecardFrame->raise();
}

// Also false while the window itself is hidden, since isVisible takes the parents into account.
bool GameFilmWindow::scorecardVisible() const
{
    return scorecardFrame && scorecardFrame->isVisible();
}

int GameFilmWindow::revealedMarkCount() const
{
    return chart_ ? chart_->parts().overlays.film.revealedCount() : 0;
}

// One button serves two kinds of replay. In bar mode it starts or stops the bar timer and feed_ is
// not consulted; otherwise the feed's state decides.
void GameFilmWindow::onPlayClicked()
{
    // A timer that was never created counts as stopped, so the first press starts the bars.
    if (barMode_) {
        setBarsPlaying(!(barTimer_ && barTimer_->isActive()));
        return;
    }
    switch (feed_->state()) {
    case ReplayFeed::State::Playing:
        feed_->pause();
        break;
    // A finished feed is at the end of its window, so it must go back to the start before play has
    // anything to show.
    case ReplayFeed::State::Finished:
        seekTo(feed_->fromMs());
        feed_->play();
        break;
    default:
        feed_->play();
        break;
    }
}

void GameFilmWindow::refreshHeader()
{
    ++headerRefreshes;
    // The blind case returns before any date is formatted and leaves contextLine_ out too.
    // Anything added to the header that hints at the session belongs below this branch.
    if (blind_) {
        headerLabel->setText(
            translate(QStringLiteral("%1  ·  ●  BLIND DRILL — date hidden, no peeking · grade on the scorecard")).arg(symbol_));
        return;
    }
    // The bounds are kept as UTC milliseconds and converted only for display. The end shows a time
    // without a date, and displayZoneLabel takes seconds, hence the division by 1000 in its
    // argument.
    const QDateTime start = toDisplayTime(QDateTime::fromMSecsSinceEpoch(fromMs_, QTimeZone::utc()));
    const QDateTime end = toDisplayTime(QDateTime::fromMSecsSinceEpoch(toMs_, QTimeZone::utc()));
    // The window names its zone, as the desk's other clocks do.
    QString text = QStringLiteral("%1 · %2 → %3 %4")
                       .arg(symbol_, start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                            end.toString(QStringLiteral("HH:mm:ss")), displayZoneLabel(fromMs_ / 1000));
    if (!contextLine_.isEmpty())
        text += QStringLiteral("  ·  ") + contextLine_;
    headerLabel->setText(text);
}

double GameFilmWindow::tickSize() const
{
    return tickSizeForSymbol(symbol_);
}

QString GameFilmWindow::headerText() const
{
    return headerLabel->text();
}

// The two badges are set together on each call, so one left over from an earlier load can't
// linger.
void GameFilmWindow::setTapeBadges(bool partial, bool noTape)
{
    partialBadge->setVisible(partial);
    noTapeBadge->setVisible(noTape);
}

void GameFilmWindow::refreshClockLabel(qint64 t)
{
    // Bar mode counts revealed bars and ignores t. A blind drill shows the count without the
    // total, since the length would hint at how much is left.
    if (barMode_) {
        const int n = revealedBarCount();
        clockLabel->setText(blind_ ? translate(QStringLiteral("BAR %1 / --")).arg(n)
                                   : translate(QStringLiteral("BAR %1 / %2")).arg(QString::number(n),
                                                                                  QString::number(barMarks_.size())));
        return;
    }
    // t is an absolute time, so the window's start is subtracted first. For a 30-minute window at
    // 65 seconds in, the label reads "+1:05 / 30:00", or "+1:05 / --:--" when blind.
    const qint64 elapsed = t - feed_->fromMs();
    if (blind_)
        clockLabel->setText(QStringLiteral("+%1 / --:--").arg(formatClock(elapsed)));
    else
        clockLabel->setText(
            QStringLiteral("+%1 / %2").arg(formatClock(elapsed), formatClock(feed_->toMs() - feed_->fromMs())));
}

// Brings the buttons into line with the speed the feed reports, which may have been set by
// something other than a click.
void GameFilmWindow::refreshSpeedButtons()
{
    const double speed = feed_->speed();
    // The cut-offs lie between neighbouring speeds, so no exact comparison of doubles is needed: 4
    // falls between 3 and 6 and picks index 2, and anything from 12 up picks the 16x button.
    const int index = speed < 1.5 ? 0 : speed < 3 ? 1 : speed < 6 ? 2 : speed < 12 ? 3 : 4;
    if (speedButtons[size_t(index)])
        speedButtons[size_t(index)]->setChecked(true);
}

// Runs on every state change of the feed. The button text, speed buttons and state line are
// refreshed in both modes, while the finishing steps are for drills only.
void GameFilmWindow::onFeedState(ReplayFeed::State state)
{
    playButton->setText(state == ReplayFeed::State::Playing ? translate(QStringLiteral("PAUSE"))
                                                            : translate(QStringLiteral("▶ PLAY")));
    refreshSpeedButtons();
    if (state == ReplayFeed::State::Finished && mode_ == 1) {
        SoundEngine::instance().play(SoundEvent::drill_complete);
        SquawkEngine::instance().announceSessionMark(QStringLiteral("Drill complete. Scorecard ready."));
        // Only a session that is actually under way is closed, so replaying a tape to its end
        // outside an active evaluation doesn't finish one.
        if (evalRun && evalActive_)
            finishEvalSession();
        // After a retrade the scorecard opens by itself; in other drills the trader opens it with
        // the button.
        if (retradeActive_)
            showScorecard(true);
    }
    const char* colour = kFilmGrey;
    stateLabel->setText(filmStateWord(state, &colour));
    stateLabel->setStyleSheet(QString::fromLatin1(kFilmStateStyle).arg(QLatin1String(colour)));
}

// Locks the controls that need a tape and then reports the failure in up to three places: the
// state line, the retry button and the overlay. The upper-case message is for the state line; the
// overlay keeps the original wording.
void GameFilmWindow::onFeedError(const QString& message)
{
    stateLabel->setText(message.toUpper());
    stateLabel->setStyleSheet(QString::fromLatin1(kFilmStateStyle).arg(QLatin1String(kFilmRed)));
    playButton->setEnabled(false);
    if (runAgainButton)
        runAgainButton->setEnabled(false);
    scrubSlider->setEnabled(false);
    // Applies when an evaluation is still running but the session that failed to load had not
    // become active. evalRetrySame_ notes that the same session is due again, and the button
    // normally used for the next session is relabelled to offer it.
    if (evalRun && !evalActive_ && evalRun->status() == EvalStatus::Running && nextSessionButton) {
        evalRetrySame_ = true;
        // The index is checked against the list first, so a run with no session chosen yet gets an
        // empty label and not an out-of-range read.
        const QString label =
            evalSessionIndex_ >= 0 && evalSessionIndex_ < evalLabels.size() ? evalLabels.at(evalSessionIndex_) : QString();
        nextSessionButton->setText(translate(QStringLiteral("RETRY SESSION ▶ %1")).arg(label));
        nextSessionButton->show();
    }
    // A centre above zero means a synthetic book is in use, so the ladder stays on screen and the
    // overlay is left out. The state line has already shown the error by this point.
    if (syntheticBookCenter_ > 0.0)
        return;
    noTapeOverlay->setText(translate(QStringLiteral("TAPE LOAD FAILED\n%1")).arg(message));
    // The ladder and its mode label are hidden before the overlay appears, so the message takes
    // over the whole right column.
    ladder_->hide();
    bookModeLabel->hide();
    noTapeOverlay->show();
}

} // namespace veltrane
