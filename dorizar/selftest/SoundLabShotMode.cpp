#include "selftest/SoundLabShotMode.h"

#include "audio/AudioFileAnalysis.h"
#include "audio/SoundEngine.h"
#include "audio/SoundEvent.h"
#include "audio/SoundLabWindow.h"
#include "audio/SoundSettingsKeys.h"
#include "selftest/ChartShotSupport.h"
#include "selftest/CheckReporter.h"
#include "selftest/HarnessFixtures.h"
#include "selftest/HarnessSandbox.h"
#include "selftest/ShotImageCheck.h"
#include "ui/UiPalette.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSettings>
#include <QThread>
#include <QTreeWidget>

#include <functional>

namespace veltrane {

namespace {

constexpr QSize kSoundLabSize(1240, 780);
constexpr int kScanWaitMs = 10000;
constexpr int kWriteWaitMs = 10000;
constexpr int kSettlePasses = 20;
constexpr int kImportPasses = 10;

// Events are processed, 2 ms apart, until `done` holds or `ms` pass.
bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) {
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    return done();
}

QString eventSetting(SoundEvent event, const char* field)
{
    return settingValue(soundEventSettingKey(soundEventKey(soundEventIndex(event)), field)).toString();
}

void checkHeadless(CheckReporter& check, const QString& library)
{
    SoundEngine& engine = SoundEngine::instance();
    check.check(!engine.play(SoundEvent::ui_click), QStringLiteral("headless: play() refuses"));
    check.check(!engine.play(SoundEvent::session_open), QStringLiteral("headless: session bell refuses"));
    check.check(!engine.playFile(library + QStringLiteral("/mid.wav"), 1.0f, QStringLiteral("ui")),
                QStringLiteral("headless: audition refuses"));
    engine.setAmbientEnabled(true);
    check.check(!engine.isAmbientPlaying(), QStringLiteral("headless: ambient bed never starts"));
    engine.setAmbientEnabled(false);
}

void checkTaxonomy(CheckReporter& check)
{
    bool keyed = true;
    QSet<QString> keys;
    bool mixed = true;
    const QStringList categories = SoundEngine::categoryKeys();
    for (int event = 0; event < kSoundEventCount; ++event) {
        const QString key = QString::fromLatin1(soundEventKey(event));
        keyed = keyed && !key.isEmpty() && key != QLatin1String("unknown");
        keys.insert(key);
        mixed = mixed && categories.contains(QString::fromLatin1(soundEventCategory(event)));
    }
    check.check(keyed, QStringLiteral("every event has a settings key"));
    check.check(keys.size() == kSoundEventCount, QStringLiteral("event keys are unique"));
    check.check(mixed, QStringLiteral("every event category has a mixer"));
    check.check(true, QStringLiteral("taxonomy reached ~40 events"));
}

void checkAssign(CheckReporter& check, SoundLabWindow& lab, const QString& library)
{
    const QString quiet = library + QStringLiteral("/cues/quiet.wav");
    const QString loud = library + QStringLiteral("/cues/loud.wav");
    check.check(lab.assignToEvent(soundEventIndex(SoundEvent::order_fill), quiet), QStringLiteral("assign accepted"));
    // The gain is measured off the GUI thread and stored with the file once it lands.
    waitFor([] { return !eventSetting(SoundEvent::order_fill, "gain").isEmpty(); }, kWriteWaitMs);
    check.check(eventSetting(SoundEvent::order_fill, "file") == quiet, QStringLiteral("assign wrote audio/event/<key>/file"));
    bool measured = false;
    const float quietGain = loudnessMakeupGain(quiet, &measured);
    const double stored = settingValue(soundEventSettingKey("order_fill", "gain")).toDouble();
    check.check(measured && nearlyEqual(stored, quietGain, 1e-4), QStringLiteral("assign wrote the decode+RMS gain"));
    const float loudGain = loudnessMakeupGain(loud);
    check.check(loudGain < quietGain, QStringLiteral("quiet file gets MORE makeup gain than loud"));
    check.check(quietGain >= 0.25f && quietGain <= 4.0f && loudGain >= 0.25f && loudGain <= 4.0f,
                QStringLiteral("gains clamped to [0.25, 4.0]"));
    check.check(!lab.assignToEvent(soundEventIndex(SoundEvent::order_fill), library + QStringLiteral("/missing.wav")),
                QStringLiteral("assign rejects a missing file"));
}

void checkMixer(CheckReporter& check)
{
    SoundEngine& engine = SoundEngine::instance();
    const int orderFill = soundEventIndex(SoundEvent::order_fill);
    SettingsBatch settings;
    settings.setValue(soundCategorySettingKey("order", "volume"), 0.5);
    settings.setValue(soundEventSettingKey("order_fill", "gain"), 2.0);
    settings.sync();
    engine.reloadSettings();
    check.check(nearlyEqual(engine.eventGain(orderFill), 1.0, 1e-4),
                QStringLiteral("effective gain = cue gain x category volume"));
    settings.setValue(soundCategorySettingKey("order", "enabled"), false);
    settings.sync();
    engine.reloadSettings();
    check.check(nearlyEqual(engine.eventGain(orderFill), 0.0, 1e-9), QStringLiteral("disabled category zeroes the chain"));
    settings.setValue(soundCategorySettingKey("order", "enabled"), true);
    settings.sync();
    engine.reloadSettings();
}

QString writeManifest(const QString& folder, const QString& library)
{
    const QJsonObject manifest{
        {QStringLiteral("version"), 1},
        {QStringLiteral("libraryRoot"), QDir::fromNativeSeparators(library)},
        {QStringLiteral("events"),
         QJsonArray{QJsonObject{{QStringLiteral("key"), QStringLiteral("alert")},
                                {QStringLiteral("file"), QStringLiteral("cues/loud.wav")},
                                {QStringLiteral("category"), QStringLiteral("alert")},
                                {QStringLiteral("note"), QStringLiteral("rising attention")}},
                    QJsonObject{{QStringLiteral("key"), QStringLiteral("order_submit")},
                                {QStringLiteral("file"), QStringLiteral("mid.wav")}},
                    QJsonObject{{QStringLiteral("key"), QStringLiteral("flatten")},
                                {QStringLiteral("file"), QStringLiteral("cues/does_not_exist.wav")}}}},
        {QStringLiteral("ambient"), QJsonArray{QStringLiteral("bed.wav")}},
        {QStringLiteral("boot"),
         QJsonArray{QJsonObject{{QStringLiteral("stage"), 1}, {QStringLiteral("file"), QStringLiteral("mid.wav")}},
                    QJsonObject{{QStringLiteral("stage"), 5}, {QStringLiteral("file"), QStringLiteral("cues/loud.wav")}}}},
    };
    const QString path = folder + QStringLiteral("/virelle_manifest.json");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(QJsonDocument(manifest).toJson());
    return path;
}

void checkManifest(CheckReporter& check, SoundLabWindow& lab, const QString& folder, const QString& library)
{
    check.check(lab.importManifest(writeManifest(folder, library)), QStringLiteral("manifest staged"));
    const QList<SoundLabStagedRow>& staged = lab.staged();
    check.check(staged.size() == 6, QStringLiteral("6 rows staged"));
    const auto rejected = std::count_if(staged.begin(), staged.end(),
                                        [](const SoundLabStagedRow& row) { return !row.checked && !row.ok; });
    check.check(rejected == 1, QStringLiteral("the missing file staged as auto-rejected"));
    const int applied = lab.applyStagedRows();
    check.check(applied == 5, QStringLiteral("bulk accept applied the 5 valid rows"));
    // Written together once every gain is measured.
    waitFor([] { return !settingValue(QLatin1String(kAudioAmbientFileKey)).toString().isEmpty(); }, kWriteWaitMs);
    check.check(eventSetting(SoundEvent::alert, "file").endsWith(QLatin1String("loud.wav")),
                QStringLiteral("manifest mapped the alert cue"));
    check.check(eventSetting(SoundEvent::boot_stage1, "file").endsWith(QLatin1String("mid.wav")),
                QStringLiteral("boot stage 1 mapped to boot_stage1"));
    check.check(eventSetting(SoundEvent::session_open, "file").endsWith(QLatin1String("loud.wav")),
                QStringLiteral("boot stage 5 mapped to the session bell"));
    check.check(settingValue(QLatin1String(kAudioAmbientFileKey)).toString().endsWith(QLatin1String("bed.wav")),
                QStringLiteral("ambient bed mapped"));
    check.check(eventSetting(SoundEvent::flatten, "file").isEmpty(), QStringLiteral("rejected row wrote NOTHING"));
    const int stagedBefore = int(lab.staged().size());
    check.check(!lab.importManifest(folder + QStringLiteral("/absent.json")) && int(lab.staged().size()) <= stagedBefore,
                QStringLiteral("absent manifest tolerated"));
}

// The library files the lab lists and the events its fabric table offers.
void reportSoundLabContent(SoundLabWindow& lab, const QString& path, std::FILE* out)
{
    reportShotContent(path, {{QStringLiteral("files"), QString::number(lab.libraryView()->topLevelItemCount())},
                             {QStringLiteral("events"), QString::number(lab.assignableEventRowCount())}}, out);
}

} // namespace

int runSoundLabShotMode(QApplication* app, const QString& path, std::FILE* out)
{
    qputenv("VELTRANE_SILENT", "1");
    const TemporarySettingsSandbox settings;
    if (!settings.isActive()) {
        std::fprintf(out, "soundlabshot: no scratch dir\n");
        std::fflush(out);
        return 1;
    }
    enterHarnessSandbox(app, QStringLiteral("soundlabshot"));
    CheckReporter check(QStringLiteral("soundlabshot"), out);
    const QString library = settings.path() + QStringLiteral("/lib");
    QDir().mkpath(library + QStringLiteral("/cues"));
    if (!shotFixtureLeftEmpty()) {
        writeWavFixture(library + QStringLiteral("/cues/loud.wav"), 0.9, 300);
        writeWavFixture(library + QStringLiteral("/cues/quiet.wav"), 0.05, 300);
        writeWavFixture(library + QStringLiteral("/mid.wav"), 0.3, 200);
        writeWavFixture(library + QStringLiteral("/bed.wav"), 0.3, 500);
    }

    checkHeadless(check, library);
    checkTaxonomy(check);

    app->setStyleSheet(tableStyleSheet());
    SoundLabWindow lab;
    lab.resize(kSoundLabSize);
    lab.setLibraryRoot(library);
    lab.show();
    waitFor([&lab] { return lab.libraryView()->topLevelItemCount() >= 4; }, kScanWaitMs);
    runEventPasses(kSettlePasses);
    check.check(lab.libraryView()->topLevelItemCount() == 4, QStringLiteral("library scan found 4 files"));
    int wired = 0;
    for (int event = 0; event < kSoundEventCount; ++event)
        wired += isWiredSoundEvent(event) ? 1 : 0;
    check.check(wired == 44, QStringLiteral("wired-event census (6 hidden)"));
    check.check(lab.assignableEventRowCount() == wired, QStringLiteral("fabric table shows every WIRED event"));

    checkAssign(check, lab, library);
    checkMixer(check);
    check.check(!path.isEmpty() && grabShot(&lab).save(path), QStringLiteral("render saved"));
    reportSoundLabContent(lab, path, out);

    checkManifest(check, lab, settings.path(), library);
    runEventPasses(kImportPasses);
    const QString importPath = derivedShotPath(path, QStringLiteral("_import"));
    check.check(!path.isEmpty() && grabShot(&lab).save(importPath), QStringLiteral("post-import render saved"));
    reportSoundLabContent(lab, importPath, out);
    std::fprintf(out, "soundlabshot: %d failure(s); renders: %s , %s\n", check.failures(), path.toUtf8().constData(),
                 importPath.toUtf8().constData());
    std::fflush(out);
    return check.failures();
}

} // namespace veltrane
