// The ladder's right-click: an armed click beyond the market asks for a stop at once;
// any other opens the menu of views and settings and carries out its choices. Also the
// columns dialog.
#include "dom/DomV2Window.h"

#include "dom/DomContextMenu.h"
#include "marketdata/PriceFormat.h"
#include "services/SettingsBehind.h"
#include "ui/GpuProbe.h"
#include "ui/ParentedModal.h"
#include "ui/Translate.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace veltrane {

namespace {

constexpr auto kSizePctSetting = "dom/size_pct";
constexpr auto kTapePacedFadeSetting = "dom/feel/tape_paced_fade";
constexpr auto kReconTapeStyleSetting = "dom/rtape/style";
constexpr auto kStatsPlacementSetting = "dom/stats_box/placement";
constexpr auto kColumnsSetting = "dom/columns";

} // namespace

QString DomV2Window::columnLabel(const QString& key)
{
    if (key == QLatin1String("depthProfile"))
        return translate(QStringLiteral("Depth Profile (right gutter)"));
    if (key == QLatin1String("gexLevels"))
        return translate(QStringLiteral("Gamma Levels overlay"));
    if (key == QLatin1String("volumeBuckets"))
        return translate(QStringLiteral("Volume Buckets"));
    if (key == QLatin1String("tapeStrip"))
        return translate(QStringLiteral("Tape (last trades)"));
    if (key == QLatin1String("reconTape"))
        return translate(QStringLiteral("Reconstructed tape (beta)"));
    if (key == QLatin1String("cumDepth"))
        return translate(QStringLiteral("Cumulative depth (\u03a3 from inside)"));
    return key;
}

bool DomV2Window::placeArmedStopAt(const QPointF& pos)
{
    DomRowPress press;
    press.hasBook = quote_.hasBook;
    press.rowsLaidOut = grid_.rowHeight() > 0 && isSurfaceInSync();
    press.inBid = targets_.bidColumn.contains(pos);
    press.inAsk = targets_.askColumn.contains(pos);
    const int row = press.rowsLaidOut ? rowAtY(pos.y()) : -1;
    press.rowPrice = row >= 0 && row < grid_.visibleRows() ? rowPrice(row) : 0;
    press.bookTooOld = bookTooOldToTrade(depthClockMs());
    const DomClickAnswer answer = trading_.stopAt(press, quote_.bid, quote_.ask);
    if (answer.kind == DomClickAnswer::Refuse) {
        refuseClick(answer.refusal);
        return true;
    }
    if (answer.kind != DomClickAnswer::Order)
        return false;
    const DomOrderAsk& o = answer.order;
    recordClickFlash(o.buy, o.qty, o.price);
    emit stopOrderRequested(identity_.symbol, o.buy, o.qty, o.price, o.tpTicks, o.slTicks, tickInUse());
    update();
    return true;
}

void DomV2Window::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    if (placeArmedStopAt(event->pos()))
        return;
    execParentedMenu(buildContextMenu(event->pos()).release(), event->globalPos());
}

std::unique_ptr<QMenu> DomV2Window::buildContextMenu(const QPointF& pos)
{
    DomContextMenu::State state;
    const int row = quote_.hasBook && grid_.rowHeight() > 0 ? rowAtY(pos.y()) : -1;
    state.rowPrice = row >= 0 && row < grid_.visibleRows() ? rowPrice(row) : 0;
    if (state.rowPrice > 0) {
        state.rowPriceText = priceFormatForSymbol(identity_.symbol) == 1
                                 ? formatPrice32nds(state.rowPrice, grid_.baseTick())
                                 : QString::number(state.rowPrice, 'f', decimalsForTick(tickInUse()));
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
    return DomContextMenu::build(DomContextMenu::entries(state), this,
                                 [this](const DomContextMenu::Entry& entry, bool on) { applyMenuChoice(entry, on); });
}

void DomV2Window::applyMenuChoice(const DomContextMenu::Entry& entry, bool on)
{
    using Effect = DomContextMenu::Effect;
    const int value = int(entry.value);
    switch (entry.effect) {
    case Effect::None:
        return;
    case Effect::AlertAbove:
    case Effect::AlertBelow:
        emit alertAtPriceRequested(identity_.symbol, entry.value, entry.effect == Effect::AlertAbove);
        return;
    case Effect::Columns:
        openColumnsDialog();
        return;
    case Effect::FlowSettings:
        openFlowSettingsDialog();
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
        if (value == settings_.sizePct)
            return;
        settings_.sizePct = value;
        writeSettingBehind(QLatin1String(kSizePctSetting), value);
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
        settings_.followPrice = true;
        // The next book places the anchor afresh.
        grid_.setAnchorPrice(0);
        staticLayerValid_ = false;
        update();
        return;
    case Effect::GpuRender: {
        QList<SettingChange> changes{{QLatin1String(kGpuSettingKey), on}};
        if (on)
            changes.append({QLatin1String(kGpuInitCrashedKey), false});
        // The writer keeps the order: an adoption's own flag lands after these.
        writeSettingsBehind(std::move(changes));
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

std::unique_ptr<QDialog> DomV2Window::makeColumnsDialog()
{
    auto dialog = std::make_unique<QDialog>(this);
    dialog->setWindowTitle(translate(QStringLiteral("DOM Columns")));
    auto* layout = new QVBoxLayout(dialog.get());
    layout->addWidget(new QLabel(
        translate(QStringLiteral("Tick to show a column; use Up/Down to reorder the\nright-edge columns. Saved with your workspace.")),
        dialog.get()));
    auto* list = new QListWidget(dialog.get());
    list->setObjectName(QStringLiteral("domColumnsList"));
    for (const DomColumn& column : settings_.columns) {
        auto* item = new QListWidgetItem(columnLabel(column.key), list);
        item->setData(Qt::UserRole, column.key);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(column.on ? Qt::Checked : Qt::Unchecked);
    }
    layout->addWidget(list);
    auto* moves = new QHBoxLayout;
    auto* up = new QPushButton(translate(QStringLiteral("Move Up")), dialog.get());
    auto* down = new QPushButton(translate(QStringLiteral("Move Down")), dialog.get());
    up->setObjectName(QStringLiteral("domColumnsUp"));
    down->setObjectName(QStringLiteral("domColumnsDown"));
    moves->addWidget(up);
    moves->addWidget(down);
    moves->addStretch();
    layout->addLayout(moves);
    const auto move = [list](int by) {
        const int from = list->currentRow();
        const int to = from + by;
        if (from < 0 || to < 0 || to >= list->count())
            return;
        QListWidgetItem* item = list->takeItem(from);
        list->insertItem(to, item);
        list->setCurrentRow(to);
    };
    connect(up, &QPushButton::clicked, list, [move] { move(-1); });
    connect(down, &QPushButton::clicked, list, [move] { move(+1); });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog.get());
    connect(buttons, &QDialogButtonBox::accepted, dialog.get(), &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog.get(), &QDialog::reject);
    layout->addWidget(buttons);
    return dialog;
}

void DomV2Window::applyColumnsDialog(const QDialog& dialog)
{
    const auto* list = dialog.findChild<QListWidget*>(QStringLiteral("domColumnsList"));
    if (!list)
        return;
    QList<DomColumn> chosen;
    for (int i = 0; i < list->count(); ++i)
        chosen.append({list->item(i)->data(Qt::UserRole).toString(), list->item(i)->checkState() == Qt::Checked});
    settings_.columns = loadColumns(serializeColumns(chosen));
    applyColumns();
    writeSettingBehind(QLatin1String(kColumnsSetting), serializeColumns(settings_.columns));
    staticLayerValid_ = false;
    update();
}

void DomV2Window::openColumnsDialog()
{
    QDialog* dialog = makeColumnsDialog().release();
    if (execParentedDialog(dialog))
        applyColumnsDialog(*dialog);
}

} // namespace veltrane
