/*
 * Decides which audio file an event plays and keeps such files decoded in memory before they are
 * needed. cuePathFor loads the settings, gets the built-in pack under way and then resolves the
 * event through the cache in resolvedCues_. A change of either pack folder drops that cache and,
 * once the settings are loaded, starts a new decode on a worker. Workers get copies of what they
 * need, and the engine's fields are set in the second callback given to runOnPool. The lookup and
 * the decoding both take their sources from cueCandidates, so they follow one order.
 */
#include "audio/SoundEngine.h"

#include "audio/SoundEngineParts.h"
#include "services/SettingsBehind.h"
#include "audio/PcmRingSource.h"
#include "audio/SoundManager.h"
#include "audio/SoundSettingsKeys.h"
#include "audio/TonePlayer.h"
#include "services/Logger.h"
#include "services/PoolTask.h"
#include "services/SaveFileCommit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QThreadPool>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>

#include <miniaudio.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <numbers>
#include <vector>

namespace veltrane {
namespace {

// A user's cue longer than this is left to be decoded as it plays.
constexpr ma_uint64 kMaxDecodedCueFrames = 30 * 48000;
// The sample vector grows by this many frames per read; for a stereo file that is 4096 * 2 = 8192
// floats.
constexpr ma_uint64 kDecodeChunkFrames = 4096;
// The marker's name carries this number, so raising it makes the pack be written again over the
// old one. If a tone in the event table changes and this does not, a folder that already has its
// marker keeps the old files.
constexpr int kFactoryPackVersion = 3;
constexpr char kFactoryPackFolder[] = "/sfx-factory";

void writeFactoryPack(const QString& folder)
{
    for (int event = 0; event < kSoundEventCount; ++event) {
        const SoundEventRow* row = soundEventRow(event);
        // lookUpCuePath applies the same test before it points at a pack file, so the two must
        // change together.
        if (row->toneMs <= 0)
            continue;
        QSaveFile file(folder + QLatin1Char('/') + QLatin1String(row->key) + QStringLiteral(".wav"));
        // A tone that cannot be written stays missing; its cue then falls back to the tones in memory.
        if (file.open(QIODevice::WriteOnly)) {
            file.write(synthesizeToneWav(*row));
            commitSaveFile(file, "writeFactoryPack");
        }
    }
}

QString factoryPackFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QLatin1String(kFactoryPackFolder);
}

QString factoryPackMarker(const QString& folder)
{
    return folder + QStringLiteral("/.v%1").arg(kFactoryPackVersion);
}

// Looks for the marker only, not for the tones themselves.
bool factoryPackWritten(const QString& folder)
{
    return QFileInfo::exists(factoryPackMarker(folder));
}

// Any thread: the tones, then the marker that says they are there.
void writeFactoryPackWithMarker(const QString& folder)
{
    // The folder has to be there first, because QSaveFile does not create one.
    QDir().mkpath(folder);
    writeFactoryPack(folder);
    // Comes last so that a run ended halfway leaves no marker and the next run writes the whole
    // pack again. The file stays empty, since only its existence is tested.
    QFile marker(factoryPackMarker(folder));
    marker.open(QIODevice::WriteOnly);
}

// Empty when the file cannot be decoded or is too long to hold in memory.
std::shared_ptr<const SoundEngine::DecodedCue> decodeCueFile(const QString& path)
{
    const QByteArray file = QFile::encodeName(path);
    // Zero channels and a zero rate keep the file's own; only the sample format is converted.
    const ma_decoder_config config = ma_decoder_config_init(ma_format_f32, 0, 0);
    ma_decoder decoder;
    if (ma_decoder_init_file(file.constData(), &config, &decoder) != MA_SUCCESS)
        return {};
    auto cue = std::make_shared<SoundEngine::DecodedCue>();
    cue->channels = decoder.outputChannels;
    cue->sampleRate = decoder.outputSampleRate;
    bool whole = cue->channels > 0;
    while (whole) {
        const std::size_t start = cue->samples.size();
        // Room for a full chunk is made first and then cut to what was read. A stereo file of
        // 10,000 frames reads 4096, 4096 and 1808, so the vector ends at 20,000 floats.
        cue->samples.resize(start + kDecodeChunkFrames * cue->channels);
        ma_uint64 read = 0;
        const ma_result result = ma_decoder_read_pcm_frames(&decoder, cue->samples.data() + start, kDecodeChunkFrames, &read);
        cue->samples.resize(start + read * cue->channels);
        // The limit counts frames, not time: 1,440,000 frames last 30 s at 48000 Hz but about 32.7
        // s at 44100 Hz. Checking after each chunk stops a long file less than one chunk past the
        // limit.
        if (cue->frames() > kMaxDecodedCueFrames)
            whole = false;
        if (result != MA_SUCCESS || read < kDecodeChunkFrames)
            break;
    }
    ma_decoder_uninit(&decoder);
    if (!whole || cue->samples.empty())
        return {};
    return cue;
}

} // namespace

// A folder that happens to carry the cue's name does not count as a file.
bool cueFileExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

void SoundEngine::decodeCuesAhead()
{
    // Raised before the early returns, so even a call that decodes nothing makes results still on
    // their way out of date.
    const int generation = ++cueDecodeGeneration_;
    // Without an application there is no thread to hand the samples back to.
    if (!QCoreApplication::instance() || (isHeadlessAudioRun() && !devicelessMix_))
        return;
    // Each cue's sources in the order they are taken, the built-in pack last: the worker
    // decodes the first that is there, as a cue would resolve.
    QList<QStringList> wanted;
    for (int event = 0; event < kSoundEventCount; ++event) {
        QStringList paths;
        for (const ResolvedCue& candidate : cueCandidates(event))
            paths.append(candidate.path);
        if (const SoundEventRow* row = soundEventRow(event); row && row->toneMs > 0 && !factoryPackDir_.isEmpty())
            paths.append(factoryPackDir_ + QLatin1Char('/') + QLatin1String(row->key) + QStringLiteral(".wav"));
        if (!paths.isEmpty())
            wanted.append(paths);
    }
    // Nothing can refill the map after this, as an older job still running now carries an outdated
    // generation.
    if (wanted.isEmpty()) {
        decodedCues_.clear();
        return;
    }
    runOnPool(
        this,
        [wanted] {
            DecodedCues decoded;
            decoded.thread = QThread::currentThread();
            for (const QStringList& paths : wanted) {
                const auto first = std::find_if(paths.cbegin(), paths.cend(), cueFileExists);
                // Events that resolve to the same file share one entry and one decode.
                if (first == paths.cend() || decoded.cues.contains(*first))
                    continue;
                // A file that cannot be decoded or is too long gets no entry; initCueVoice then
                // opens it by path when it plays.
                if (auto cue = decodeCueFile(*first))
                    decoded.cues.insert(*first, std::move(cue));
            }
            return decoded;
        },
        [this, generation](DecodedCues decoded) {
            // Two quick changes start jobs with generations 1 and 2; in whichever order they
            // finish, only the second may fill the map.
            if (generation != cueDecodeGeneration_)
                return;
            lastCueDecodeThread_ = decoded.thread;
            decodedCues_ = std::move(decoded.cues);
        });
}

QString SoundEngine::resolveCuePath(int event, SoundSource* source) const
{
    auto cached = resolvedCues_.constFind(event);
    if (cached == resolvedCues_.constEnd()) {
        if (!soundEventRow(event)) {
            if (source)
                *source = SoundSource::Silent;
            return QString();
        }
        // A silent result is remembered as well, so a file added later is not seen until
        // forgetCuePaths has run.
        cached = resolvedCues_.insert(event, lookUpCuePath(event));
    }
    if (source)
        *source = cached->source;
    return cached->path;
}

// Lists the sources from strongest to weakest, without checking that the files exist. A source
// that is not set adds no entry, and the built-in pack is left to the callers.
QList<SoundEngine::ResolvedCue> SoundEngine::cueCandidates(int event) const
{
    QList<ResolvedCue> candidates;
    const SoundEventRow* row = soundEventRow(event);
    if (!row)
        return candidates;
    const QString key = QLatin1String(row->key);
    if (const QString pick = eventFile_.value(event); !pick.isEmpty())
        candidates.append({pick, SoundSource::YourPick});
    if (!soundFolder_.isEmpty())
        candidates.append({soundFolder_ + QLatin1Char('/') + key + QStringLiteral(".wav"), SoundSource::SoundFolder});
    // A row without a palette file holds an empty string, so its first character is the
    // terminator.
    if (*row->paletteFile)
        candidates.append({appAudioPath(QLatin1String(row->paletteFile)), SoundSource::ShipPalette});
    if (!hostedPackDir_.isEmpty())
        candidates.append({hostedPackDir_ + QLatin1Char('/') + key + QStringLiteral(".wav"), SoundSource::HostedPack});
    return candidates;
}

SoundEngine::ResolvedCue SoundEngine::lookUpCuePath(int event) const
{
    ++cuePathLookups_;
    for (const ResolvedCue& candidate : cueCandidates(event)) {
        if (cueFileExists(candidate.path))
            return candidate;
    }
    const SoundEventRow* row = soundEventRow(event);
    // Until the factory pack is written there is no built-in cue to point at.
    if (!row || row->toneMs <= 0 || factoryPackDir_.isEmpty())
        return {QString(), SoundSource::Silent};
    return {factoryPackDir_ + QLatin1Char('/') + QLatin1String(row->key) + QStringLiteral(".wav"), SoundSource::BuiltIn};
}

void SoundEngine::ensureFactoryPack()
{
    // While a worker is writing, this returns with factoryPackDir_ still empty rather than write
    // the same files a second time.
    if (!factoryPackDir_.isEmpty() || factoryPackWriting_)
        return;
    const QString folder = factoryPackFolder();
    if (!factoryPackWritten(folder))
        writeFactoryPackWithMarker(folder);
    setFactoryPackDir(folder);
}

void SoundEngine::setFactoryPackDir(const QString& dir)
{
    factoryPackDir_ = dir;
    // Events may have been cached as silent while the folder was unknown. price_cross has no
    // palette file, so with no other source it reaches the pack only after this.
    forgetCuePaths();
    if (settingsLoaded())
        decodeCuesAhead();
}

void SoundEngine::setHostedPackDir(const QString& dir)
{
    hostedPackDir_ = dir;
    forgetCuePaths();
    if (settingsLoaded())
        decodeCuesAhead();
}

bool SoundEngine::playWhileThePackIsWritten(int event)
{
    // The built-in cues are still being written on a worker: the cue is not held for them.
    logFormat(LogLevel::Debug, "SoundEngine: {} plays its tone, the built-in cues are still being written",
              soundEventKey(event));
    return playFallbackTone(event);
}

void SoundEngine::prepareFactoryPackInBackground()
{
    if (!factoryPackDir_.isEmpty() || factoryPackWriting_)
        return;
    const QString folder = factoryPackFolder();
    if (factoryPackWritten(folder)) {
        setFactoryPackDir(folder);
        return;
    }
    // Set before the job starts, so cues asked for meanwhile do not start a second writer.
    factoryPackWriting_ = true;
    // The engine may be gone by the time the pack is written: a program ending meanwhile
    // waits for the writer after destroying its statics.
    runOnPool(
        this,
        [folder] {
            writeFactoryPackWithMarker(folder);
            return true;
        },
        [this, folder](bool) {
            factoryPackWriting_ = false;
            setFactoryPackDir(folder);
        });
}

QString SoundEngine::cuePathFor(int event, SoundSource* source)
{
    if (!soundEventRow(event)) {
        if (source)
            *source = SoundSource::Silent;
        return QString();
    }
    loadSettingsIfNeeded();
    // Must precede the lookup: a pack left by an earlier run is set at once here, and the resolve
    // below can already point at it.
    prepareFactoryPackInBackground();
    return resolveCuePath(event, source);
}


} // namespace veltrane
