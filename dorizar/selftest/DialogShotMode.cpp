#include "selftest/PanelDialogShots.h"

#include "alerts/AlertEntry.h"
#include "engine/EngineHandle.h"
#include "marketdata/DepthBook.h"
#include "panels/duzatools/ConditionalAlertDialog.h"
#include "panels/duzatools/LogViewerWindow.h"
#include "panels/news/NewsFeedWindow.h"
#include "panels/options/StrategyBuilderWindow.h"
#include "panels/planning/TwapSlicerWindow.h"
#include "panels/quant/WalkForwardWindow.h"
#include "selftest/ChartShotSupport.h"
#include "selftest/HarnessSandbox.h"
#include "selftest/JournalShotFixtures.h"
#include "selftest/ShotImageCheck.h"
#include "selftest/ShotTextCensus.h"
#include "shell/DataSourcesDialog.h"
#include "ui/ApplicationStyle.h"
#include "ui/InterfaceTexts.h"
#include "ui/Fnv1a64.h"
#include "ui/RetranslateWidget.h"
#include "zorevav/PositionsModel.h"
#include "zorevav/PositionsWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSaveFile>
#include <QSpinBox>
#include <QTableWidget>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <span>

namespace veltrane {

namespace {

constexpr int kDialogShotPasses = 8;
constexpr int kDialogShotSettleMs = 3000;
// The most history the walk-forward takes; the options window reads its last close.
constexpr int kEsShotBars = 2000;

using ShotFacts = QList<QPair<QString, QString>>;

struct DialogEntry {
    const char* name;
    QSize size;
    std::function<QWidget*(EngineHandle*)> build;
    // What the picture holds, read back from the dialog once it is shown and filled.
    std::function<ShotFacts(QWidget*)> content;
    // Fills the shown dialog (a fetched answer, a run); may be empty.
    std::function<void(QWidget*)> fill = {};
    // True once the dialog has finished what it started when shown (a read off the GUI
    // thread); empty: at once.
    std::function<bool(QWidget*)> settled = {};
};

QString number(double value)
{
    return QString::number(std::lround(value));
}

QString yesNo(bool yes)
{
    return yes ? QStringLiteral("yes") : QStringLiteral("no");
}

// The shown text of the field a form layout labels `label` (colon and case aside).
QString formFieldText(const QWidget* root, const QString& label)
{
    for (const QFormLayout* form : root->findChildren<QFormLayout*>()) {
        for (int row = 0; row < form->rowCount(); ++row) {
            const QLayoutItem* labelItem = form->itemAt(row, QFormLayout::LabelRole);
            const QLayoutItem* fieldItem = form->itemAt(row, QFormLayout::FieldRole);
            const auto* caption = labelItem ? qobject_cast<const QLabel*>(labelItem->widget()) : nullptr;
            if (!caption || !fieldItem || caption->text().remove(QLatin1Char(':')).compare(label, Qt::CaseInsensitive))
                continue;
            if (const auto* edit = qobject_cast<const QLineEdit*>(fieldItem->widget()))
                return edit->text();
            if (const auto* box = qobject_cast<const QComboBox*>(fieldItem->widget()))
                return box->currentText();
        }
    }
    return {};
}

// Half-hour ES bars of a seeded random walk from 5300, one that trades in every window of
// the walk-forward's default split: the series the options and quant windows read (none
// with VELTRANE_SHOT_EMPTY_HISTORY).
void seedEsBars(EngineHandle* engine, int count)
{
    std::vector<EngineBar> bars;
    uint64_t state = 20240615;
    const auto unit = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(state >> 11) / double(1ULL << 53) - 0.5;
    };
    double close = 5300.0;
    for (int i = 0; i < count && !shotHistoryLeftEmpty(); ++i) {
        const double open = close;
        close = open + 3.0 * (unit() + unit() + unit());
        const double high = std::max(open, close) + 1.5 + 2.0 * std::abs(unit());
        const double low = std::min(open, close) - 1.5 - 2.0 * std::abs(unit());
        bars.push_back(EngineBar{1719705600 - 1800 * qint64(count - i), open, high, low, close,
                                 1200.0 + 800.0 * std::abs(unit()), 0.0, 0.0});
    }
    engine->ingestBars(fnv1a64(QStringLiteral("ES")), bars);
}

// A two-condition ES rule as a user would have saved it.
AlertEntry alertFixture()
{
    AlertEntry rule;
    rule.symbol = QStringLiteral("ES");
    rule.note = QStringLiteral("VAH break long");
    rule.cooldown_secs = 300;
    rule.timeframe = QStringLiteral("5m");
    rule.conditions = {
        AlertCondition{AlertCondition::Price, AlertEntry::Above, 5325.25, AlertCondition::And, {}, 0, {}},
        AlertCondition{AlertCondition::Rsi14, AlertEntry::Above, 60.0, AlertCondition::And, {}, 0, {}},
    };
    return rule;
}

QWidget* buildAlertDialog()
{
    if (shotFixtureLeftEmpty())
        return new ConditionalAlertDialog();
    const AlertEntry rule = alertFixture();
    return new ConditionalAlertDialog(nullptr, &rule);
}

ShotFacts alertContent(QWidget* dialog)
{
    const QList<QDoubleSpinBox*> values = dialog->findChildren<QDoubleSpinBox*>();
    const auto set =
        std::count_if(values.begin(), values.end(), [](const QDoubleSpinBox* box) { return box->value() != 0.0; });
    const QString note = formFieldText(dialog, QStringLiteral("Note"));
    return {{QStringLiteral("symbol"), formFieldText(dialog, QStringLiteral("Symbol"))},
            {QStringLiteral("conditions"), QString::number(values.size())},
            {QStringLiteral("set"), QString::number(set)},
            {QStringLiteral("note"), note.isEmpty() ? QStringLiteral("none") : QStringLiteral("filled")}};
}

// Three open paper positions, marked away from their entries (none with VELTRANE_SHOT_EMPTY_BOOK).
QWidget* buildPositionsWindow(EngineHandle* engine)
{
    auto* window = new PositionsWindow(engine);
    if (shotBookLeftEmpty())
        return window;
    const struct {
        const char* symbol;
        const char* side;
        int qty;
        double price;
        double pointValue;
        double mark;
    } positions[] = {
        {"ES", "BUY", 2, 5298.25, 50.0, 5306.75},
        {"NQ", "SELL", 1, 18640.50, 20.0, 18612.25},
        {"CL", "BUY", 3, 78.42, 1000.0, 78.19},
    };
    PositionsModel* model = window->model();
    for (const auto& position : positions) {
        const int row = model->applyFill(QString::fromLatin1(position.symbol), QString::fromLatin1(position.side),
                                         position.qty, position.price, position.pointValue);
        model->markRow(row, position.mark);
    }
    window->updateSummary();
    return window;
}

ShotFacts positionsContent(QWidget* widget)
{
    auto* window = static_cast<PositionsWindow*>(widget);
    return {{QStringLiteral("rows"), QString::number(window->model()->rowCount())},
            {QStringLiteral("empty"), yesNo(window->emptyStateLabel()->isVisible())}};
}

// A short session's log in the sandbox (none with VELTRANE_SHOT_EMPTY_FIXTURE: the file is missing).
QWidget* buildLogViewer()
{
    const QString path = QDir::temp().filePath(QStringLiteral("dialogshot-terminal.log"));
    QFile::remove(path);
    if (!shotFixtureLeftEmpty()) {
        QSaveFile file(path);
        const char* lines[] = {
            "2024-06-30 13:30:00.112 INFO  [app] Veltrane Dorizar started, workspace 'Futures AM' restored",
            "2024-06-30 13:30:00.480 INFO  [feed] stream connected, 14 symbols subscribed",
            "2024-06-30 13:30:01.006 INFO  [broker] paper route ready, account PAPER-01",
            "2024-06-30 13:31:12.250 WARN  [feed] ESU4 depth resync after a sequence gap (3 messages)",
            "2024-06-30 13:31:12.318 INFO  [feed] ESU4 depth resynced, 40 levels a side",
            "2024-06-30 13:42:55.904 INFO  [orders] BUY 2 ES @ 5298.25 filled (paper)",
            "2024-06-30 13:47:03.771 ERR   [news] headline fetch failed: HTTP 503, retrying in 30 s",
            "2024-06-30 13:47:33.802 INFO  [news] headline fetch recovered, 24 headlines",
        };
        if (file.open(QIODevice::WriteOnly)) {
            for (const char* line : lines)
                file.write(QByteArray(line) + '\n');
            file.commit();
        }
    }
    return new LogViewerWindow(nullptr, path);
}

ShotFacts logContent(QWidget* widget)
{
    return {{QStringLiteral("lines"), QString::number(static_cast<LogViewerWindow*>(widget)->shownLines())}};
}

// The news answer VELTRANE_DIALOGSHOT_JSON names, as the feed's fetch delivers it.
void fillNewsFeed(QWidget* widget)
{
    QFile file(qEnvironmentVariable("VELTRANE_DIALOGSHOT_JSON"));
    if (file.open(QIODevice::ReadOnly))
        static_cast<NewsFeedWindow*>(widget)->onFetched(file.readAll());
}

ShotFacts newsContent(QWidget* widget)
{
    auto* window = static_cast<NewsFeedWindow*>(widget);
    return {{QStringLiteral("headlines"), QString::number(window->table()->rowCount())},
            {QStringLiteral("status"), window->statusText()}};
}

// The builder prices off the spot its timer reads from the bars: read it now and rebuild.
void fillStrategyBuilder(QWidget* widget)
{
    auto* window = static_cast<StrategyBuilderWindow*>(widget);
    QMetaObject::invokeMethod(window, "onTick", Qt::DirectConnection);
    window->rebuildLegs();
    window->recomputePayoff();
}

ShotFacts strategyContent(QWidget* widget)
{
    const auto* window = static_cast<StrategyBuilderWindow*>(widget);
    const std::vector<StrategyLeg>& legs = window->legs();
    const auto priced =
        std::count_if(legs.begin(), legs.end(), [](const StrategyLeg& leg) { return leg.premium > 0.0; });
    return {{QStringLiteral("legs"), QString::number(legs.size())},
            {QStringLiteral("priced"), QString::number(priced)},
            {QStringLiteral("spot"), number(window->spot())}};
}

// An ES parent order of 40 over 20 minutes in 8 slices; with VELTRANE_SHOT_EMPTY_FIXTURE the
// window keeps the form it opens with.
void fillTwapSlicer(QWidget* widget)
{
    if (shotFixtureLeftEmpty())
        return;
    auto* window = static_cast<TwapSlicerWindow*>(widget);
    window->symbolEdit()->setText(QStringLiteral("ES"));
    window->qtyBox()->setValue(40);
    window->durationBox()->setValue(20);
    window->slicesBox()->setValue(8);
    window->onParamsChanged();
}

ShotFacts twapContent(QWidget* widget)
{
    const auto* window = static_cast<TwapSlicerWindow*>(widget);
    int planned = 0;
    for (const ChildSlice& slice : window->slices)
        planned += slice.qty;
    return {{QStringLiteral("symbol"), window->symbolEdit()->text()},
            {QStringLiteral("slices"), QString::number(window->slices.size())},
            {QStringLiteral("planned"), QString::number(planned)}};
}

// A run over the most history the window takes, as a user would ask for it.
void runWalkForwardNow(QWidget* widget)
{
    auto* window = static_cast<WalkForwardWindow*>(widget);
    window->totalBarsBox()->setValue(kEsShotBars);
    window->onRunClicked();
}

ShotFacts walkForwardContent(QWidget* widget)
{
    const WalkForwardStatsPanel& stats = static_cast<WalkForwardWindow*>(widget)->stats();
    const auto traded = std::count_if(stats.rows.begin(), stats.rows.end(), [](const WalkForwardRow& row) {
        return row.isSharpe != 0.0 || row.oosSharpe != 0.0;
    });
    return {{QStringLiteral("windows"), QString::number(stats.hasResult ? stats.rows.size() : 0)},
            {QStringLiteral("traded"), QString::number(traded)},
            {QStringLiteral("verdict"), stats.verdict.isEmpty() ? QStringLiteral("none") : stats.verdict}};
}

// The source cards whose title lies inside the picture, how many say live, and how many
// bodies are cut short of their wrapped text.
ShotFacts dataSourcesContent(QWidget* dialog)
{
    int shown = 0;
    int live = 0;
    int clipped = 0;
    for (const QLabel* label : dialog->findChildren<QLabel*>()) {
        const QString role = label->property(kDataSourceRoleProperty).toString();
        const QRect frame(label->mapTo(dialog, QPoint(0, 0)), label->size());
        if (role.isEmpty() || !label->isVisible() || !dialog->rect().contains(frame))
            continue;
        shown += role == QLatin1String("title") ? 1 : 0;
        live += role == QLatin1String("live") ? 1 : 0;
        clipped += role == QLatin1String("body") && label->height() < label->heightForWidth(label->width()) ? 1 : 0;
    }
    return {{QStringLiteral("sources"), QString::number(shown)},
            {QStringLiteral("live"), QString::number(live)},
            {QStringLiteral("clipped"), QString::number(clipped)}};
}

// The only dialogs the mode may show; a name outside the table builds nothing.
std::span<const DialogEntry> dialogTable()
{
    static const DialogEntry kDialogs[] = {
        {"conditional_alert", QSize(560, 640), [](EngineHandle*) { return buildAlertDialog(); }, alertContent},
        {"log_viewer", QSize(760, 520), [](EngineHandle*) { return buildLogViewer(); }, logContent, {},
         [](QWidget* widget) { return !static_cast<LogViewerWindow*>(widget)->reading(); }},
        {"news_feed", QSize(760, 520), [](EngineHandle*) { return new NewsFeedWindow(nullptr); }, newsContent,
         fillNewsFeed},
        {"strategy_builder", QSize(980, 640),
         [](EngineHandle* engine) {
             seedEsBars(engine, kEsShotBars);
             return new StrategyBuilderWindow(engine);
         },
         strategyContent, fillStrategyBuilder},
        {"twap_slicer", QSize(760, 520), [](EngineHandle*) { return new TwapSlicerWindow(); }, twapContent,
         fillTwapSlicer},
        {"walkforward", QSize(980, 640),
         [](EngineHandle* engine) {
             seedEsBars(engine, kEsShotBars);
             return new WalkForwardWindow(engine, nullptr);
         },
         walkForwardContent, runWalkForwardNow},
        {"positions", QSize(980, 420), buildPositionsWindow, positionsContent},
        {"data_sources", QSize(600, 640), [](EngineHandle*) { return new DataSourcesDialog(); }, dataSourcesContent},
    };
    return kDialogs;
}

const DialogEntry* findDialog(const QString& name)
{
    for (const DialogEntry& entry : dialogTable()) {
        if (name == QLatin1String(entry.name))
            return &entry;
    }
    return nullptr;
}

// Serves events until the dialog has settled or the time is up.
void settleDialog(const DialogEntry& entry, QWidget* dialog)
{
    runEventPasses(kDialogShotPasses);
    if (!entry.settled)
        return;
    QElapsedTimer waited;
    waited.start();
    while (!entry.settled(dialog) && waited.elapsed() < kDialogShotSettleMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    runEventPasses(kDialogShotPasses);
}

} // namespace

QStringList dialogShotNames()
{
    QStringList names;
    for (const DialogEntry& entry : dialogTable())
        names.append(QString::fromLatin1(entry.name));
    return names;
}

int runDialogShotMode(QApplication* app, const QString& path, std::FILE* out)
{
    const QString name = qEnvironmentVariable("VELTRANE_DIALOGSHOT_NAME");
    const DialogEntry* entry = findDialog(name);
    if (!entry) {
        std::fprintf(out, "dialogshot: FAIL unknown name '%s'\n", name.toUtf8().constData());
        std::fflush(out);
        return 1;
    }
    // The log viewer reads the log, the positions window the journal and paper book: those
    // of this run's sandbox, never the user's.
    enterHarnessSandbox(app, QStringLiteral("dialogshot"));
    const TemporarySettingsSandbox settings;
    qputenv("VELTRANE_SHOT_NO_NET", "1");
    setDepthClockMs(1719705600000);
    applyApplicationStyle(app);
    EngineHandle engine;
    const std::unique_ptr<QWidget> dialog(entry->build(&engine));
    dialog->resize(shotSizeParameter("VELTRANE_DIALOGSHOT", entry->size));
    dialog->show();
    runEventPasses(kDialogShotPasses);
    if (entry->fill)
        entry->fill(dialog.get());
    settleDialog(*entry, dialog.get());
    // The census reads the dialog as the desk shows it: the desk translates every window it
    // shows, which this mode, having no desk, does here.
    const bool texts = qEnvironmentVariableIsSet("VELTRANE_DIALOGSHOT_TEXTS");
    if (texts) {
        retranslateWidget(dialog.get());
        for (QWidget* child : dialog->findChildren<QWidget*>())
            retranslateWidget(child);
        runEventPasses(kDialogShotPasses);
    }
    grabShot(dialog.get()); // the first grab is discarded
    const QImage image = grabShot(dialog.get());
    const bool saved = !path.isEmpty() && image.save(path);
    const ShotCensus census = shotCensus(image);
    const QByteArray tag = QStringLiteral("dialogshot[%1]").arg(name).toUtf8();
    const int status = reportShot(tag.constData(), judgeShot(saved, census), census, image.size(), path, out);
    reportShotContent(path, entry->content(dialog.get()), out);
    // The language census reads every text the dialog shows, as the panel shot's census does.
    if (texts) {
        for (const QString& text : interfaceTexts(*dialog))
            std::fprintf(out, "panelshot: text %s\n", text.toUtf8().constData());
        std::fflush(out);
    }
    return status;
}

} // namespace veltrane
