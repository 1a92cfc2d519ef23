// The ladder's right-click: an armed click beyond the market asks for a stop at once;
// any other opens the menu of views and settings. Also the columns dialog.
#include "dom/DomV2Window.h"

#include "marketdata/PriceFormat.h"
#include "services/SettingsBehind.h"
#include "ui/GpuProbe.h"
#include "ui/ParentedModal.h"
#include "ui/Translate.h"

#include <QActionGroup>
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

// A checkable entry of an exclusive group.
QAction* addChoice(QMenu* menu, QActionGroup* group, const QString& text, bool checked)
{
    QAction* action = menu->addAction(text);
    action->setCheckable(true);
    action->setChecked(checked);
    group->addAction(action);
    return action;
}

} // namespace

QString DomV2Window::columnLabel(const QString& key)
{
    static const QHash<QString, QString> labels = {
        {QStringLiteral("depthProfile"), QStringLiteral("Depth Profile (right gutter)")},
        {QStringLiteral("gexLevels"), QStringLiteral("Gamma Levels overlay")},
        {QStringLiteral("volumeBuckets"), QStringLiteral("Volume Buckets")},
        {QStringLiteral("tapeStrip"), QStringLiteral("Tape (last trades)")},
        {QStringLiteral("reconTape"), QStringLiteral("Reconstructed tape (beta)")},
        {QStringLiteral("cumDepth"), QStringLiteral("Cumulative depth (Σ from inside)")},
    };
    return labels.value(key, key);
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

QString footprintMinutesChoiceText(int minutes)
{
    return translateCount(QStringLiteral("%1 minute"), QStringLiteral("%1 minutes"), minutes);
}

std::unique_ptr<QMenu> DomV2Window::buildContextMenu(const QPointF& pos)
{
    auto menu = std::make_unique<QMenu>(this);

    const int row = quote_.hasBook && grid_.rowHeight() > 0 ? rowAtY(pos.y()) : -1;
    const double price = row >= 0 && row < grid_.visibleRows() ? rowPrice(row) : 0;
    if (price > 0) {
        const QString priceText = priceFormatForSymbol(identity_.symbol) == 1
                                      ? formatPrice32nds(price, grid_.baseTick())
                                      : QString::number(price, 'f', decimalsForTick(tickInUse()));
        const double reference = quote_.bid > 0 ? quote_.bid : quote_.reference;
        const bool above = reference <= 0 || price >= reference;
        connect(menu->addAction(translate(QStringLiteral("Alert at %1")).arg(priceText)), &QAction::triggered, this,
                [this, price, above] { emit alertAtPriceRequested(identity_.symbol, price, above); });
    }
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("Columns…")), &QAction::triggered, this, [this] { openColumnsDialog(); });
    connect(menu->addAction(QStringLiteral("Iceberg / stop-run detection…")), &QAction::triggered, this,
            [this] { openFlowSettingsDialog(); });

    QMenu* group = menu->addMenu(QStringLiteral("Group rows"));
    auto* groupChoices = new QActionGroup(group);
    for (const int n : {1, 2, 4, 8}) {
        const QString text = n == 1 ? QStringLiteral("Native (1 tick)")
                                    : translateCount(QStringLiteral("%1 tick"), QStringLiteral("%1 ticks"), n);
        connect(addChoice(group, groupChoices, text, grid_.tickGroup() == n), &QAction::triggered, this,
                [this, n] { setTickGroup(n); });
    }

    QMenu* bars = menu->addMenu(QStringLiteral("Footprint bars"));
    auto* barChoices = new QActionGroup(bars);
    for (const int n : {1, 3, 5}) {
        const QString text = footprintMinutesChoiceText(n);
        connect(addChoice(bars, barChoices, text, settings_.fpBrick <= 0 && settings_.fpTimeframeMin == n),
                &QAction::triggered, this, [this, n] { setFootprintMinutes(n); });
    }
    bars->addSeparator();
    for (const double brick : {1.0, 2.0, 4.0}) {
        const QString text = brick == 1 ? QStringLiteral("Renko, 1 point bricks")
                                        : translate(QStringLiteral("Renko, %1 point bricks")).arg(brick, 0, 'g');
        connect(addChoice(bars, barChoices, text, settings_.fpBrick == brick), &QAction::triggered, this,
                [this, brick] { setFootprintBrick(brick); });
    }

    QMenu* emphasis = menu->addMenu(QStringLiteral("Size emphasis"));
    auto* emphasisChoices = new QActionGroup(emphasis);
    const std::pair<int, const char*> emphases[] = {
        {80, "Top 20% of resting sizes"}, {85, "Top 15%"}, {90, "Top 10% (default)"}, {95, "Top 5%"}};
    for (const auto& [pct, text] : emphases) {
        connect(addChoice(emphasis, emphasisChoices, QString::fromLatin1(text), settings_.sizePct == pct),
                &QAction::triggered, this, [this, pct = pct] {
                    if (pct == settings_.sizePct)
                        return;
                    settings_.sizePct = pct;
                    writeSettingBehind(QLatin1String(kSizePctSetting), pct);
                    staticLayerValid_ = false;
                    frames_.repaintSoon = true;
                    update();
                });
    }

    QMenu* feel = menu->addMenu(QStringLiteral("Feel (experimental)"));
    QAction* paced = feel->addAction(QStringLiteral("Tape-paced fade (trades, not seconds)"));
    paced->setCheckable(true);
    paced->setChecked(settings_.tapePacedFade);
    connect(paced, &QAction::toggled, this, [this](bool on) {
        settings_.tapePacedFade = on;
        writeSettingBehind(QLatin1String(kTapePacedFadeSetting), on);
        frames_.repaintSoon = true;
        update();
    });
    QMenu* styles = feel->addMenu(QStringLiteral("Reconstructed-tape style"));
    styles->setEnabled(switches_.reconTape);
    auto* styleChoices = new QActionGroup(styles);
    const std::pair<ReconTapeStyle, const char*> styleTexts[] = {
        {PhosphorEtch, "Phosphor etch"}, {BlocksReference, "Blocks (reference)"}, {CometStreaks, "Comet streaks"}};
    for (const auto& [style, text] : styleTexts) {
        connect(addChoice(styles, styleChoices, QString::fromLatin1(text), settings_.reconTapeStyle == style),
                &QAction::triggered, this, [this, style = style] {
                    setReconTapeStyle(style);
                    writeSettingBehind(QLatin1String(kReconTapeStyleSetting), int(style));
                });
    }

    QMenu* stats = menu->addMenu(QStringLiteral("Session stats box"));
    auto* statsChoices = new QActionGroup(stats);
    const char* placements[] = {"Off", "Left panel (bordered)", "Top strip", "Bottom strip"};
    for (int p = 0; p < 4; ++p) {
        connect(addChoice(stats, statsChoices, QString::fromLatin1(placements[p]), settings_.statsBoxPlacement == p),
                &QAction::triggered, this, [this, p] {
                    settings_.statsBoxPlacement = p;
                    writeSettingBehind(QLatin1String(kStatsPlacementSetting), p);
                    frames_.repaintSoon = true;
                    update();
                });
    }

    QAction* centred = menu->addAction(QStringLiteral("Keep price centered (chip: CENTER)"));
    centred->setCheckable(true);
    centred->setChecked(settings_.keepCentered);
    connect(centred, &QAction::toggled, this, [this](bool on) {
        settings_.keepCentered = on;
        writeSettingBehind(QLatin1String(kKeepCenteredKey), on);
        settings_.followPrice = true;
        // The next book places the anchor afresh.
        grid_.setAnchorPrice(0);
        staticLayerValid_ = false;
        update();
    });
    menu->addSeparator();

    QAction* gpu = menu->addAction(QStringLiteral("GPU render (beta)"));
    gpu->setCheckable(true);
    gpu->setChecked(gl_.active());
    connect(gpu, &QAction::toggled, this, [this](bool on) {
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
    });
    QString render;
    if (gl_.active())
        render = QStringLiteral("GPU (this ladder)");
    else if (GpuProbe::persistedVerdict().verdict == kGpuVerdictSafe)
        render = settingValue(QLatin1String(kGpuInitCrashedKey), false).toBool()
                     ? QStringLiteral("CPU raster — GL init previously failed here")
                     : QStringLiteral("CPU raster — GPU available (enable above)");
    else
        render = GpuProbe::statusText();
    menu->addAction(translate(QStringLiteral("Render: %1")).arg(translateOrKeep(render)))->setEnabled(false);
    connect(menu->addAction(QStringLiteral("Re-test GPU now")), &QAction::triggered, this, [] {
        // The probe runs once the cleared flags are on disk.
        writeSettingsBehindThen(QCoreApplication::instance(),
                                {{QLatin1String(kGpuInitCrashedKey), false},
                                 {QStringLiteral("render/gpu_init_crashed"), false},
                                 {QStringLiteral("render/worldmap_gpu_init_crashed"), false}},
                                [](bool) { GpuProbe::runManualRetest(); });
    });

    QMenu* delta = menu->addMenu(QStringLiteral("Delta profile"));
    connect(delta->addAction(QStringLiteral("Reset all prices")), &QAction::triggered, this,
            [this] { resetDeltaProfile(0); });
    const bool hasPrice = quote_.reference > 0 || quote_.bid > 0;
    QAction* above = delta->addAction(QStringLiteral("Reset above the last price"));
    above->setEnabled(hasPrice);
    connect(above, &QAction::triggered, this, [this] { resetDeltaProfile(1); });
    QAction* below = delta->addAction(QStringLiteral("Reset below the last price"));
    below->setEnabled(hasPrice);
    connect(below, &QAction::triggered, this, [this] { resetDeltaProfile(2); });
    QAction* whole = delta->addAction(QStringLiteral("Whole session"));
    whole->setCheckable(true);
    whole->setChecked(!baseline_.active);
    connect(whole, &QAction::triggered, this, [this] { resetDeltaProfile(3); });
    return menu;
}

std::unique_ptr<QDialog> DomV2Window::makeColumnsDialog()
{
    auto dialog = std::make_unique<QDialog>(this);
    dialog->setWindowTitle(translate(QStringLiteral("DOM Columns")));
    auto* layout = new QVBoxLayout(dialog.get());
    layout->addWidget(new QLabel(
        QStringLiteral("Tick to show a column; use Up/Down to reorder the\nright-edge columns. Saved with your workspace."),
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
    auto* up = new QPushButton(QStringLiteral("Move Up"), dialog.get());
    auto* down = new QPushButton(QStringLiteral("Move Down"), dialog.get());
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
