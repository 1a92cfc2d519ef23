#include "selftest/SfxBundleMode.h"

#include "audio/AudioFileAnalysis.h"
#include "audio/SoundEngine.h"
#include "audio/SoundEvent.h"
#include "selftest/CheckReporter.h"
#include "selftest/HarnessSandbox.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace veltrane {

SoundSourceVerdict describeSoundSource(SoundEngine& engine, int event, const QString& label)
{
    SoundSource source = SoundSource::Silent;
    const QString path = engine.cuePathFor(event, &source);
    SoundSourceVerdict verdict;
    verdict.passed = source == SoundSource::ShipPalette && !path.isEmpty() && QFileInfo(path).isFile();
    verdict.label = verdict.passed ? label
                                   : QStringLiteral("%1 (tier=%2 path=%3)").arg(label, soundSourceLabel(source), path);
    return verdict;
}

namespace {

// Points the engine at another cue folder while alive, when one is given.
class AudioFolderOverride {
public:
    AudioFolderOverride(SoundEngine& engine, const QString& folder) : engine_(engine), previous_(engine.audioDir())
    {
        if (!folder.isEmpty() && folder != previous_)
            engine_.setAudioDir(folder);
    }
    ~AudioFolderOverride()
    {
        if (engine_.audioDir() != previous_)
            engine_.setAudioDir(previous_);
    }
    AudioFolderOverride(const AudioFolderOverride&) = delete;
    AudioFolderOverride& operator=(const AudioFolderOverride&) = delete;

private:
    SoundEngine& engine_;
    QString previous_;
};

} // namespace

int runSfxBundleMode(const QString& selectorValue, std::FILE* out)
{
    return runSfxBundleMode(selectorValue, QString(), out);
}

int runSfxBundleMode(const QString& selectorValue, const QString& audioFolder, std::FILE* out)
{
    qputenv("VELTRANE_SILENT", "1");
    const TemporarySettingsSandbox settings;
    // The factory cues the engine writes on first use land in the test locations.
    QStandardPaths::setTestModeEnabled(true);
    SoundEngine& engine = SoundEngine::instance();
    const AudioFolderOverride folder(engine, audioFolder);

    QStringList lines;
    CheckReporter report(QStringLiteral("sfxbundle"), out);
    report.keepLinesIn(&lines);
    const auto source = [&](SoundEvent event, const char* label) {
        const SoundSourceVerdict verdict = describeSoundSource(engine, soundEventIndex(event), QString::fromUtf8(label));
        report.check(verdict.passed, verdict.label);
    };
    const auto resolvesTo = [&](SoundEvent event, const QString& file) {
        return engine.cuePathFor(event).endsWith(file);
    };
    const auto kindOf = [&](SoundEvent event) {
        SoundSource kind = SoundSource::Silent;
        engine.cuePathFor(event, &kind);
        return kind;
    };

    report.check(isHeadlessAudioRun(), QStringLiteral("headless guard active (no device / no playback)"));
    report.check(!engine.play(SoundEvent::order_fill), QStringLiteral("play() refuses under the guard"));
    report.check(!engine.play(SoundEvent::alert_info), QStringLiteral("alert floor refuses under the guard"));
    source(SoundEvent::order_fill, "OrderFilled -> ship palette file");
    source(SoundEvent::alert_info, "AlertInfo -> ship palette file (new floor)");
    source(SoundEvent::connect, "Connected -> ship palette file");
    source(SoundEvent::session_cash_open, "SessionCashOpen -> ship palette file");
    source(SoundEvent::alert, "AlertTriggered -> founder music SFX (psycho)");
    source(SoundEvent::alert_critical, "AlertCritical -> founder music SFX (psycho2)");
    source(SoundEvent::order_target_hit, "OrderTargetHit -> ship palette file");
    const QString target = engine.cuePathFor(SoundEvent::order_target_hit);
    report.check(target.endsWith(QLatin1String("trade-target-chime.wav")),
                 QStringLiteral("OrderTargetHit resolves to trade-target-chime.wav (got %1)").arg(target));
    const struct {
        SoundEvent event;
        const char* file;
    } tradeCues[] = {
        {SoundEvent::order_fill, "trade-fill-anime.wav"},       {SoundEvent::order_partial, "trade-partial-anime.wav"},
        {SoundEvent::order_stop_hit, "trade-stop-anime.wav"},   {SoundEvent::flatten, "trade-flatten-anime.wav"},
        {SoundEvent::order_cancel, "trade-cancel-anime.wav"},
    };
    for (const auto& cue : tradeCues) {
        const QString file = QString::fromLatin1(cue.file);
        report.check(resolvesTo(cue.event, file), QStringLiteral("trade cue resolves to %1 (got %2)")
                                                      .arg(file, engine.cuePathFor(cue.event)));
    }
    source(SoundEvent::session_open, "SessionOpen -> founder music SFX (hybrid)");
    const double seconds = audioFileDurationSec(engine.cuePathFor(SoundEvent::alert));
    report.check(seconds > 0.2 && seconds < 2.0,
                 QStringLiteral("founder SFX wav DECODES (AlertTriggered dur=%1s)").arg(seconds, 0, 'f', 2));
    report.check(soundSourceLabel(SoundSource::ShipPalette) == QLatin1String("ship palette"),
                 QStringLiteral("Bundled tier names itself 'ship palette'"));
    report.check(kindOf(SoundEvent::price_cross) != SoundSource::ShipPalette,
                 QStringLiteral("unmapped PriceCross does NOT promote to Bundled"));
    report.check(kindOf(SoundEvent::boot_stage1) != SoundSource::ShipPalette,
                 QStringLiteral("BootStage1 (launch 808) stays OFF the palette"));

    report.note(QStringLiteral("sfxbundle: %1 (%2 failure(s))")
                    .arg(report.failures() == 0 ? QStringLiteral("ALL PASS") : QStringLiteral("FAILED"),
                         QString::number(report.failures())));
    if (!selectorValue.isEmpty() && selectorValue != QLatin1String("1")) {
        QFile file(selectorValue);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            file.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
    }
    return report.failures();
}

} // namespace veltrane
