// Where a journal fill came from, as the local feeds word it for the programs that read them.
#pragma once

#include <QString>

namespace veltrane {

// "simulated" for a synthetic option leg ("SIM_THEO") or the drills' account "SIM",
// "imported" for any other source, "live" for the terminal's own fill on the account
// "LIVE", else "paper". Letter case is ignored.
inline QString fillProvenanceWord(const QString& account, const QString& source)
{
    if (source.compare(QLatin1String("SIM_THEO"), Qt::CaseInsensitive) == 0
        || account.compare(QLatin1String("SIM"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("simulated");
    if (!source.isEmpty())
        return QStringLiteral("imported");
    if (account.compare(QLatin1String("LIVE"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("live");
    return QStringLiteral("paper");
}

// No real money moved: a simulated or a paper fill.
inline bool isSimulatedFill(const QString& account, const QString& source)
{
    const QString word = fillProvenanceWord(account, source);
    return word == QLatin1String("simulated") || word == QLatin1String("paper");
}

} // namespace veltrane
