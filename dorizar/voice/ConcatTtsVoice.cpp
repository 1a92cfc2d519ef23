#include "voice/ConcatTtsVoice.h"

namespace veltrane {

ConcatTtsVoice::ConcatTtsVoice(QObject* parent) : TtsVoice(parent), neural_(new NeuralTtsVoice(this))
{
    connect(neural_, &TtsVoice::speechFinished, this, &TtsVoice::speechFinished);
}

bool ConcatTtsVoice::resolveClips(const QString& /*line*/, QStringList* clips) const
{
    if (clips)
        clips->clear();
    return false;
}

} // namespace veltrane
