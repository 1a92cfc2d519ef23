#include "voice/NeuralTtsVoice.h"

#include "audio/SoundEngine.h"
#include "voice/VoiceModelSync.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace veltrane {
namespace {

constexpr char kNeuralModelFolder[] = "vits-piper-en_US-libritts-high";
constexpr char kNeuralModelMissingText[] =
    "voice model not found (run scripts/dorizar/fetch-squawk-model.ps1 or set squawk/model_dir)";

} // namespace

bool isModelDirValid(const QString& dir)
{
    return !dir.isEmpty() && QFileInfo(dir + QStringLiteral("/tokens.txt")).isFile();
}

QString squawkHelperPath()
{
    return helperExePath(QStringLiteral("veltrane-squawk-helper"));
}

QString neuralVoiceModelDir()
{
    const QString configured = QSettings().value(QLatin1String(NeuralTtsVoice::kModelDirKey)).toString();
    if (isModelDirValid(configured))
        return configured;
    // A model folder named in the environment is the only one looked at.
    const QString fromEnv = qEnvironmentVariable("VELTRANE_SQUAWK_MODEL_DIR");
    if (!fromEnv.isEmpty())
        return isModelDirValid(fromEnv) ? fromEnv : QString();
    const QString folder = QString::fromLatin1(kNeuralModelFolder);
    const QString candidates[] = {
        QCoreApplication::applicationDirPath() + QStringLiteral("/models/squawk/") + folder,
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/squawk-voices/") + folder,
        VoiceModelSync::hostedModelDir(),
    };
    for (const QString& dir : candidates) {
        if (isModelDirValid(dir))
            return dir;
    }
    return QString();
}

bool neuralHelperCheck(QString* reason)
{
    const QString helper = squawkHelperPath();
    if (!QFileInfo::exists(helper)) {
        if (reason)
            *reason = QStringLiteral("speech helper not found at %1").arg(helper);
        return false;
    }
    if (neuralVoiceModelDir().isEmpty()) {
        if (reason)
            *reason = QString::fromUtf8(kNeuralModelMissingText);
        return false;
    }
    return true;
}

bool NeuralTtsVoice::isAvailable(QString* reason)
{
    if (isHeadlessAudioRun()) {
        if (reason)
            *reason = QString::fromUtf8(kHeadlessReason);
        return false;
    }
    if (failed) {
        if (reason)
            *reason = failReason;
        return false;
    }
    return neuralHelperCheck(reason);
}

bool NeuralTtsVoice::speak(const QString& /*text*/, int /*tier*/)
{
    // The helper protocol is not built yet: nothing is heard, so nothing is accepted.
    return false;
}

} // namespace veltrane
