#pragma once

// The first voyage: the one-time introduction a new profile gets after its first launch.
// The first-launch chooser asks what the user trades and what belongs on the duza; then a
// card walks the chart, the depth ladder and the gamma panel, ringing each, and ends on the
// keys. When it ends the profile is marked and the tour never starts again by itself.

#include "settings/onboarding/TourStop.h"
#include "settings/onboarding/VoyageCard.h"
#include "settings/onboarding/VoyageRing.h"
#include "settings/onboarding/WelcomeChooser.h"
#include "settings/onboarding/WelcomePicks.h"
#include "services/SettingsBehind.h"

#include <QList>
#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <QSettings>
#include <QTimer>

#include <functional>

namespace veltrane {

// How the tour acts on the terminal without knowing the shell. Any member may be empty;
// an empty one is skipped where it would be called.
struct VoyageHooks {
    // Opens or raises the panel of a workspace key; its content widget, or null.
    std::function<QWidget*(const QString& key)> openPanel;
    std::function<void(const QString& line)> speak;
    std::function<QString()> currentSymbol;
    // Modal: returns when the switcher closes.
    std::function<void()> showSymbolSwitcher;
    std::function<void(const QString& presetId)> applyPreset;
    std::function<void(const QString& symbol)> setSymbol;
    std::function<void(bool light)> applyTheme;
};

// True in quiet runs (headless, harness, screenshot and test modes); worked out once.
bool isHeadlessOrHarness();
// True when VELTRANE_FIRST_VOYAGE forces the tour; worked out once.
bool firstVoyageForced();

// The four stops of the arc, in order.
QList<TourStop> tourStops();

class FirstVoyage : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kVoyageMarkKey = "prefs/first_voyage_v1";
    static constexpr const char* kHasLaunchedBeforeKey = "prefs/has_launched_before";
    static constexpr const char* kExtrasAskedKey = veltrane::kExtrasAskedKey;
    static constexpr const char* kFirstRunArchetypeKey = "prefs/first_run_archetype";
    static constexpr int kStartPollMs = 2000;
    static constexpr int kStartPollTicks = 150;
    static constexpr int kSymbolRefreshMs = 1000;
    // Card placement: the gap to the target and the margin to the window's edges.
    static constexpr int kCardGap = 16;
    static constexpr int kCardMargin = 10;

    FirstVoyage(QMainWindow* window, VoyageHooks hooks, bool forced);
    ~FirstVoyage() override;

    // Decides whether the tour runs now; the new tour, or null. The hooks are taken over.
    static FirstVoyage* maybeStart(QMainWindow* window, VoyageHooks hooks);
    // Shows the chooser over `parent` with no tour after it; raises one already open.
    static void promptWelcome(QWidget* parent, std::function<void(const QString& presetId)> onPreset,
                              std::function<void(const QString& symbol)> onSymbol, std::function<void(bool light)> onTheme);
    // Once per profile that predates the tour, asks about the duza extras.
    static void maybeAskExtrasOnce(QWidget* window);
    // Whether that question is still owed, by what the profile holds.
    static bool extrasAskOwed(const SettingsBatch& settings);

    // Opens the chooser, or goes straight to the arc without a preset hook.
    void begin();
    // Ends the tour: marks the profile (unless forced) and removes card, ring and tour.
    void finish();

    // The chooser that promptWelcome or maybeAskExtrasOnce opened; null when none is up.
    static WelcomeChooser* openChooser() { return sharedChooser(); }
    // The tour's own chooser; null when none is up.
    WelcomeChooser* tourChooser() const { return chooser_; }
    bool isRunning() const { return running_; }
    bool isForced() const { return forced_; }
    VoyageCard* card() const { return card_; }
    VoyageRing* ring() const { return ring_; }
    QWidget* currentTarget() const { return target_; }
    // The stop on show; -1 before the arc.
    int stepIndex() const { return index_; }
    const QList<TourStop>& stops() const { return stops_; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static QPointer<WelcomeChooser>& sharedChooser();

    void pollStart();
    void applyPicks(const QStringList& instruments, const QStringList& symbols, const QString& style);
    void beginArc();
    void showStep(int from);
    void refreshSymbol();
    void placeOverlay();
    void onAction();
    void onAdvance();

    QPointer<QMainWindow> window_;
    QPointer<QWidget> target_;
    QPointer<VoyageRing> ring_;
    QPointer<VoyageCard> card_;
    QPointer<WelcomeChooser> chooser_;
    VoyageHooks hooks_;
    QList<TourStop> stops_;
    int index_ = -1;
    QTimer startPoll_;
    int pollTicks_ = 0;
    QTimer symbolTimer_;
    bool running_ = false;
    const bool forced_ = false;
};

} // namespace veltrane
