/*
 * Escapes the three markup characters; the ampersand goes first so the entities added later stay
 * intact.
 */
#include "voice/TtsVoice.h"

namespace veltrane {

QString xmlEscapeForSapi(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    escaped.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    escaped.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return escaped;
}

} // namespace veltrane
