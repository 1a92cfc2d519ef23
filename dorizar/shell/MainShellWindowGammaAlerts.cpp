// Automatic alerts at the dealer-gamma levels of the armed market roots: placed when a level
// is published, moved with it, retired when it stops being published.

#include "shell/MainShellWindow.h"
#include "shell/ShellGammaState.h"
#include "shell/ShellMarketDockState.h"

#include "alerts/AlertVocabulary.h"
#include "alerts/AlertsModel.h"
#include "alerts/AlertsWindow.h"
#include "marketdata/DorizarGexLevel.h"
#include "marketdata/MarketRoot.h"
#include "services/Logger.h"
#include "services/SettingsBehind.h"
#include "shell/GammaAutoAlertNote.h"
#include "shell/ShellHelpers.h"
#include "ui/Translate.h"

#include <QSet>
#include <QSettings>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr char kGammaArmedSettingKey[] = "gamma/armedSymbols";
constexpr char kGammaAlertsArmedText[] =
    "Gamma level alerts armed — %1 · walls, zero-γ, expected move · they follow the book";
constexpr char kGammaAlertsDisarmedText[] = "Gamma level alerts disarmed — %1";
constexpr char kGammaAlertRetiredText[] =
    "γ-auto %1 retired for %2 — level no longer published; re-arms if it returns";
constexpr int kGammaAlertsArmedMs = 6000;
constexpr int kGammaAlertsDisarmedMs = 4000;
constexpr int kGammaAlertRetiredMs = 6000;
// A level closer than this share of the spot to its alert leaves the alert where it is.
constexpr double kGammaAlertMoveShare = 0.0004;
constexpr int kGammaAlertCooldownSecs = 600;
// Fresh payloads in a row without the level before its alert goes.
constexpr int kGammaAlertMissesToRetire = 3;

// Null until the alerts window exists, so each caller checks the result before touching rows.
AlertsModel* gammaAlertsModelOf(const MainShellWindow& shell)
{
    return shell.marketDockState->alertsWindow ? shell.marketDockState->alertsWindow->model() : nullptr;
}

} // namespace

// Reads the saved roots once per window. Later calls return at the flag, so the list in memory is
// the one that counts from then on. Empty and repeated entries in the setting are dropped.
void MainShellWindow::loadGammaArmedSymbols()
{
    if (gammaState->gammaArmedLoaded)
        return;
    gammaState->gammaArmedLoaded = true;
    const QStringList saved = settingValue(QLatin1String(kGammaArmedSettingKey)).toStringList();
    for (const QString& root : saved) {
        if (!root.isEmpty() && !gammaState->gammaArmedSymbols.contains(root))
            gammaState->gammaArmedSymbols.append(root);
    }
}

// Arming places alerts at once from the cached levels; disarming removes the root's automatic rows
// and forgets where they stood. The symbol is reduced to its market root first, and one that gives
// no root changes nothing.
void MainShellWindow::setGammaAlertsArmed(const QString& symbol, bool armed)
{
    // The saved list has to be in memory before the write below, which stores the whole list:
    // otherwise arming one root would erase the others from the setting.
    loadGammaArmedSymbols();
    const QString root = canonicalMarketSymbol(symbol);
    if (root.isEmpty())
        return;
    if (armed && !gammaState->gammaArmedSymbols.contains(root))
        gammaState->gammaArmedSymbols.append(root);
    if (!armed)
        gammaState->gammaArmedSymbols.removeAll(root);
    writeSettingBehind(QLatin1String(kGammaArmedSettingKey), gammaState->gammaArmedSymbols);
    if (armed) {
        showStatus(*this, translate(QString::fromUtf8(kGammaAlertsArmedText)).arg(root), kGammaAlertsArmedMs);
        syncGammaAutoAlerts(root);
        return;
    }
    // Were the old prices kept, arming again would find the levels unmoved and place nothing.
    gammaState->gammaAutoLevels.remove(root);
    if (AlertsModel* model = gammaAlertsModelOf(*this)) {
        const QString prefix = gammaAutoAlertPrefix();
        // Rows are walked from the last to the first, because a removal shifts the rows after it.
        // The note prefix picks out automatic alerts of every kind; the root's other alerts stay.
        for (int row = model->rowCount() - 1; row >= 0; --row) {
            const AlertEntry* entry = model->entryAt(row);
            if (entry->symbol == root && entry->note.startsWith(prefix))
                model->removeAlert(row);
        }
    }
    showStatus(*this, translate(QString::fromUtf8(kGammaAlertsDisarmedText)).arg(root), kGammaAlertsDisarmedMs);
    syncChartAlertLines();
}

// Brings the alerts of one armed root in line with its cached levels. Without levels or a positive
// spot it leaves the existing alerts as they are; a kind missing from the levels is skipped here
// and left to retireStaleGammaAlerts.
void MainShellWindow::syncGammaAutoAlerts(const QString& root)
{
    if (!gammaState->gammaArmedSymbols.contains(root))
        return;
    const QList<DorizarGexLevel> levels = gammaState->gexLevelCache.value(root);
    if (levels.isEmpty())
        return;
    const double spot = gammaState->gexFeedByRoot.value(root).summary.spot;
    if (!(spot > 0))
        return;
    // The rows live in the alerts window's model, so the panel is opened when there is none yet.
    if (!marketDockState->alertsWindow)
        onAddAlertsPanel();
    AlertsModel* model = gammaAlertsModelOf(*this);
    if (!model)
        return;
    QHash<int, double>& placed = gammaState->gammaAutoLevels[root];
    bool changed = false;
    for (const GammaAutoAlertKind& kind : kGammaAutoAlertKinds) {
        const auto level = std::find_if(levels.cbegin(), levels.cend(),
                                        [&kind](const DorizarGexLevel& l) { return l.type == kind.kind; });
        if (level == levels.cend() || !(level->price > 0))
            continue;
        // The comparison is with the price the alert was placed at, not the last one published, so
        // small drifts add up until the alert moves. With spot at 5000 the margin is 2 points: an
        // alert at 5050 stays for a level at 5051.5 and moves for one at 5052.5.
        const double was = placed.value(kind.kind, 0.0);
        if (was > 0 && std::abs(was - level->price) < kGammaAlertMoveShare * spot)
            continue;
        const QString note = gammaAutoAlertNote(QLatin1String(kind.name));
        // The old row goes before the new one is added. This also replaces a row that has no
        // remembered price in gammaAutoLevels, so a kind does not end up with two alerts.
        for (int row = model->rowCount() - 1; row >= 0; --row) {
            const AlertEntry* entry = model->entryAt(row);
            if (entry->symbol == root && entry->note == note)
                model->removeAlert(row);
        }
        AlertEntry entry;
        entry.symbol = root;
        // The side is chosen when the alert is placed. With spot at 5000, a level at 4950 gives
        // Below and one at 5050 gives Above; a level exactly at the spot gives Above.
        entry.op = level->price < spot ? AlertEntry::Below : AlertEntry::Above;
        entry.threshold = level->price;
        entry.note = note;
        entry.cooldown_secs = kGammaAlertCooldownSecs;
        model->addAlert(entry);
        placed.insert(kind.kind, level->price);
        changed = true;
    }
    if (changed)
        syncChartAlertLines();
}

// Counts, for each kind, the payloads in a row that lack its level, and removes the alert at the
// third. A payload that has the level again starts the count over.
void MainShellWindow::retireStaleGammaAlerts(const QString& root, const QList<DorizarGexLevel>& levels)
{
    loadGammaArmedSymbols();
    // A root disarmed while misses were still counted passes once more: its rows are gone, so the
    // loop below drops the leftover counts.
    if (!gammaState->gammaArmedSymbols.contains(root) && !gammaState->gammaMissCounts.contains(root))
        return;
    AlertsModel* model = gammaAlertsModelOf(*this);
    if (!model)
        return;
    // A level without a positive price counts as missing, matching the test that keeps
    // syncGammaAutoAlerts from placing it.
    QSet<int> present;
    for (const DorizarGexLevel& level : levels) {
        if (level.price > 0)
            present.insert(level.type);
    }
    QHash<int, int>& counts = gammaState->gammaMissCounts[root];
    bool changed = false;
    for (const GammaAutoAlertKind& kind : kGammaAutoAlertKinds) {
        if (present.contains(kind.kind)) {
            counts.remove(kind.kind);
            continue;
        }
        const QString name = QLatin1String(kind.name);
        const QString note = gammaAutoAlertNote(name);
        // The first and second miss are stored further down and leave the row alone; with 2
        // stored, this payload makes 3 and the row is removed.
        const int misses = counts.value(kind.kind, 0) + 1;
        bool matched = false;
        for (int row = model->rowCount() - 1; row >= 0; --row) {
            const AlertEntry* entry = model->entryAt(row);
            if (entry->symbol != root || entry->note != note)
                continue;
            matched = true;
            if (misses >= kGammaAlertMissesToRetire)
                model->removeAlert(row);
        }
        // With no row there is nothing to retire, so misses do not pile up against an alert placed
        // later.
        if (!matched) {
            counts.remove(kind.kind);
            continue;
        }
        if (misses < kGammaAlertMissesToRetire) {
            counts.insert(kind.kind, misses);
            continue;
        }
        // Forgetting the placed price lets syncGammaAutoAlerts place the alert again if the level
        // returns at the same price. The lookup uses find so that no empty entry is created for
        // the root.
        if (auto placed = gammaState->gammaAutoLevels.find(root); placed != gammaState->gammaAutoLevels.end())
            placed->remove(kind.kind);
        counts.remove(kind.kind);
        showStatus(*this, translate(QString::fromUtf8(kGammaAlertRetiredText)).arg(name, root), kGammaAlertRetiredMs);
        logFormat(LogLevel::Info, "gamma alerts: retired stale {} row for {} (3 fresh payloads without the level)",
                  kind.name, root.toStdString());
        changed = true;
    }
    // The lookup by index above created an entry even if nothing was counted. Removing it keeps
    // the early return working for unarmed roots; the counts reference is invalid from here on.
    if (counts.isEmpty())
        gammaState->gammaMissCounts.remove(root);
    if (changed)
        syncChartAlertLines();
}

} // namespace veltrane
