#include "voice/SpokenAliases.h"

#include <array>

namespace veltrane {

namespace {

struct SpokenAlias {
    const char* form;
    const char* ticker;
};

// Mishearings of the recognizer ("mascot", "mass that's") stand beside the real names.
constexpr std::array<SpokenAlias, 42> kSpokenAliases{{
    {"nasdaq", "NQ"}, {"the nasdaq", "NQ"}, {"nasdaq one hundred", "NQ"}, {"n q", "NQ"}, {"marquee", "NQ"},
    {"mascot", "NQ"}, {"nasdack", "NQ"}, {"nas dack", "NQ"}, {"nasdaq's", "NQ"}, {"mass that's", "NQ"},
    {"s and p", "ES"}, {"s and p five hundred", "ES"}, {"spoo", "ES"}, {"spooz", "ES"}, {"e s", "ES"},
    {"dow", "YM"}, {"the dow", "YM"}, {"y m", "YM"},
    {"russell", "RTY"}, {"the russell", "RTY"}, {"r t y", "RTY"},
    {"crude", "CL"}, {"crude oil", "CL"}, {"oil", "CL"}, {"c l", "CL"},
    {"gold", "GC"}, {"g c", "GC"},
    {"silver", "SI"}, {"s i", "SI"},
    {"bonds", "ZB"}, {"long bond", "ZB"}, {"the long bond", "ZB"}, {"z b", "ZB"},
    {"tens", "ZN"}, {"ten year", "ZN"}, {"ten years", "ZN"}, {"z n", "ZN"},
    {"euro", "6E"},
    {"pound", "6B"},
    {"yen", "6J"},
    {"q q q", "QQQ"},
    {"s p y", "SPY"},
}};

}  // namespace

QHash<QString, QString> spokenSymbolAliases()
{
    static const QHash<QString, QString> aliases = [] {
        QHash<QString, QString> built;
        built.reserve(int(kSpokenAliases.size()));
        for (const SpokenAlias& alias : kSpokenAliases)
            built.insert(QString::fromLatin1(alias.form), QString::fromLatin1(alias.ticker));
        return built;
    }();
    return aliases;
}

}  // namespace veltrane
