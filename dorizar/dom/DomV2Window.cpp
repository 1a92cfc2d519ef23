// The ladder window: construction, window-wide settings, the column model and the
// screenshot harness's scroll hooks.
#include "dom/DomV2Window.h"

#include "dom/DomFlowSettings.h"
#include "dom/DomColumns.h"
#include "dom/DomPalette.h"
#include "marketdata/DepthBook.h"
#include "marketdata/PriceFormat.h"
#include "services/SettingsBehind.h"
#include "ui/Fnv1a64.h"
#include "ui/GpuProbeNotifier.h"
#include "ui/PanelChromeColors.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QSet>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {
const QString kColumnsKey = QStringLiteral("dom/columns");
const QString kSizePctKey = QStringLiteral("dom/size_pct");
const QString kStatsBoxPlacementKey = QStringLiteral("dom/stats_box/placement");


constexpr int kFramePacingMs = 16;

int readSizePct()
{
    return clampSizePercentile(settingValue(kSizePctKey, 90).toInt());
}
} // namespace

int clampSizePercentile(int percentile)
{
    return percentile == 80 || percentile == 85 || percentile == 90 || percentile == 95 ? percentile : 90;
}

QSize DomV2Window::minimumSizeHint() const
{
    return minimumSize() + QSize(2 * kDockAreaBorderPx, 2 * kDockAreaBorderPx);
}

DomV2Window::DomV2Window(EngineHandle* engine, QWidget* parent) : QWidget(parent), engine_(engine)
{
    const bool light = isLightTheme();
    setDomLightPalette(light);
    applyLightChromeColors(light);

    setWindowTitle(translate(QStringLiteral("DOM")));
    // Wider than its dock, the ladder would sit clipped in the dock's scroll area with its
    // prices past the edge; at this width its own layout keeps them in. Lower than this
    // height its least row count squeezes the rows below their text.
    setMinimumSize(domLadderMinimumWidth(), domLadderMinimumHeight() + kOrderBarHeight);
    setFocusPolicy(Qt::StrongFocus);
    // The armed ladder outlines the row under the pointer.
    setMouseTracking(true);
    identity_.symbolHash = fnv1a64(identity_.symbol);

    const DomSymbolSettings stored = DomSymbolSettings::read(identity_.symbol);
    grid_.setTickGroup(stored.tickGroup());
    settings_.fpTimeframeMin = stored.footprintMinutes();
    settings_.fpBrick = stored.footprintBrick();
    if (stored.footprintBrick() > 0) {
        // Applied once the event loop runs, so that the brick's fetch starts from there.
        const double brick = stored.footprintBrick();
        QTimer::singleShot(0, this, [this, brick] {
            settings_.fpBrick = 0;
            setFootprintBrick(brick);
        });
    }

    // The ladder's settings are written by the settings writer: read as last set.
    settings_.sizePct = readSizePct();
    settings_.statsBoxPlacement = std::clamp(settingValue(kStatsBoxPlacementKey, 1).toInt(), 0, 3);
    DomSymbolSettings::readFeelInto(settings_);

    resetRows();
    // The seed folds the ticks it counts into the sums the live prints feed.
    DomSessionSeed::Sink seedSink;
    seedSink.makeFetcher = [this] { setSeedTickFetcher(new HistoricalTickFetcher(this)); };
    seedSink.foldTick = [this](const HistoricalTick& tick) {
        prints_.addToVwap(tick.price, tick.size);
        foldHistoricalTick(prints_, baseline_, tick);
    };
    seedSink.ticksFolded = [this] {
        prints_.refreshVwap();
        prints_.markProfileChanged();
        prints_.markBucketsChanged();
        // Paced like a print: the windows of a seed come back a few ms apart, and a frame of
        // its own for each filled the passes the charts paint in.
        frames_.repaintSoon = true;
    };
    seedSink.started = [this] { prints_.markBucketsChanged(); };
    seedSink.ended = [this] {
        prints_.markBucketsChanged();
        frames_.repaintSoon = true;
        update();
    };
    seed_.setSink(std::move(seedSink));
    // The brick fetch's answers and failures go to the bricks and the next frame.
    DomRenkoRefresh::Sink renkoSink;
    renkoSink.mayFetch = [this] { return !modes_.screenshot && isVisible(); };
    renkoSink.fetched = [this](const QByteArray& body) {
        // An answer without bricks keeps those shown, as a failed fetch does.
        if (renko_.take(body, DomRenkoBricks::levelTick(grid_.bookTick())))
            prints_.dropRenkoPrintsBefore(renko_.lastBrickMs());
        else
            renko_.fail(false);
        frames_.repaintSoon = true;
        update();
    };
    renkoSink.failed = [this](bool brickTooSmall) {
        renko_.fail(brickTooSmall);
        frames_.repaintSoon = true;
        update();
    };
    renkoRefresh_.setSink(std::move(renkoSink));
    seed_.restart(seed_.nowMs());

    buildOrderBar();
    if (const std::optional<int> least = orderBar_.leastHeight(minimumHeight(), domLadderMinimumHeight(), minimumWidth()))
        setMinimumHeight(*least);

    surface_.paceTimer = new QTimer(this);
    surface_.paceTimer->setInterval(kFramePacingMs);
    connect(surface_.paceTimer, &QTimer::timeout, this, [this] { paceFrame(); });
    surface_.paceTimer->start();

    retryGpuAdoption();
    connect(GpuProbeNotifier::instance(), &GpuProbeNotifier::verdictReady, this, &DomV2Window::onGpuVerdictReady);

    settings_.columns = loadColumns(settingValue(kColumnsKey).toString());
    applyColumns();
    staticLayerValid_ = false;
    update();

    flowDetector_.setConfig(DomFlowSettings::read());
    frames_.repaintSoon = true;
}

DomV2Window::~DomV2Window()
{
    if (gl_.active())
        writeSettingBehind(QLatin1String(kGpuInitCrashedKey), false);
    surface_.image = QImage();
}

DomLadderParts DomV2Window::parts() const
{
    return {grid_, settings_, switches_, modes_, frames_, staticLayerValid_, surface_, gl_, guards_,
            bookMemory_, bookPanel_, baseline_, paintSnapshot_, scales_, layer_, rowCells_,
            strips_.footprintColumn(), strips_.mtf(), renkoRefresh_, seed_, backfill_, constants_,
            warmup_, quote_, trading_, orders_, stats_, pointer_, targets_, header_, frameLayout_,
            flowDetector_, flowGauges_, resize_, prints_, tapeStrip_, orderBar_, orderDrag_, renko_,
            gamma_, basket_, pacing_};
}

QList<DomColumn> DomV2Window::defaultColumns()
{
    return DomColumns::defaults();
}

QList<DomColumn> DomV2Window::loadColumns(const QString& stored)
{
    return DomColumns::load(stored);
}

QString DomV2Window::serializeColumns(const QList<DomColumn>& columns)
{
    return DomColumns::serialize(columns);
}

void DomV2Window::applyColumns()
{
    setDepthProfileEnabled(DomColumns::isOn(settings_.columns, DomColumns::kDepthProfile));
    setGexEnabled(DomColumns::isOn(settings_.columns, DomColumns::kGexLevels));
    setVolumeBucketsEnabled(DomColumns::isOn(settings_.columns, DomColumns::kVolumeBuckets));
    setTapeStripEnabled(DomColumns::isOn(settings_.columns, DomColumns::kTapeStrip));
    setReconTapeEnabled(DomColumns::isOn(settings_.columns, DomColumns::kReconTape));
    setCumDepthEnabled(DomColumns::isOn(settings_.columns, DomColumns::kCumDepth));
}

void DomV2Window::saveColumns()
{
    writeSettingBehind(kColumnsKey, serializeColumns(settings_.columns));
}

void DomV2Window::setColumns(const QList<DomColumn>& columns, bool save)
{
    settings_.columns = loadColumns(serializeColumns(columns));
    applyColumns();
    if (save)
        saveColumns();
    staticLayerValid_ = false;
    update();
}

double DomV2Window::centreOffsetRows() const
{
    const double tracked = prints_.lastTradeOr(quote_.reference);
    return grid_.rowsFromAnchorOnBookTick(tracked);
}

void DomV2Window::domshotApplyScroll(int absoluteTicks)
{
    settings_.followPrice = false;
    grid_.setScroll(absoluteTicks, 0);
    if (quote_.hasBook)
        rebuildRowsFromMaps();
    else
        update();
}

void DomV2Window::domshotApplyFrac(double frac)
{
    settings_.followPrice = false;
    grid_.setScroll(grid_.scrollTicks(), frac);
    if (quote_.hasBook)
        rebuildRowsFromMaps();
    else
        update();
}

} // namespace veltrane
