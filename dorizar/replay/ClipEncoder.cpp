/*
 * Hands out clip encoders from a module that is loaded at run time instead of linked in. Both
 * public functions go through one lookup whose answer is shared by the whole process. Preloading
 * on a pool thread therefore spares the first open the load.
 */
#include "replay/ClipEncoder.h"

#include "replay/ClipEncoderModule.h"
#include "services/Logger.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QThreadPool>

#include <mutex>

namespace veltrane {

namespace {

constexpr char kClipStepLoad[] = "Loading the video encoder";

QString clipModuleFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

// Loaded once and kept for the process: the encoders it made live in its code.
ClipEncoderEntry clipEncoderEntry()
{
    // The static is set once, and threads that arrive meanwhile wait for it. A failed load is kept
    // too: later calls get the same null without another try.
    static const ClipEncoderEntry entry = [] {
        QLibrary module(clipModuleFolder() + QLatin1Char('/') + QLatin1String(VELTRANE_CLIP_CODEC_FILE));
        const auto found = reinterpret_cast<ClipEncoderEntry>(module.resolve(kClipEncoderEntry));
        if (!found)
            logFormat(LogLevel::Error, "clip encoder: {} could not be loaded — {}", VELTRANE_CLIP_CODEC_FILE,
                      module.errorString().toStdString());
        return found;
    }();
    return entry;
}

} // namespace

void preloadClipEncoder()
{
    static std::once_flag asked;
    std::call_once(asked, [] { QThreadPool::globalInstance()->start([] { clipEncoderEntry(); }); });
}

std::unique_ptr<ClipEncoder> createClipEncoder(const ClipEncoderOptions& options, QString* error)
{
    const ClipEncoderEntry open = clipEncoderEntry();
    if (!open) {
        // No step code exists here, so eight zeros fill the usual form: "Loading the video encoder
        // failed (0x00000000)".
        if (error)
            *error = QStringLiteral("%1 failed (0x%2)").arg(QLatin1String(kClipStepLoad),
                                                            QString::number(0u, 16).rightJustified(8, QLatin1Char('0')));
        return nullptr;
    }
    return std::unique_ptr<ClipEncoder>(open(&options, error));
}

} // namespace veltrane
