/*
 * Runs a one-time guided tour over the main window, and opens the welcome chooser without a tour
 * as well. maybeStart() decides from the environment and the profile whether to create a tour; a
 * timer then waits for a usable window, begin() shows the chooser, applyPicks() puts the answers
 * to work, and showStep() walks the stops while placeOverlay() keeps ring and card beside the
 * target. The mark in the profile carries progress across launches, and running_ keeps a stage
 * from being entered twice. Widgets can vanish with the window, so they are held in QPointers and
 * checked before use.
 */
#include "settings/onboarding/FirstVoyage.h"

#include "services/SettingsBehind.h"
#include "services/Logger.h"
#include "settings/onboarding/VoyageCard.h"
#include "settings/onboarding/VoyageRing.h"
#include "ui/Translate.h"
#include "ui/UiPrefs.h"

#include <QApplication>
#include <QEvent>
#include <QProcessEnvironment>
#include <QSettings>

#include <algorithm>
#include <array>

namespace veltrane {

namespace {

bool detectHeadlessOrHarness()
{
    // Being set is enough here; the values of these two variables are not read.
    if (qEnvironmentVariableIsSet("VELTRANE_SILENT") || qEnvironmentVariableIsSet("VELTRANE_NO_LIVE_REFRESH"))
        return true;
    if (qEnvironmentVariable("QT_QPA_PLATFORM").toLower().contains(QLatin1String("offscreen")))
        return true;
    // Matches on names alone, so a variable that starts with VELTRANE_ and ends in SHOT or TEST
    // makes the run quiet, whatever its value.
    const QStringList names = QProcessEnvironment::systemEnvironment().keys();
    for (const QString& name : names) {
        if (name.startsWith(QLatin1String("VELTRANE_"))
            && (name.endsWith(QLatin1String("SHOT")) || name.endsWith(QLatin1String("TEST"))))
            return true;
    }
    return false;
}

bool detectFirstVoyageForced()
{
    if (!qEnvironmentVariableIsSet("VELTRANE_FIRST_VOYAGE"))
        return false;
    // Only the four words below switch the forcing off, after trimming and lower-casing, so " Off
    // " does not force the tour. Any other value does, a blank one included.
    const QString value = qEnvironmentVariable("VELTRANE_FIRST_VOYAGE").trimmed().toLower();
    return value != QLatin1String("0") && value != QLatin1String("off") && value != QLatin1String("false")
           && value != QLatin1String("no");
}

// The mark goes from absent to pending when a tour is first due, and to done when it ends. A tour
// cut short by quitting stays pending, which lets the next launch start it again.
constexpr auto kVoyageDone = "done";
constexpr auto kVoyagePending = "pending";

// An empty panelKey means the stop has no panel to ring; an empty actionLabel means it has no
// action.
struct TourStopText {
    const char* panelKey;
    const char* title;
    const char* body;
    const char* actionLabel;
    bool showSymbolRow;
};

// The last stop needs no panel, so the search in showStep() has somewhere to land even when none
// of the panels can be shown. Keep such a stop at the end.
constexpr std::array<TourStopText, 4> kTourStops{{
    {"chart", "YOUR SYMBOL",
     "Put the symbol you actually trade on the chart. The ladder, the tape and every linked panel follow the same "
     "one - you set it once, here.",
     "PICK A SYMBOL", true},
    {"dom", "THE LADDER",
     "Resting bid and ask size, one row per price, straight off the depth feed. It starts SAFE: arming it is a "
     "deliberate click on the ARM chip, so nothing fires while you are still reading it.",
     "", false},
    {"gexProfile", "THE GAMMA WALLS",
     "Dealer gamma by strike. The tall stacks are where hedging piles up - the levels price keeps stalling into. "
     "When the data is delayed or the session is closed I stamp it and say so rather than draw you a guess.",
     "", false},
    {"", "THAT'S THE LOOP",
     "The rest is keys. Ctrl+P is the command palette - type a panel name and it opens. F1 lists every shortcut. "
     "The ? on any panel's title bar explains that panel. I will not ask again.",
     "", false},
}};

// Over `parent`, centred, like every chooser the tour or the menu opens.
void showCentred(QWidget* chooser, const QWidget* parent)
{
    chooser->move((parent->width() - chooser->width()) / 2, (parent->height() - chooser->height()) / 2);
    chooser->show();
    chooser->raise();
}

bool sharesTopLevel(const QWidget* widget, const QWidget* window)
{
    // Null widgets give false, so callers can pass QPointers that have already been cleared.
    return widget && window && widget->isVisible() && widget->window() == window->window();
}

} // namespace

bool isHeadlessOrHarness()
{
    static const bool quiet = detectHeadlessOrHarness();
    return quiet;
}

bool firstVoyageForced()
{
    static const bool forced = detectFirstVoyageForced();
    return forced;
}

QList<TourStop> tourStops()
{
    // The card paints its title and body itself, so no language walk reaches them: they
    // leave here in the language in force.
    QList<TourStop> stops;
    for (const TourStopText& stop : kTourStops) {
        const QString action = *stop.actionLabel ? translateUtf8(stop.actionLabel) : QString();
        stops.append({QString::fromLatin1(stop.panelKey), translateUtf8(stop.title), translateUtf8(stop.body), action,
                      stop.showSymbolRow});
    }
    return stops;
}

// Returned by reference so that callers can both test and replace the chooser. The QPointer clears
// itself when the widget is destroyed, but deleteLater() leaves it set until then, which is why
// the closing callbacks also null it by hand.
QPointer<WelcomeChooser>& FirstVoyage::sharedChooser()
{
    static QPointer<WelcomeChooser> chooser;
    return chooser;
}

// The window owns the tour, so a caller of maybeStart() must not delete it. Polling begins at
// once, while the symbol timer is only set up here; showStep() starts it on a stop with a symbol
// row.
FirstVoyage::FirstVoyage(QMainWindow* window, VoyageHooks hooks, bool forced)
    : QObject(window), window_(window), hooks_(std::move(hooks)), forced_(forced)
{
    startPoll_.setInterval(kStartPollMs);
    connect(&startPoll_, &QTimer::timeout, this, [this] { pollStart(); });
    startPoll_.start();
    symbolTimer_.setInterval(kSymbolRefreshMs);
    connect(&symbolTimer_, &QTimer::timeout, this, [this] { refreshSymbol(); });
}

FirstVoyage::~FirstVoyage()
{
    // The chooser is the window's child and goes with it.
    if (card_)
        card_->deleteLater();
    if (ring_)
        ring_->deleteLater();
}

FirstVoyage* FirstVoyage::maybeStart(QMainWindow* window, VoyageHooks hooks)
{
    if (!window)
        return nullptr;
    // Tested before the quiet and minimal modes and before the mark, so forcing wins over all of
    // them.
    if (firstVoyageForced()) {
        logFormat(LogLevel::Info,
                  "first voyage: forced by VELTRANE_FIRST_VOYAGE - running the arc, profile sentinel left untouched");
        return new FirstVoyage(window, std::move(hooks), true);
    }
    if (isHeadlessOrHarness() || minimalModeEnabled())
        return nullptr;
    SettingsBatch settings;
    const QString mark = settings.value(QLatin1String(kVoyageMarkKey)).toString();
    if (mark == QLatin1String(kVoyageDone))
        return nullptr;
    // No mark yet: a profile that has launched before predates the tour and is marked done without
    // seeing it. A new one becomes pending, and on later launches that mark skips this test, so
    // the launched flag cannot cancel a tour still owed.
    if (mark != QLatin1String(kVoyagePending)) {
        if (settings.value(QLatin1String(kHasLaunchedBeforeKey), false).toBool()) {
            settings.setValue(QLatin1String(kVoyageMarkKey), QLatin1String(kVoyageDone));
            return nullptr;
        }
        settings.setValue(QLatin1String(kVoyageMarkKey), QLatin1String(kVoyagePending));
    }
    return new FirstVoyage(window, std::move(hooks), false);
}

void FirstVoyage::pollStart()
{
    if (!window_) {
        deleteLater();
        return;
    }
    // Ticks come every 2 seconds, so the tour can still start on tick 150, after 300 seconds, and
    // gives up on the next. The mark is left as it is, so a pending tour gets another chance at
    // the next launch.
    if (++pollTicks_ > kStartPollTicks) {
        startPoll_.stop();
        deleteLater();
        return;
    }
    if (!window_->isVisible() || QApplication::activeModalWidget())
        return;
    startPoll_.stop();
    begin();
}

void FirstVoyage::begin()
{
    if (!window_ || running_)
        return;
    if (!hooks_.applyPreset || chooser_) {
        beginArc();
        return;
    }
    // Set while the chooser is up, so a second begin() does nothing. The chooser belongs to the
    // window and may outlive the tour, hence the guarded pointer in its callback.
    running_ = true;
    const QPointer<FirstVoyage> self(this);
    chooser_ = new WelcomeChooser(
        window_, hooks_.applyTheme,
        [self](const QStringList& instruments, const QStringList& symbols, const QString& style) {
            if (self)
                self->applyPicks(instruments, symbols, style);
        },
        hooks_.speak);
    // One chooser at a time: the Welcome menu and the extras question find this one and
    // leave it be.
    sharedChooser() = chooser_;
    showCentred(chooser_, window_);
}

void FirstVoyage::applyPicks(const QStringList& instruments, const QStringList& symbols, const QString& style)
{
    // This runs inside the chooser's own callback, so the widget is deleted later, not under the
    // code that is still running.
    if (chooser_) {
        chooser_->deleteLater();
        chooser_ = nullptr;
    }
    // A forced run still applies the preset and symbol below, but leaves these profile settings
    // alone.
    if (!forced_) {
        writeSettingBehind(QLatin1String(kFirstRunArchetypeKey), instruments.join(QLatin1Char(',')));
        saveStockStyle(style);
        saveBoardAndMarquee(symbols);
    }
    const QString preset = duzaPresetForInstruments(instruments);
    if (!preset.isEmpty() && hooks_.applyPreset)
        hooks_.applyPreset(preset);
    const QString symbol = firstChartSymbol(symbols);
    writeWelcomeTrace(instruments, symbols, style, preset, symbol);
    if (!symbol.isEmpty() && hooks_.setSymbol)
        hooks_.setSymbol(symbol);
    // beginArc() returns at once while running_ is set, so the flag the chooser stage held has to
    // drop first.
    running_ = false;
    beginArc();
}

void FirstVoyage::beginArc()
{
    if (!window_ || running_)
        return;
    running_ = true;
    stops_ = tourStops();
    ring_ = new VoyageRing(window_);
    card_ = new VoyageCard(
        window_, [this] { onAction(); }, [this] { onAdvance(); }, [this] { finish(); });
    // Watches the window so the overlay follows its size; showStep() adds the filter on each
    // target.
    window_->installEventFilter(this);
    showStep(0);
}

void FirstVoyage::onAction()
{
    if (!hooks_.showSymbolSwitcher)
        return;
    // The switcher is modal and events keep running while it is open, so the tour may be gone when
    // it returns. If it is still there, the card is updated now and does not wait for the next
    // timer tick.
    const QPointer<FirstVoyage> self(this);
    hooks_.showSymbolSwitcher();
    if (self)
        refreshSymbol();
}

void FirstVoyage::onAdvance()
{
    // index_ is the stop really on show, which can lie beyond the one asked for when stops were
    // passed over.
    const int next = index_ + 1;
    if (next < stops_.size())
        showStep(next);
    else
        finish();
}

void FirstVoyage::showStep(int from)
{
    if (!window_ || !card_) {
        finish();
        return;
    }
    QWidget* target = nullptr;
    int i = from;
    // Looks for the first stop from `from` that can be shown. Opening a panel runs outside code
    // that may close the window, so window and card are checked again after each call. index_ and
    // target_ change only once a stop is settled.
    for (;; ++i) {
        if (i >= stops_.size()) {
            finish();
            return;
        }
        const TourStop& stop = stops_.at(i);
        if (stop.panelKey.isEmpty()) {
            target = nullptr;
            break;
        }
        target = hooks_.openPanel ? hooks_.openPanel(stop.panelKey) : nullptr;
        if (!window_ || !card_) {
            finish();
            return;
        }
        // A hidden panel, or one floating in a window of its own, is passed over.
        if (sharesTopLevel(target, window_))
            break;
    }
    index_ = i;
    // The old target gives up the filter first; otherwise its moves would still reach
    // eventFilter().
    if (target_)
        target_->removeEventFilter(this);
    target_ = target;
    if (target_)
        target_->installEventFilter(this);

    const TourStop& stop = stops_.at(i);
    const QString symbol = hooks_.currentSymbol ? hooks_.currentSymbol() : QString();
    // Numbers count from one over the full list, skipped stops included: if the ladder is passed
    // over, the card goes from 1 to 3 of 4.
    card_->setStep(stop, i + 1, int(stops_.size()), symbol, bool(hooks_.showSymbolSwitcher), i + 1 == stops_.size());
    if (stop.showSymbolRow)
        symbolTimer_.start();
    else
        symbolTimer_.stop();
    placeOverlay();
}

void FirstVoyage::refreshSymbol()
{
    // The timer may tick when the row is no longer on show. The card is touched only when the
    // trimmed symbol differs from the one it holds.
    if (!running_ || !card_ || !card_->showsSymbolRow())
        return;
    const QString symbol = hooks_.currentSymbol ? hooks_.currentSymbol().trimmed() : QString();
    if (symbol != card_->symbol())
        card_->setSymbol(symbol);
}

void FirstVoyage::placeOverlay()
{
    if (!window_ || !card_ || card_->width() < 1 || card_->height() < 1)
        return;
    const QRect w(QPoint(0, 0), window_->size());
    // Ring and card are placed in window coordinates, while the target may be nested deeper, so
    // its corner is mapped through the screen. A target that is hidden or floating leaves an empty
    // rectangle: the ring hides and the card goes to the fallback corner.
    const QRect t = sharesTopLevel(target_, window_)
                        ? QRect(window_->mapFromGlobal(target_->mapToGlobal(QPoint(0, 0))), target_->size())
                        : QRect();

    if (ring_) {
        if (!t.isValid() || t.isEmpty()) {
            ring_->hide();
        } else {
            // The band is the target grown by the margin and clipped to the window, and the ring
            // gets the target relative to that band. Away from the edges this starts at (kMargin,
            // kMargin); for a target flush with the left edge, clipping makes its x 0.
            const QRect band = t.adjusted(-VoyageRing::kMargin, -VoyageRing::kMargin, VoyageRing::kMargin,
                                          VoyageRing::kMargin)
                                   .intersected(w);
            ring_->setGeometry(band);
            const QRect inner = t.translated(-band.topLeft());
            if (inner != ring_->target())
                ring_->setTarget(inner);
            ring_->show();
            ring_->raise();
        }
    }

    const QSize s = card_->size();
    QList<QPoint> candidates;
    // Tried in order: right, left, below, above, then inside the target's lower left corner. In a
    // 1200 by 800 window with a 300 by 200 card, a target of 600 by 400 at the origin gives (615,
    // 0) on the right. A target filling the window rules out the first four and gives (10, 589).
    if (t.isValid() && !t.isEmpty()) {
        candidates = {
            {t.right() + kCardGap, t.top()},
            {t.left() - s.width() - kCardGap, t.top()},
            {t.left(), t.bottom() + kCardGap},
            {t.left(), t.top() - s.height() - kCardGap},
            {t.left() + kCardMargin, t.bottom() - s.height() - kCardMargin},
        };
    }
    const QPoint fallback(w.right() - s.width() - kCardMargin, w.bottom() - s.height() - 40);
    QPoint at = fallback;
    for (const QPoint& candidate : candidates) {
        if (w.contains(QRect(candidate, s))) {
            at = candidate;
            break;
        }
    }
    // Even a candidate that fits is moved off the edge, so (615, 0) becomes (615, 10). The inner
    // max keeps the upper bound from falling below the lower one, which std::clamp does not allow;
    // a card too big for the window is pinned at the margin.
    at.setX(std::clamp(at.x(), kCardMargin, std::max(kCardMargin, w.width() - s.width() - kCardMargin)));
    at.setY(std::clamp(at.y(), kCardMargin, std::max(kCardMargin, w.height() - s.height() - kCardMargin)));
    card_->move(at);
    card_->show();
    // Raised after the ring, so the card stays on top where they overlap.
    card_->raise();
}

bool FirstVoyage::eventFilter(QObject* watched, QEvent* event)
{
    const bool ours = watched == window_.data() || (target_ && watched == target_.data());
    if (ours) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            placeOverlay();
            break;
        default:
            break;
        }
    }
    // Events are only observed and passed on. Ring and card are not watched, so moving them does
    // not lead back here.
    return QObject::eventFilter(watched, event);
}

// Reached from the last stop, from the card's closing callback and when window or card is gone.
// The tour may be called from its own card, so everything is hidden now and deleted later; callers
// up the stack can still return through the object.
void FirstVoyage::finish()
{
    if (!forced_)
        writeSettingBehind(QLatin1String(kVoyageMarkKey), QLatin1String(kVoyageDone));
    running_ = false;
    symbolTimer_.stop();
    startPoll_.stop();
    if (window_)
        window_->removeEventFilter(this);
    if (target_)
        target_->removeEventFilter(this);
    target_ = nullptr;
    if (card_) {
        card_->hide();
        card_->deleteLater();
    }
    if (ring_) {
        ring_->hide();
        ring_->deleteLater();
    }
    deleteLater();
}

void FirstVoyage::promptWelcome(QWidget* parent, std::function<void(const QString& presetId)> onPreset,
                                std::function<void(const QString& symbol)> onSymbol,
                                std::function<void(bool light)> onTheme)
{
    if (!parent)
        return;
    QPointer<WelcomeChooser>& shared = sharedChooser();
    // When a chooser is already open, the callbacks of this call are dropped and the open one
    // keeps its own.
    if (shared) {
        shared->raise();
        return;
    }
    shared = new WelcomeChooser(
        parent, std::move(onTheme),
        [onPreset = std::move(onPreset), onSymbol = std::move(onSymbol)](
            const QStringList& instruments, const QStringList& symbols, const QString& style) {
            // Nulled at once, so openChooser() reports none and another can be opened before the
            // deferred delete happens.
            if (QPointer<WelcomeChooser>& chooser = sharedChooser()) {
                chooser->deleteLater();
                chooser = nullptr;
            }
            saveStockStyle(style);
            saveBoardAndMarquee(symbols);
            const QString preset = duzaPresetForInstruments(instruments);
            if (!preset.isEmpty() && onPreset)
                onPreset(preset);
            const QString symbol = firstChartSymbol(symbols);
            writeWelcomeTrace(instruments, symbols, style, preset, symbol);
            if (!symbol.isEmpty() && onSymbol)
                onSymbol(symbol);
        },
        {});
    showCentred(shared, parent);
}

bool FirstVoyage::extrasAskOwed(const SettingsBatch& settings)
{
    // A tour still owed shows its own chooser first, which asks the extras as well.
    return settings.value(QLatin1String(kHasLaunchedBeforeKey), false).toBool()
           && !settings.value(QLatin1String(kExtrasAskedKey), false).toBool()
           && settings.value(QLatin1String(kVoyageMarkKey)).toString() != QLatin1String(kVoyagePending);
}

void FirstVoyage::maybeAskExtrasOnce(QWidget* window)
{
    if (!window || isHeadlessOrHarness() || minimalModeEnabled() || sharedChooser())
        return;
    if (!extrasAskOwed(SettingsBatch()))
        return;
    auto* chooser = new WelcomeChooser(
        window, {},
        [](const QStringList&, const QStringList&, const QString&) {
            if (QPointer<WelcomeChooser>& shared = sharedChooser()) {
                shared->deleteLater();
                shared = nullptr;
            }
        },
        {});
    chooser->setStep(WelcomeChooser::Extras);
    chooser->setExtrasOnly(true);
    chooser->enterStep();
    sharedChooser() = chooser;
    chooser->show();
    chooser->raise();
}

} // namespace veltrane
