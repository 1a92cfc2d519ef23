/*
 * Keeps one process-wide colour set that callers read through a const reference and the theme
 * switch overwrites in place, so a reference taken earlier sees the new colours once they are
 * installed. The other functions hold no changing state: two search constant tables to shorten
 * entity names and jurisdictions for labels, and one turns elapsed time into a reveal fraction.
 */
#include "panels/fundamentals/CorporateBlueprintPalette.h"

#include <algorithm>
#include <iterator>

namespace veltrane {

namespace {

CorporateBlueprintColors& liveBlueprintColors()
{
    static CorporateBlueprintColors colors;
    return colors;
}

const CorporateBlueprintColors& lightBlueprintColors()
{
    static const CorporateBlueprintColors light{
        QColor(0xf3, 0xef, 0xea), QColor(0xff, 0xff, 0xff), QColor(0xff, 0xff, 0xff), QColor(0, 0, 0, 26),
        QColor(0, 0, 0, 34),      QColor(0, 0, 0, 38),      QColor(0x15, 0x6e, 0x44), QColor(0x1d, 0x4e, 0xb0),
        QColor(0x8c, 0x60, 0x10), QColor(0x5c, 0x60, 0x6a), QColor(0x6e, 0x34, 0x9e)};
    return light;
}

// Longer forms come before the shorter forms they end with.
constexpr const char* kLegalForms[] = {
    "LLC",   "L.L.C.", "Inc.", "Inc", "Corp.", "Corp",     "Corporation", "Pte. Ltd.", "Ltd.", "Pte Ltd", "Pty Ltd",
    "Ltd",   "Limited", "GmbH", "B.V.", "BV",   "S.a.r.l.", "SARL",        "S.A.",      "SA",   "K.K.",    "ULC",
    "L.P.",  "LLP",    "LP",   "PLC", "AG",    "AB",       "SAS",         "SRL",       "ApS",  "Oy",      "Kft",
    "s.r.o."};

struct JurisdictionName {
    const char* name;
    const char* code;
};

// Names are compared whole, so an alternative spelling needs its own row; South Korea and Korea
// both give KR.
constexpr JurisdictionName kJurisdictionCodes[] = {
    {"Delaware", "DE"},        {"California", "CA"},          {"Nevada", "NV"},
    {"Texas", "TX"},           {"New York", "NY"},            {"Florida", "FL"},
    {"Washington", "WA"},      {"Massachusetts", "MA"},       {"Virginia", "VA"},
    {"United Kingdom", "UK"},  {"England and Wales", "UK"},   {"Netherlands", "NL"},
    {"Germany", "GER"},        {"Ireland", "IE"},             {"Singapore", "SG"},
    {"Hong Kong", "HK"},       {"Japan", "JP"},               {"China", "CN"},
    {"India", "IN"},           {"Canada", "CAN"},             {"Australia", "AU"},
    {"France", "FR"},          {"Switzerland", "CH"},         {"Cayman Islands", "KY"},
    {"Bermuda", "BM"},         {"British Virgin Islands", "VG"}, {"Luxembourg", "LU"},
    {"Jersey", "JE"},          {"Guernsey", "GG"},            {"Israel", "IL"},
    {"South Korea", "KR"},     {"Korea", "KR"},               {"Taiwan", "TW"},
    {"Brazil", "BR"},          {"Mexico", "MX"},              {"Spain", "ES"},
    {"Italy", "IT"},           {"Sweden", "SE"},              {"Denmark", "DK"},
    {"Norway", "NO"},          {"Poland", "PL"},              {"Austria", "AT"},
    {"Belgium", "BE"}};

// Adding or removing a table row fails the build until the count here is changed too.
static_assert(std::size(kLegalForms) == 34);
static_assert(std::size(kJurisdictionCodes) == 43);

} // namespace

const CorporateBlueprintColors& corporateBlueprintColors()
{
    return liveBlueprintColors();
}

void corporateBlueprintPalette(bool light)
{
    // Initialised on the first call, before the assignment below, so the dark copy is taken even
    // when that call asks for light.
    static const CorporateBlueprintColors savedDark = liveBlueprintColors();
    liveBlueprintColors() = light ? lightBlueprintColors() : savedDark;
}

std::pair<QString, QString> splitLegalForm(const QString& name)
{
    for (const char* form : kLegalForms) {
        const QString suffix = QString::fromLatin1(form);
        // At least two characters must remain before the form: a name of just "LLC" has 3, fewer
        // than 3 + 2, and comes back whole.
        if (name.size() < suffix.size() + 2 || !name.endsWith(suffix, Qt::CaseInsensitive))
            continue;
        // Trimming comes first, since the space left by "Acme Holdings, LLC" would hide the comma
        // from the check.
        QString stem = name.left(name.size() - suffix.size()).trimmed();
        if (stem.endsWith(QLatin1Char(',')))
            stem.chop(1);
        return {stem, suffix};
    }
    return {name, {}};
}

QString jurisdictionCode(const QString& name)
{
    for (const JurisdictionName& entry : kJurisdictionCodes)
        if (name.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(entry.code);
    return name.left(3).toUpper();
}

double revealPhase(const dense::RevealState& reveal, double startMs, double durationMs)
{
    if (reveal.finished)
        return 1.0;
    // The 1 ms floor avoids division by zero. With start 200 and duration 400, elapsed 300 gives
    // 0.25, and anything before 200 clamps to 0.
    return std::clamp((reveal.elapsedMs - startMs) / std::max(durationMs, 1.0), 0.0, 1.0);
}

} // namespace veltrane
