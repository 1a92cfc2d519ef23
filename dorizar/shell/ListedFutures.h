// Futures roots the main shell treats as listed contracts. Header-only until the
// shell area has a library of its own; the market data core reads it too.
#pragma once

#include <QString>
#include <QStringView>

#include <array>

namespace veltrane {

inline constexpr std::array<const char16_t*, 46> kListedFuturesRoots = {
    u"ES",  u"NQ",  u"YM",  u"RTY", u"MES", u"MNQ", u"MYM", u"M2K", u"CL",  u"MCL",
    u"QM",  u"GC",  u"MGC", u"SI",  u"SIL", u"HG",  u"PL",  u"PA",  u"NG",  u"QG",
    u"RB",  u"HO",  u"ZB",  u"ZN",  u"ZF",  u"ZT",  u"UB",  u"ZC",  u"ZS",  u"ZW",
    u"ZL",  u"ZM",  u"ZO",  u"HE",  u"LE",  u"GF",  u"6E",  u"6B",  u"6J",  u"6A",
    u"6C",  u"6S",  u"6M",  u"6N",  u"DX",  u"VX"};

// A root, or a root with at most three more characters (month code and year digits).
// Eurex symbols join when the shell's Eurex table is built.
inline bool isListedFuturesRoot(const QString& symbol)
{
    const QString text = symbol.trimmed().toUpper();
    if (text.isEmpty())
        return false;
    for (const char16_t* root : kListedFuturesRoots) {
        const QStringView rootView(root);
        if (text.startsWith(rootView) && text.size() - rootView.size() <= 3)
            return true;
    }
    return false;
}

} // namespace veltrane
