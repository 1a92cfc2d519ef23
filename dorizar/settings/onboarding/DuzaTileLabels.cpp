#include "settings/onboarding/DuzaTileLabels.h"

#include <array>
#include <initializer_list>

namespace veltrane {

namespace {

struct DuzaTileRow {
    const char* id;
    std::initializer_list<const char*> captions;
};

const std::array<DuzaTileRow, 5>& duzaTileRows()
{
    static const std::array<DuzaTileRow, 5> rows{{
        {"crypto-duza", {"CHART", "DOM", "TAPE", "IV TERM", "FUNDING", "OPEN INTEREST", "PEG BOARD"}},
        {"options-duza",
         {"CHART", "OPTIONS CHAIN", "GREEKS", "VOL SURFACE", "VOL CONE", "VOL TERM", "STRATEGY", "GEX PROFILE"}},
        {"equity-research",
         {"CHART", "CATALYSTS", "SECURITY MASTER", "FUNDAMENTALS", "ATTENTION", "ANALYST RATINGS", "OWNERSHIP",
          "INSIDERS", "BUYBACKS", "PROFILE", "BLUEPRINT", "SHORT INTEREST", "EARNINGS", "OPTIONS CHAIN",
          "GEX PROFILE"}},
        {"fx-duza",
         {"FX MATRIX", "CCY STRENGTH", "YIELD SPREADS", "CENTRAL BANKS", "SWAP LINES", "GLOBAL MACRO", "EU MACRO",
          "BRAZIL"}},
        {"command-center", {"CHART", "DOM", "TAPE", "WORLD MAP", "SECTORS", "WATCHLIST", "BREADTH", "NEWS"}},
    }};
    return rows;
}

} // namespace

QStringList duzaTileLabels(const QString& duzaId)
{
    for (const DuzaTileRow& row : duzaTileRows()) {
        if (duzaId != QLatin1String(row.id))
            continue;
        QStringList captions;
        for (const char* caption : row.captions)
            captions << QString::fromLatin1(caption);
        return captions;
    }
    return {};
}

} // namespace veltrane
