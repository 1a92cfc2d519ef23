// The ladder's right-click: an armed click beyond the market asks for a stop at once;
// any other opens the menu of views and settings and carries out its choices.
#include "dom/DomV2Window.h"

#include "dom/DomColumnsDialog.h"
#include "dom/DomContextMenu.h"
#include "dom/DomFlowSettings.h"
#include "marketdata/PriceFormat.h"
#include "services/SettingsBehind.h"
#include "ui/GpuProbe.h"
#include "ui/ParentedModal.h"
#include "ui/Translate.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QMenu>
#include <QPushButton>

namespace veltrane {

namespace {

// Answers a right-click on the ladder, either with a stop request or with a menu built from a
// snapshot of the current settings. The chosen entry comes back through a callback into one
// switch, which changes the setting, writes it behind and asks for a repaint where the view
// depends on it. The GPU entries also steer adoption, and there the settings are written before
// anything reads them.
constexpr auto kSizePctSetting = "dom/size_pct";
constexpr auto kTapePacedFadeSetting = "dom/feel/tape_paced_fade";
constexpr auto kReconTapeStyleSetting = "dom/rtape/style";
constexpr auto kStatsPlacementSetting = "dom/stats_box/placement";

} // namespace

void DomV2Window::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    // The stop is tried first, and when the press is taken as one no menu opens.
    if (asks_.stopAt(rowPressAt(event->pos()), quote_.bid, quote_.ask))
        return;
    // The unique_ptr gives the menu up here, so it is no longer deleted by this method.
    execParentedMenu(buildContextMenu(event->pos()).release(), event->globalPos());
}

std::unique_ptr<QMenu> DomV2Window::buildContextMenu(const QPointF& pos)
{
    DomContextMenu::State state;
    // Without a book the row price stays 0, which also skips the price text and the side below.
    state.rowPrice = quote_.hasBook ? rowPressAt(pos).rowPrice : 0;
    if (state.rowPrice > 0) {
        state.rowPriceText = priceFormatForSymbol(identity_.symbol) == 1
                                 ? formatPrice32nds(state.rowPrice, grid_.baseTick())
                                 : QString::number(state.rowPrice, 'f', decimalsForTick(tickInUse()));
        // The bid is preferred and the reference stands in when there is none. A row at the bid
        // itself counts as above: with a bid of 100, 100 is above and 99.75 is below. With neither
        // price known every row counts as above.
        const double reference = quote_.bid > 0 ? quote_.bid : quote_.reference;
        state.rowPriceAbove = reference <= 0 || state.rowPrice >= reference;
    }
    state.tickGroup = grid_.tickGroup();
    state.footprintBrick = settings_.fpBrick;
    state.footprintMinutes = settings_.fpTimeframeMin;
    state.sizePct = settings_.sizePct;
    state.tapePacedFade = settings_.tapePacedFade;
    state.reconTape = switches_.reconTape;
    state.reconTapeStyle = settings_.reconTapeStyle;
    state.statsBoxPlacement = settings_.statsBoxPlacement;
    state.keepCentered = settings_.keepCentered;
    state.gpuActive = gl_.active();
    // The ladder's own state comes first, then a safe verdict split by the crash flag, and only
    // then the probe's status text.
    if (gl_.active())
        state.renderText = QStringLiteral("GPU (this ladder)");
    else if (GpuProbe::persistedVerdict().verdict == kGpuVerdictSafe)
        state.renderText = settingValue(QLatin1String(kGpuInitCrashedKey), false).toBool()
                               ? QStringLiteral("CPU raster — GL init previously failed here")
                               : QStringLiteral("CPU raster — GPU available (enable above)");
    else
        state.renderText = GpuProbe::statusText();
    state.hasPrice = quote_.reference > 0 || quote_.bid > 0;
    state.wholeSession = !baseline_.active();
    // The callback holds a plain pointer to this window, which is also passed as the menu's
    // parent.
    return DomContextMenu::build(DomContextMenu::entries(state), this,
                                 [this](const DomContextMenu::Entry& entry, bool on) { applyMenuChoice(entry, on); });
}

void DomV2Window::applyMenuChoice(const DomContextMenu::Entry& entry, bool on)
{
    using Effect = DomContextMenu::Effect;
    // Cuts off fractions, which suits counts, minutes and enum values. Alert prices and the
    // footprint brick take entry.value itself, as a brick of 0.5 would become 0 here.
    const int value = int(entry.value);
    switch (entry.effect) {
    case Effect::None:
        return;
    case Effect::AlertAbove:
    case Effect::AlertBelow:
        emit alertAtPriceRequested(identity_.symbol, entry.value, entry.effect == Effect::AlertAbove);
        return;
    case Effect::Columns: {
        // The columns are read from the dialog after it has been run, so it must outlive
        // execParentedDialog; a dismissed dialog leaves them unchanged.
        QDialog* dialog = DomColumnsDialog::make(settings_.columns, this).release();
        if (!execParentedDialog(dialog))
            return;
        if (const std::optional<QList<DomColumn>> columns = DomColumnsDialog::chosen(*dialog))
            setColumns(*columns, true);
        return;
    }
    case Effect::FlowSettings:
        if (DomFlowSettings::edit(flowDetector_, this)) {
            flowDetectorLastMs_ = 0;
            frames_.repaintSoon = true;
            update();
        }
        return;
    case Effect::TickGroup:
        setTickGroup(value);
        return;
    case Effect::FootprintMinutes:
        setFootprintMinutes(value);
        return;
    case Effect::FootprintBrick:
        setFootprintBrick(entry.value);
        return;
    case Effect::SizeEmphasis:
        // Picking the size already in use costs neither a settings write nor a rebuild of the
        // rows.
        if (value == settings_.sizePct)
            return;
        settings_.sizePct = value;
        writeSettingBehind(QLatin1String(kSizePctSetting), value);
        // The cached rows were drawn with the old percentage, so a repaint alone would go on
        // showing it.
        staticLayerValid_ = false;
        frames_.repaintSoon = true;
        update();
        return;
    case Effect::TapePacedFade:
        settings_.tapePacedFade = on;
        writeSettingBehind(QLatin1String(kTapePacedFadeSetting), on);
        frames_.repaintSoon = true;
        update();
        return;
    case Effect::ReconTapeStyle:
        setReconTapeStyle(ReconTapeStyle(value));
        writeSettingBehind(QLatin1String(kReconTapeStyleSetting), value);
        return;
    case Effect::StatsPlacement:
        settings_.statsBoxPlacement = value;
        writeSettingBehind(QLatin1String(kStatsPlacementSetting), value);
        frames_.repaintSoon = true;
        update();
        return;
    case Effect::KeepCentered:
        settings_.keepCentered = on;
        writeSettingBehind(QLatin1String(kKeepCenteredKey), on);
        // Set whether centring goes on or off: enforcePriceOnLadder returns at once without it,
        // and the ladder would not come back to the price.
        settings_.followPrice = true;
        // The next book places the anchor afresh.
        grid_.setAnchorPrice(0);
        staticLayerValid_ = false;
        update();
        return;
    case Effect::GpuRender: {
        // Switching on also clears the crash flag, because retryGpuAdoption would otherwise refuse
        // on an earlier failure. Switching off leaves the flag as it is.
        QList<SettingChange> changes{{QLatin1String(kGpuSettingKey), on}};
        if (on)
            changes.append({QLatin1String(kGpuInitCrashedKey), false});
        // The writer keeps the order: an adoption's own flag lands after these.
        writeSettingsBehind(std::move(changes));
        // Neither call promises a change: adoption may still end on raster, and the fall-back does
        // nothing if no canvas was taken.
        if (on)
            retryGpuAdoption();
        else
            onGpuPathLost();
        update();
        return;
    }
    case Effect::RetestGpu:
        // The probe runs once the cleared flags are on disk.
        writeSettingsBehindThen(QCoreApplication::instance(),
                                {{QLatin1String(kGpuInitCrashedKey), false},
                                 {QStringLiteral("render/gpu_init_crashed"), false},
                                 {QStringLiteral("render/worldmap_gpu_init_crashed"), false}},
                                [](bool) { GpuProbe::runManualRetest(); });
        return;
    case Effect::ResetDelta:
        resetDelta(value, 0);
        return;
    }
}

} // namespace veltrane
