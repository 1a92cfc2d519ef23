// Where a fill came from, in one word: "live", "imported", "paper" or "simulated".
#pragma once

#include <QString>

namespace veltrane {

// `account` is the trade's account word ("LIVE", "PAPER", "SIM" or empty); `source` the
// fill's source tag (empty when the terminal recorded it, an import preset id, or
// "SIM_THEO" for a synthetic option leg).
inline QString fillProvenanceWord(const QString& account, const QString& source)
{
    const auto is = [](const QString& text, const char* word) {
        return text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    };
    if (is(source, "SIM_THEO") || is(account, "SIM"))
        return QStringLiteral("simulated");
    if (!source.isEmpty())
        return QStringLiteral("imported");
    if (is(account, "LIVE"))
        return QStringLiteral("live");
    return QStringLiteral("paper");
}

// Not a real brokerage fill.
inline bool isSimulatedFill(const QString& account, const QString& source)
{
    const QString word = fillProvenanceWord(account, source);
    return word == QLatin1String("simulated") || word == QLatin1String("paper");
}

} // namespace veltrane
