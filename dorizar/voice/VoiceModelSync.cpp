#include "voice/VoiceModelSync.h"

#include <QStandardPaths>

namespace veltrane {

QString VoiceModelSync::hostedDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/squawk-hosted");
}

QString VoiceModelSync::hostedModelDir()
{
    return hostedDir() + QStringLiteral("/vits-piper-en_US-libritts-high");
}

} // namespace veltrane
