/*
 * Shows the options chain of one symbol and lets the user pin an expiry for it. An answer passes
 * through handleChainAnswer(), which either keeps it for this panel, when an expiry is pinned, or
 * hands it to the shared SnapshotStore, whose signal leads back to rebuildWorkspace(). The rows
 * are computed by the build service and come back through onBuilt() to applyBuild(), which fills
 * the model. switchPending_ and switchError_ track a change of expiry, at most one of them being
 * set, and updateHeader() picks the overlay from them. Whatever changes the symbol or expiry must
 * drop the running build first, or its rows could appear under the new heading.
 */
#include "panels/gamma/OptionsChainWindow.h"

#include "engine/EngineError.h"
#include "marketdata/DepthBook.h"
#include "marketdata/PanelDataFetcher.h"
#include "marketdata/SnapshotStore.h"
#include "marketdata/WorkspaceBuildService.h"
#include "panels/framework/FeedStatus.h"
#include "panels/gamma/OptionsChainSnapshot.h"
#include "services/BackendAddress.h"
#include "services/Logger.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedLayout>
#include <QTableView>
#include <QVBoxLayout>

namespace veltrane {

namespace {

constexpr char kSwitchFailedTitle[] = "Chain not loaded";
// The placeholders are the symbol, the expiry asked for and the reason, in that order; a
// translation must keep all three numbers.
constexpr char kSwitchFailedBody[] = "Could not load %1 for the %2 expiration: %3.";
constexpr int kOverlayTextWidth = 360;
constexpr char kOtherExpiryAnswered[] = "the server answered with the %1 expiration";

QString chainWindowColour(const QColor& colour)
{
    // QColor::name() gives "#rrggbb" without the alpha, so a translucent colour would come out
    // opaque.
    return colour.name();
}

QLabel* chainWindowCaption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(translate(text), parent);
    label->setStyleSheet(QStringLiteral("color:%1; font-size:10px;").arg(chainWindowColour(uiPalette().textMuted)));
    return label;
}

QLabel* chainWindowValue(const QColor& colour, const char* name, QWidget* parent)
{
    auto* label = new QLabel(QStringLiteral("--"), parent);
    label->setObjectName(QLatin1String(name));
    label->setStyleSheet(
        QStringLiteral("color:%1; font-size:10px; font-weight:600;").arg(chainWindowColour(colour)));
    return label;
}

} // namespace

OptionsChainWindow::OptionsChainWindow(EngineHandle* engine, QWidget* parent)
    : PolledPanel(engine,
                  Poll{.refreshIntervalMs = kRefreshIntervalMs,
                       .wording = FailureWording::ErrorOnly,
                       .hidden = Hidden::Waits,
                       .timeoutMs = kOptionsChainTimeoutMs},
                  parent),
      model_(this)
{
    buildUi();
    connect(&SnapshotStore::instance(), &SnapshotStore::optionsChainIngested, this,
            &OptionsChainWindow::onChainIngested);
    // The null picks the shared service. This has to come before any rebuild, since
    // rebuildWorkspace() submits to buildService_.
    setBuildService(nullptr);
    // The widget is not visible during construction, so this only marks the rebuild as deferred
    // and fills in the header; showEvent() does the build.
    rebuildWorkspace();
    refresh();
}

OptionsChainWindow::~OptionsChainWindow() = default;

void OptionsChainWindow::setBuildService(WorkspaceBuildService* service)
{
    // The first call finds a default-constructed connection here, for which disconnect() does
    // nothing. Later calls need it, or results of the old service would still reach onBuilt().
    disconnect(builtConnection_);
    buildService_ = service != nullptr ? service : &WorkspaceBuildService::instance();
    // Builds of the previous service are no longer this panel's.
    computeSlot_.forget();
    builtConnection_ = connect(buildService_, &WorkspaceBuildService::built, this,
            [this](qulonglong token, std::shared_ptr<void> result) { onBuilt(token, result); });
}

void OptionsChainWindow::buildUi()
{
    const UiPalette& palette = uiPalette();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);

    title_ = new QLabel(translate(QStringLiteral("Options Chain")), this);
    title_->setObjectName(QStringLiteral("optionsChainTitle"));
    title_->setStyleSheet(QStringLiteral("QLabel { color:%1; font-weight:600; font-size:11px; }")
                              .arg(chainWindowColour(palette.textSecondary)));
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("optionsChainStatus"));
    // The status can contain the text of an error, which a label left on automatic detection might
    // render as markup.
    status_->setTextFormat(Qt::PlainText);
    status_->setStyleSheet(QStringLiteral("QLabel { color:%1; font-size:10px; }")
                               .arg(chainWindowColour(palette.textMuted)));
    auto* titleRow = new QHBoxLayout();
    titleRow->addWidget(title_);
    titleRow->addStretch();
    titleRow->addWidget(status_);
    layout->addLayout(titleRow);

    auto* header = new QHBoxLayout();
    header->setSpacing(14);
    spotValue_ = chainWindowValue(palette.textPrimary, "optionsChainSpot", this);
    atmIvValue_ = chainWindowValue(palette.textPrimary, "optionsChainAtmIv", this);
    expiryValue_ = chainWindowValue(palette.accent, "optionsChainExpiry", this);
    expiryValue_->setCursor(Qt::PointingHandCursor);
    expiryValue_->setToolTip(translate(QStringLiteral("Click to change expiration")));
    // A QLabel has no click signal; eventFilter() opens the expiry menu for it.
    expiryValue_->installEventFilter(this);
    const std::pair<const char*, QLabel*> pairs[] = {
        {"Spot", spotValue_}, {"ATM IV", atmIvValue_}, {"Expiry", expiryValue_}};
    for (const auto& [caption, value] : pairs) {
        auto* pair = new QHBoxLayout();
        pair->setSpacing(4);
        pair->addWidget(chainWindowCaption(QString::fromLatin1(caption), this));
        pair->addWidget(value);
        header->addLayout(pair);
    }
    header->addStretch();
    layout->addLayout(header);

    auto* container = new QWidget(this);
    auto* stack = new QStackedLayout(container);
    // With StackAll both the table and the overlay stay in place and overlap, so the overlay can
    // cover the table without a change of page.
    stack->setStackingMode(QStackedLayout::StackAll);
    layout->addWidget(container, 1);

    table_ = new QTableView(container);
    table_->setObjectName(QStringLiteral("optionsChainTable"));
    table_->setModel(&model_);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(18);
    table_->setShowGrid(false);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Column widths are measured on a limited number of rows, which keeps resizing cheap on a long
    // chain.
    table_->horizontalHeader()->setResizeContentsPrecision(20);
    table_->horizontalHeader()->setMinimumSectionSize(34);
    QFont font = table_->font();
    font.setStyleHint(QFont::Monospace, QFont::PreferDefault);
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Verdana"), QStringLiteral("Segoe UI"),
                      QStringLiteral("Arial")});
    font.setPointSize(9);
    table_->setFont(font);

    overlayWidget_ = new QWidget(container);
    overlayWidget_->setObjectName(QStringLiteral("optionsChainOverlay"));
    overlayWidget_->setAttribute(Qt::WA_StyledBackground);
    // An alpha of 235 out of 255 leaves the table faintly visible behind. The rule names no
    // selector and so applies to the child widgets too, which is why the labels below set a
    // transparent background of their own.
    overlayWidget_->setStyleSheet(QStringLiteral("background: rgba(10,10,14,235);"));
    auto* overlayColumn = new QVBoxLayout(overlayWidget_);
    overlayColumn->setSpacing(9);
    overlayColumn->addStretch();
    overlayTitle_ = new QLabel(translate(QStringLiteral("No live options feed")), overlayWidget_);
    overlayTitle_->setObjectName(QStringLiteral("optionsChainOverlayTitle"));
    overlayTitle_->setStyleSheet(
        QStringLiteral("background:transparent; color:%1; font-size:14px; font-weight:600;")
            .arg(chainWindowColour(palette.textSecondary)));
    overlayBody_ = new QLabel(
        translate(QStringLiteral(
            "Connect an options broker — IBKR or Tastytrade — to stream live options chains, greeks and IV.")),
        overlayWidget_);
    overlayBody_->setObjectName(QStringLiteral("optionsChainOverlayBody"));
    overlayBody_->setWordWrap(true);
    overlayBody_->setAlignment(Qt::AlignCenter);
    overlayBody_->setStyleSheet(QStringLiteral("background:transparent; color:%1; font-size:11px;")
                                    .arg(chainWindowColour(palette.textMuted)));
    overlayButton_ = new QPushButton(QStringLiteral("Open Broker Connections"), overlayWidget_);
    overlayButton_->setObjectName(QStringLiteral("optionsChainOverlayButton"));
    overlayButton_->setCursor(Qt::PointingHandCursor);
    overlayButton_->setMinimumHeight(32);
    overlayButton_->setStyleSheet(
        QStringLiteral("QPushButton{background:#3b82f6; color:#ffffff; border:none;border-radius:0; font-size:12px; "
                       "font-weight:600; padding:0 18px;}QPushButton:hover{background:#5a96ff;}"));
    connect(overlayButton_, &QPushButton::clicked, this, &OptionsChainWindow::openBrokerConnectionsRequested);
    overlayTitle_->setWordWrap(true);
    overlayTitle_->setAlignment(Qt::AlignCenter);
    // A wrapped label placed with an alignment keeps its preferred height at any width, and
    // its lines are cut; centred between stretches it takes the height its width needs.
    for (QLabel* item : {overlayTitle_, overlayBody_}) {
        item->setMaximumWidth(kOverlayTextWidth);
        auto* row = new QHBoxLayout;
        row->addStretch();
        row->addWidget(item, 1);
        row->addStretch();
        overlayColumn->addLayout(row);
    }
    overlayColumn->addSpacing(4);
    overlayColumn->addWidget(overlayButton_, 0, Qt::AlignHCenter);
    overlayColumn->addStretch();
    overlayWidget_->hide();

    stack->addWidget(table_);
    stack->addWidget(overlayWidget_);
    // QStackedLayout keeps its current widget on top, and that is the table, added first. Without
    // the raise the overlay would lie beneath it.
    overlayWidget_->raise();
}

// Sets the texts anew on every call, even when the state is unchanged, because the symbol, the
// expiry or the error may have changed in the meantime. The broker button belongs to the NoFeed
// state alone.
void OptionsChainWindow::setOverlay(Overlay state)
{
    overlay_ = state;
    if (state == Overlay::Hidden) {
        overlayWidget_->hide();
        return;
    }
    if (state == Overlay::NoFeed) {
        overlayTitle_->setText(translate(QStringLiteral("No live options feed")));
        overlayBody_->setText(translate(QStringLiteral(
            "Connect an options broker — IBKR or Tastytrade — to stream live options chains, greeks and IV.")));
        overlayButton_->show();
    } else if (state == Overlay::Failed) {
        overlayTitle_->setText(translate(QString::fromLatin1(kSwitchFailedTitle)));
        // All values go in through one arg() call, so a "%1" inside the error text is not mistaken
        // for a placeholder.
        overlayBody_->setText(translate(QString::fromLatin1(kSwitchFailedBody))
                                  .arg(symbol_, requestedExpiry_.isEmpty() ? currentExpiry_ : requestedExpiry_,
                                       switchError_));
        overlayButton_->hide();
    } else {
        overlayTitle_->setText(translate(QStringLiteral("Loading chain...")));
        overlayBody_->setText(translate(QStringLiteral("Fetching %1 for the %2 expiration."))
                                  .arg(symbol_, requestedExpiry_.isEmpty() ? currentExpiry_ : requestedExpiry_));
        overlayButton_->hide();
    }
    overlayWidget_->show();
    overlayWidget_->raise();
}

QString OptionsChainWindow::requestPath() const
{
    const QString upper = symbol_.toUpper();
    // The pin is looked up by the upper-cased symbol, and without one the path names no expiry and
    // the server chooses. An empty symbol gives an empty path.
    return upper.isEmpty() ? QString() : optionsChainPath(upper, pinnedExpiries_.value(upper));
}

void OptionsChainWindow::afterAsking(const QString& path)
{
    if (symbol_.isEmpty())
        return;
    // Remembers what this request was for: handleChainAnswer() uses the symbol when the answer
    // names none, and the overlay shows the expiry.
    fetchedSymbol_ = symbol_.toUpper();
    requestedExpiry_ = pinnedExpiries_.value(fetchedSymbol_);
    // With a symbol set, the path is empty only when the symbol or the expiry holds a control
    // character. It is reported as a failure so that a pending switch does not wait on an answer
    // to a request that has no path.
    if (path.isEmpty())
        onFetchFailed(QString::fromLatin1(kControlCharInSymbol));
}

bool OptionsChainWindow::readRawAnswer(const QByteArray& body)
{
    // This must run before the return value is worked out, since it is what starts the build that
    // isPending() looks at.
    handleChainAnswer(body);
    // A chain still being built counts as data until its build says otherwise: the frame
    // read "NO DATA" between the first answer and its build.
    return frame_.hasData || computeSlot_.isPending();
}

PanelDataState OptionsChainWindow::dataState() const
{
    // A chain another panel's fetch brought counts as an answer.
    return panelDataStateOf(frame_.lastOkMs > 0 || frame_.hasData, frame_.hasData, !frame_.errorText.isEmpty());
}

QString OptionsChainWindow::statusText() const
{
    // Without an error the text is LIVE or the frame's own status. With one, it depends on whether
    // rows are still on show: then they are called stale and given the age of the last good
    // answer, otherwise the panel is offline and the reason is named.
    if (frame_.errorText.isEmpty())
        return frame_.hasData ? QStringLiteral("LIVE") : frame_.status;
    if (!frame_.hasData || frame_.lastOkMs <= 0)
        return translate(QStringLiteral("OFFLINE — %1")).arg(frame_.errorText);
    return translate(QStringLiteral("STALE — %1")).arg(ageText(depthClockMs() - frame_.lastOkMs));
}

void OptionsChainWindow::showStatus()
{
    status_->setText(statusText());
    markContentDirty();
}

void OptionsChainWindow::afterAnswer()
{
    showStatus();
}

void OptionsChainWindow::afterFailure(const QString& reason)
{
    logFormat(LogLevel::Warn, "OptionsChainWindow: chain fetch failed for {}: {}", symbol_.toStdString(),
              reason.toStdString());
    // Only a failed switch covers the table with the overlay. A failure of an ordinary poll leaves
    // the rows in place and shows in the status line alone.
    if (switchPending_)
        failSwitch(reason);
    showStatus();
}

void OptionsChainWindow::setSymbol(const QString& symbol)
{
    if (symbol.isEmpty() || symbol == symbol_)
        return;
    symbol_ = symbol;
    // Status, running build, expiries and own answer all belong to the old symbol. A leftover
    // error text, for one, would make onChainIngested() ignore the new symbol's chain.
    frame_ = PanelFrameStatus();
    computeSlot_.forget();
    switchError_.clear();
    expiries_.clear();
    currentExpiry_.clear();
    ownAnswer_.clear();
    ownAnswerSymbol_.clear();
    const QString pin = pinnedExpiries_.value(symbol_.toUpper());
    if (pin.isEmpty()) {
        // A switch still pending belonged to the old symbol's pick.
        switchPending_ = false;
        requestedExpiry_.clear();
        rebuildWorkspace();
    } else {
        // A pinned symbol starts as a pending switch instead of showing the stored chain, which
        // may be for another expiry.
        switchPending_ = true;
        requestedExpiry_ = pin;
        model_.setRows(std::nullopt);
        updateHeader();
    }
    showStatus();
    refresh();
}

// Pinned answers stay out of the shared store, so this panel's choice of expiry does not replace
// the chain that other readers of the store see. While an own answer is held, a refused one
// changes nothing and the held one stays.
void OptionsChainWindow::handleChainAnswer(const QByteArray& body)
{
    const QString fallback = !fetchedSymbol_.isEmpty() ? fetchedSymbol_ : symbol_;
    const QString answerSymbol = optionsChainAnswerSymbol(body, fallback);
    // Acceptance comes before the store: it clears switchPending_ and switchError_, and with
    // either still set onChainIngested() would ignore the signal for this very answer.
    const bool accepted = acceptChainAnswer(answerSymbol, body);
    if (!ownAnswer_.isEmpty() && answerSymbol == symbol_.toUpper()) {
        if (accepted)
            rebuildWorkspace();
        return;
    }
    // When the store takes the body, the rebuild is left to onChainIngested(). When it does not,
    // an accepted answer is rebuilt here, so that the panel still leaves its loading state.
    if (!SnapshotStore::instance().ingestOptionsChain(answerSymbol, body)) {
        logFormat(LogLevel::Info,
                  "OptionsChainWindow: chain for {} has no entries (symbol not covered by the options vendor, or "
                  "warming up)",
                  answerSymbol.toStdString());
        if (accepted)
            rebuildWorkspace();
    }
}

// Decides whether an answer may be shown under the current symbol and pin, and ends a pending
// switch if so. Returns false and keeps the pin when the answer is for another symbol or for
// another expiry while the pinned one is still listed.
bool OptionsChainWindow::acceptChainAnswer(const QString& answerSymbol, const QByteArray& body)
{
    const QString upper = symbol_.toUpper();
    if (answerSymbol != upper)
        return false;
    const OptionsChainExpiries read = readOptionsChainExpiries(body);
    if (read.skipped > 0)
        logFormat(LogLevel::Warn, "OptionsChainWindow: {} expiry string(s) with control characters skipped for {}",
                  read.skipped, upper.toStdString());
    const QString pin = pinnedExpiries_.value(upper);
    // Say 2025-01-24 is pinned and the answer selects 2025-01-17. If the list still has the 24th,
    // the answer is refused; if the 24th is gone, the pin is dropped and the answer is taken as an
    // unpinned one. An answer that selects nothing does not contradict the pin and is accepted.
    if (!pin.isEmpty() && !read.selected.isEmpty() && read.selected != pin) {
        // Answers to earlier requests never arrive: while a switch waits, this is the
        // server not giving the expiry asked for.
        if (read.expiries.contains(pin)) {
            if (switchPending_)
                failSwitch(translate(QString::fromLatin1(kOtherExpiryAnswered)).arg(read.selected));
            return false;
        }
        pinnedExpiries_.remove(upper);
        logFormat(LogLevel::Info,
                  "OptionsChainWindow: expiry {} no longer offered for {} — falling back to the server's selected "
                  "expiry {}",
                  pin.toStdString(), upper.toStdString(), read.selected.toStdString());
    }
    // Looked up again rather than taken from `pin`, because the branch above may just have removed
    // it.
    if (pinnedExpiries_.contains(upper)) {
        ownAnswer_ = body;
        ownAnswerSymbol_ = upper;
    } else {
        ownAnswer_.clear();
        ownAnswerSymbol_.clear();
    }
    switchPending_ = false;
    switchError_.clear();
    return true;
}

void OptionsChainWindow::onChainIngested(const QString& symbol)
{
    const QString upper = symbol_.toUpper();
    // After a failed switch the pin still stands: another expiry's chain is not shown for it.
    if (symbol.toUpper() != upper || (!ownAnswer_.isEmpty() && ownAnswerSymbol_ == upper) || switchPending_
        || !switchError_.isEmpty())
        return;
    rebuildWorkspace();
}

// Starts a build from the panel's own answer or, failing that, from the stored chain; the rows
// arrive later through onBuilt(). While hidden it only notes that a rebuild is due, which saves
// computing chains nobody sees.
void OptionsChainWindow::rebuildWorkspace()
{
    if (!isVisible()) {
        rebuildDeferred_ = true;
        // Compared before updateHeader() sets shownSymbol_ to the current symbol; after that call
        // the difference would be gone and the old symbol's rows would stay in the model.
        if (shownSymbol_ != symbol_)
            model_.setRows(std::nullopt);
        updateHeader();
        return;
    }
    const QString upper = symbol_.toUpper();
    const QByteArray body = !ownAnswer_.isEmpty() && ownAnswerSymbol_ == upper
                                ? ownAnswer_
                                : SnapshotStore::instance().optionsChainJson(symbol_);
    if (body.isEmpty()) {
        // A build still running would otherwise fill the table again after it has been emptied.
        computeSlot_.forget();
        frame_.hasData = false;
        model_.setRows(std::nullopt);
        updateHeader();
        logFormat(LogLevel::Info, "OptionsChainWindow::rebuildWorkspace — no cached chain for {}", symbol_.toStdString());
        return;
    }
    // The job gets copies and no `this`, so it does not depend on panel members that may change,
    // or on the panel itself, while it runs.
    const QString symbol = symbol_;
    computeSlot_.submit(*buildService_, [symbol, body] { return buildChain(symbol, body); });
}

std::shared_ptr<OptionsChainWindow::ChainBuild> OptionsChainWindow::buildChain(const QString& symbol,
                                                                              const QByteArray& body)
{
    auto build = std::make_shared<ChainBuild>();
    build->symbol = symbol;
    const OptionsChainExpiries read = readOptionsChainExpiries(body);
    build->expiries = read.expiries;
    build->selectedExpiry = read.selected;
    try {
        // An EngineError leaves the workspace unset and its text in `error`. The expiries were
        // read before, so the menu can still offer them when the rows cannot be computed.
        build->workspace.emplace(OptionsChainV2Workspace::computeFromJson(symbol, body));
    } catch (const EngineError& error) {
        build->error = error.toString();
    }
    return build;
}

void OptionsChainWindow::onBuilt(qulonglong token, const std::shared_ptr<void>& result)
{
    // The token tells the slot which build a result belongs to, since the signal of a shared
    // service can also carry results that are not this panel's.
    computeSlot_.deliver(token, result, [this](const std::shared_ptr<ChainBuild>& build) {
        if (build)
            applyBuild(*build);
    });
}

void OptionsChainWindow::applyBuild(ChainBuild& build)
{
    // Compared without regard to case, as for the pins and the answers.
    if (build.symbol.toUpper() != symbol_.toUpper())
        return;
    expiries_ = build.expiries;
    currentExpiry_ = build.selectedExpiry;
    const bool rows = build.workspace.has_value() && build.workspace->rowCount() > 0;
    // The answer was taken as data while this build ran; one without rows says so now.
    if (!rows && frame_.hasData && frame_.errorText.isEmpty())
        frame_.accept(false, frame_.lastOkMs);
    frame_.hasData = rows;
    if (build.workspace) {
        // The count is read for the log before the workspace is moved away. A moved-from optional
        // still counts as holding a value, hence the reset() after the move.
        const quint64 rows = build.workspace->rowCount();
        model_.setRows(std::move(build.workspace));
        build.workspace.reset();
        logFormat(LogLevel::Info, "OptionsChainWindow::rebuildWorkspace — sym={} rows={}", symbol_.toStdString(), rows);
    } else {
        model_.setRows(std::nullopt);
        logFormat(LogLevel::Info, "OptionsChainWindow::rebuildWorkspace — compute failed for {}: {}",
                  symbol_.toStdString(), build.error.toStdString());
    }
    // Runs after setRows(), because the overlay, the spot and the at-the-money volatility are all
    // taken from the model's workspace.
    updateHeader();
    showStatus();
}

QString OptionsChainWindow::expiryLabelText(const QString& expiry) const
{
    QString text;
    if (!expiry.isEmpty())
        text = optionsExpiryLabel(expiry, depthClockMs());
    else if (const OptionsChainV2Workspace* workspace = model_.workspace())
        text = optionsExpiryLabelForSecs(workspace->expirySecs(), depthClockMs());
    else
        text = QStringLiteral("--");
    if (expiries_.size() > 1)
        text += QStringLiteral("  \u25BE");
    return text;
}

void OptionsChainWindow::updateHeader()
{
    title_->setText(translate(QStringLiteral("Options Chain - %1")).arg(symbol_));
    shownSymbol_ = symbol_;
    // The order of the cases matters: a pending or failed switch comes before the workspace, so
    // figures of another expiry never stand beside the requested one.
    if (switchPending_) {
        spotValue_->setText(QStringLiteral("--"));
        atmIvValue_->setText(QStringLiteral("--"));
        expiryValue_->setText(expiryLabelText(requestedExpiry_));
        setOverlay(Overlay::Loading);
    } else if (!switchError_.isEmpty()) {
        spotValue_->setText(QStringLiteral("--"));
        atmIvValue_->setText(QStringLiteral("--"));
        expiryValue_->setText(expiryLabelText(requestedExpiry_));
        setOverlay(Overlay::Failed);
    } else if (const OptionsChainV2Workspace* workspace = model_.workspace()) {
        setOverlay(Overlay::Hidden);
        spotValue_->setText(QString::number(workspace->spot(), 'f', 2));
        atmIvValue_->setText(workspace->atmIv() > 0.0 ? QString::number(workspace->atmIv(), 'f', 1) + QLatin1Char('%')
                                                      : QStringLiteral("--"));
        expiryValue_->setText(expiryLabelText(currentExpiry_));
    } else {
        spotValue_->setText(QStringLiteral("--"));
        atmIvValue_->setText(QStringLiteral("--"));
        expiryValue_->setText(expiryLabelText(currentExpiry_));
        setOverlay(Overlay::NoFeed);
    }
}

void OptionsChainWindow::chooseExpiry(const QString& expiry)
{
    // Picking the expiry already on show does nothing, except while a switch is pending or has
    // failed: then it is the way back. With the 17th on show and a failed switch to the 24th,
    // picking the 17th pins it and asks again.
    if (expiry.isEmpty() || (expiry == currentExpiry_ && !switchPending_ && switchError_.isEmpty()))
        return;
    // The pin has to be stored before refresh(), as requestPath() reads it from there. It is kept
    // per symbol and applies again when the user returns to this one.
    pinnedExpiries_.insert(symbol_.toUpper(), expiry);
    computeSlot_.forget();
    switchPending_ = true;
    switchError_.clear();
    requestedExpiry_ = expiry;
    ownAnswer_.clear();
    ownAnswerSymbol_.clear();
    // Emptied at once, so that no rows of the old expiry remain under the new label while the
    // answer is awaited.
    model_.setRows(std::nullopt);
    updateHeader();
    refresh();
}

void OptionsChainWindow::showExpiryMenu()
{
    if (expiries_.isEmpty())
        return;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("optionsChainExpiryMenu"));
    // popup() returns immediately, so the menu has to outlive this method and deletes itself on
    // closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Read once, so that all labels count their days from the same moment.
    const qint64 nowMs = depthClockMs();
    for (const QString& expiry : expiries_) {
        QAction* action = menu->addAction(optionsExpiryLabel(expiry, nowMs));
        action->setCheckable(true);
        action->setChecked(expiry == currentExpiry_);
        // The expiry is captured by value because expiries_ may be replaced by a new build while
        // the menu is open.
        connect(action, &QAction::triggered, this, [this, expiry] { chooseExpiry(expiry); });
    }
    menu->popup(expiryValue_->mapToGlobal(expiryValue_->rect().bottomLeft()));
}

void OptionsChainWindow::showEvent(QShowEvent* event)
{
    // Qt marks the widget visible before it delivers this event, so rebuildWorkspace() does not
    // defer again. During a pending switch nothing is built here; the accepted answer brings the
    // rebuild.
    if (rebuildDeferred_) {
        rebuildDeferred_ = false;
        if (!switchPending_)
            rebuildWorkspace();
    }
    PolledPanel::showEvent(event);
}

void OptionsChainWindow::contextMenuEvent(QContextMenuEvent* event)
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("optionsChainContextMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(translate(QStringLiteral("Refresh chain")), this, &OptionsChainWindow::refresh);
    menu->addAction(translate(QStringLiteral("Connect options broker")), this,
                    &OptionsChainWindow::openBrokerConnectionsRequested);
    menu->popup(event->globalPos());
    event->accept();
}

bool OptionsChainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Acts on the release of the left button only and consumes it; other events of the label pass
    // on to the base class.
    if (watched == expiryValue_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        showExpiryMenu();
        return true;
    }
    return PolledPanel::eventFilter(watched, event);
}

// Ends the wait but leaves the pin in place, so the next request asks for the same expiry again
// and a matching answer clears the error in acceptChainAnswer().
void OptionsChainWindow::failSwitch(const QString& reason)
{
    switchPending_ = false;
    switchError_ = reason;
    updateHeader();
}

} // namespace veltrane
