#include "selftest/PanelDialogShots.h"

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
#include "selftest/ShotImageCheck.h"
#include "shell/DataSourcesDialog.h"
#include "ui/ApplicationStyle.h"
#include "zorevav/PositionsWindow.h"

#include <QApplication>

#include <functional>
#include <memory>
#include <span>

namespace veltrane {

namespace {

constexpr int kDialogShotPasses = 8;

struct DialogEntry {
    const char* name;
    QSize size;
    std::function<QWidget*(EngineHandle*)> build;
};

// The only dialogs the mode may show; a name outside the table builds nothing.
std::span<const DialogEntry> dialogTable()
{
    static const DialogEntry kDialogs[] = {
        {"conditional_alert", QSize(560, 640), [](EngineHandle*) { return new ConditionalAlertDialog(); }},
        {"log_viewer", QSize(760, 520), [](EngineHandle*) { return new LogViewerWindow(); }},
        {"news_feed", QSize(760, 520), [](EngineHandle*) { return new NewsFeedWindow(nullptr); }},
        {"strategy_builder", QSize(980, 640), [](EngineHandle* engine) { return new StrategyBuilderWindow(engine); }},
        {"twap_slicer", QSize(760, 520), [](EngineHandle*) { return new TwapSlicerWindow(); }},
        {"walkforward", QSize(980, 640), [](EngineHandle* engine) { return new WalkForwardWindow(engine, nullptr); }},
        {"positions", QSize(980, 420), [](EngineHandle* engine) { return new PositionsWindow(engine); }},
        {"data_sources", QSize(600, 640), [](EngineHandle*) { return new DataSourcesDialog(); }},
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
    grabShot(dialog.get()); // the first grab is discarded
    const QImage image = grabShot(dialog.get());
    const bool saved = !path.isEmpty() && image.save(path);
    const ShotCensus census = shotCensus(image);
    const QByteArray tag = QStringLiteral("dialogshot[%1]").arg(name).toUtf8();
    return reportShot(tag.constData(), judgeShot(saved, census), census, image.size(), path, out);
}

} // namespace veltrane
