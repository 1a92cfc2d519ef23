// The ladder's right-click menu: its entries from the state it reflects, and the menu built
// from them.
#include "dom/DomContextMenu.h"

#include "ui/Translate.h"

#include <QActionGroup>
#include <QHash>
#include <QMenu>

#include <utility>

namespace veltrane {

namespace {

using Entry = DomContextMenu::Entry;
using Effect = DomContextMenu::Effect;

Entry menuAction(const QStringList& path, const QString& text, Effect effect, double value = 0)
{
    Entry entry;
    entry.path = path;
    entry.text = text;
    entry.effect = effect;
    entry.value = value;
    return entry;
}

// One of several values in a submenu. Marking it exclusive makes build put it in that submenu's
// action group, so picking it unticks the others.
Entry menuChoice(const QStringList& path, const QString& text, Effect effect, double value, bool checked)
{
    Entry entry = menuAction(path, text, effect, value);
    entry.checkable = true;
    entry.checked = checked;
    entry.exclusive = true;
    return entry;
}

// An independent on/off entry: toggles makes build report the new checked state through the
// toggled signal.
Entry menuToggle(const QStringList& path, const QString& text, Effect effect, bool checked)
{
    Entry entry = menuAction(path, text, effect);
    entry.checkable = true;
    entry.checked = checked;
    entry.toggles = true;
    return entry;
}

// The submenu an entry sits in, and the one inside it.
QStringList menuPath(const QString& outer, const QString& inner = {})
{
    return inner.isEmpty() ? QStringList{outer} : QStringList{outer, inner};
}

// The empty text is what build recognises as a separator, so an ordinary entry must have text.
Entry menuSeparator(const QStringList& path = {})
{
    return menuAction(path, QString(), Effect::None);
}

} // namespace

QString footprintMinutesChoiceText(int minutes)
{
    return translateCount(QStringLiteral("%1 minute"), QStringLiteral("%1 minutes"), minutes);
}

// Entries come out in display order, and a submenu appears where its first entry stands. The check
// marks are computed from the state once, so a menu reflects the moment it was built.
std::vector<DomContextMenu::Entry> DomContextMenu::entries(const State& state)
{
    std::vector<Entry> out;
    // Off the rows the price is 0 and no alert is offered. The side of the market picks the
    // effect, while the price itself travels as the value.
    if (state.rowPrice > 0)
        out.push_back(menuAction({}, translate(QStringLiteral("Alert at %1")).arg(state.rowPriceText),
                             state.rowPriceAbove ? Effect::AlertAbove : Effect::AlertBelow, state.rowPrice));
    out.push_back(menuSeparator());
    out.push_back(menuAction({}, QStringLiteral("Columns…"), Effect::Columns));
    out.push_back(menuAction({}, QStringLiteral("Iceberg / stop-run detection…"), Effect::FlowSettings));

    const QStringList group = menuPath(QStringLiteral("Group rows"));
    for (const int n : {1, 2, 4, 8}) {
        const QString text = n == 1 ? QStringLiteral("Native (1 tick)")
                                    : translateCount(QStringLiteral("%1 tick"), QStringLiteral("%1 ticks"), n);
        out.push_back(menuChoice(group, text, Effect::TickGroup, n, state.tickGroup == n));
    }

    const QStringList bars = menuPath(QStringLiteral("Footprint bars"));
    // Minutes and Renko bricks share one submenu and so one exclusive group. Minutes are ticked
    // only while no brick is set: with a brick of 2 and minutes of 3, only the 2 point entry is
    // ticked.
    for (const int n : {1, 3, 5})
        out.push_back(menuChoice(bars, footprintMinutesChoiceText(n), Effect::FootprintMinutes, n,
                             state.footprintBrick <= 0 && state.footprintMinutes == n));
    out.push_back(menuSeparator(bars));
    for (const double brick : {1.0, 2.0, 4.0}) {
        const QString text = translateCounted(QStringLiteral("Renko, %1 point bricks"), qint64(brick));
        out.push_back(menuChoice(bars, text, Effect::FootprintBrick, brick, state.footprintBrick == brick));
    }

    const QStringList emphasis = menuPath(QStringLiteral("Size emphasis"));
    const std::pair<int, const char*> emphases[] = {
        {80, "Top 20% of resting sizes"}, {85, "Top 15%"}, {90, "Top 10% (default)"}, {95, "Top 5%"}};
    // A percentage outside the table, such as 88, leaves the four choices unticked.
    for (const auto& [pct, text] : emphases)
        out.push_back(menuChoice(emphasis, QString::fromLatin1(text), Effect::SizeEmphasis, pct, state.sizePct == pct));

    const QStringList feel = menuPath(QStringLiteral("Feel (experimental)"));
    out.push_back(menuToggle(feel, QStringLiteral("Tape-paced fade (trades, not seconds)"), Effect::TapePacedFade,
                         state.tapePacedFade));
    // Repeats the outer title of the submenu above, because build finds submenus by title; a
    // different spelling would open a second one.
    const QStringList styles = menuPath(QStringLiteral("Feel (experimental)"), QStringLiteral("Reconstructed-tape style"));
    const std::pair<int, const char*> styleTexts[] = {{kReconTapePhosphorEtch, "Phosphor etch"},
                                                      {kReconTapeBlocks, "Blocks (reference)"},
                                                      {kReconTapeComets, "Comet streaks"}};
    for (const auto& [style, text] : styleTexts) {
        Entry entry = menuChoice(styles, QString::fromLatin1(text), Effect::ReconTapeStyle, style,
                             state.reconTapeStyle == style);
        // Each style carries the flag, though build reads it only from the entry that first
        // creates the submenu. The outer submenu already exists by then, through the fade entry,
        // so only the styles are greyed out.
        entry.menuEnabled = state.reconTape;
        out.push_back(entry);
    }

    const QStringList stats = menuPath(QStringLiteral("Session stats box"));
    const char* placements[] = {"Off", "Left panel (bordered)", "Top strip", "Bottom strip"};
    for (int p = 0; p < 4; ++p)
        out.push_back(menuChoice(stats, QString::fromLatin1(placements[p]), Effect::StatsPlacement, p,
                             state.statsBoxPlacement == p));

    out.push_back(menuToggle({}, QStringLiteral("Keep price centered (chip: CENTER)"), Effect::KeepCentered,
                         state.keepCentered));
    out.push_back(menuSeparator());

    out.push_back(menuToggle({}, QStringLiteral("GPU render (beta)"), Effect::GpuRender, state.gpuActive));
    // An information line: it has text, so it is shown, but with no effect build connects nothing
    // to it.
    Entry render = menuAction({}, translate(QStringLiteral("Render: %1")).arg(translateOrKeep(state.renderText)), Effect::None);
    render.enabled = false;
    out.push_back(render);
    out.push_back(menuAction({}, QStringLiteral("Re-test GPU now"), Effect::RetestGpu));

    const QStringList delta = menuPath(QStringLiteral("Delta profile"));
    // The values 0 to 3 match DomDeltaBaseline::Mode: all prices, above, below, whole session.
    out.push_back(menuAction(delta, QStringLiteral("Reset all prices"), Effect::ResetDelta, 0));
    Entry above = menuAction(delta, QStringLiteral("Reset above the last price"), Effect::ResetDelta, 1);
    // A one-sided reset needs a last price to split the profile at, and DomDeltaBaseline::reset
    // turns it down without one.
    above.enabled = state.hasPrice;
    out.push_back(above);
    Entry below = menuAction(delta, QStringLiteral("Reset below the last price"), Effect::ResetDelta, 2);
    below.enabled = state.hasPrice;
    out.push_back(below);
    Entry whole = menuAction(delta, QStringLiteral("Whole session"), Effect::ResetDelta, 3);
    whole.checkable = true;
    whole.checked = state.wholeSession;
    out.push_back(whole);
    return out;
}

std::unique_ptr<QMenu> DomContextMenu::build(const std::vector<Entry>& entries, QWidget* owner, const Apply& apply)
{
    auto menu = std::make_unique<QMenu>(owner);
    QHash<QString, QMenu*> submenus;
    QHash<QMenu*, QActionGroup*> groups;
    for (const Entry& entry : entries) {
        QMenu* into = menu.get();
        QString key;
        for (const QString& title : entry.path) {
            // The key is the whole path so far, so equal inner titles under different outer menus
            // stay apart. The line break closes each title: {"A", "B"} gives "A\nB\n", which
            // cannot be mistaken for {"AB"}.
            key += title + QLatin1Char('\n');
            QMenu*& sub = submenus[key];
            // Created on first use and then reused. The enabled flag is applied only here, so
            // later entries of the same path cannot change it.
            if (!sub) {
                sub = into->addMenu(title);
                sub->setEnabled(entry.menuEnabled);
            }
            into = sub;
        }
        // Tested after the path is walked, so a separator lands in its own submenu.
        if (entry.text.isEmpty()) {
            into->addSeparator();
            continue;
        }
        QAction* added = into->addAction(entry.text);
        added->setEnabled(entry.enabled);
        if (entry.checkable) {
            added->setCheckable(true);
            // Set before the signals are connected below; otherwise restoring a ticked toggle
            // would call apply while the menu is being built.
            added->setChecked(entry.checked);
        }
        if (entry.exclusive) {
            QActionGroup*& group = groups[into];
            if (!group)
                group = new QActionGroup(into);
            group->addAction(added);
        }
        if (entry.effect == Effect::None)
            continue;
        // Exclusive choices must not use toggled, since the sibling losing its tick would fire
        // too; triggered comes only from the entry picked. The lambdas copy the entry and apply,
        // so the vector may go before the menu does, and the owner as context ends the connections
        // with it.
        if (entry.toggles)
            QObject::connect(added, &QAction::toggled, owner, [apply, entry](bool on) { apply(entry, on); });
        else
            QObject::connect(added, &QAction::triggered, owner, [apply, entry](bool on) { apply(entry, on); });
    }
    return menu;
}

} // namespace veltrane
