/*
 * Checks how a symbol string is classified and how the session template chosen from it drives a
 * clock. The first tests cover the string rules: futures root, contract suffix, index root and
 * options underlying. The next looks up the template by symbol and compares its fields. The last
 * two give templates to SessionClock and ask for the UTC offset and the regular-hours answer at
 * chosen UTC instants. Offset lookups update year and daylight-window fields held in the clock, so
 * one clock's answers are tested over several years in changing order.
 */
#include "charts/SessionTemplates.h"

#include "voice/tests/UtcTestTime.h"

#include <QString>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using testing_support::utcSeconds;

// A symbol counts when it is a known root followed by nothing or by a valid contract suffix, after
// trimming and ignoring case. Roots may share a prefix: SILZ5 is SIL plus Z5, while SIZ5 is SI
// plus Z5. SIRI and ESTC begin with a root too, but RI and TC are no suffix, so they stay
// equities.
TEST(SessionTemplatesTest, FuturesSymbolIsARootOrItsContract)
{
    const struct {
        const char* symbol;
        bool futures;
    } cases[] = {
        {" es ", true},    {"ES", true},       {"ESZ5", true},    {"ESZ25", true},   {"ESZ", false},
        {"ESZ255", false}, {"ESA5", false},    {"MESH6", true},   {"SILZ5", true},   {"SIZ5", true},
        {"AAPL", false},   {"", false},        {"   ", false},    {"FDAX", true},    {"FDAXZ5", true},
        {"fesxh26", true}, {"FDAXA5", false},  {"ES25", false},   {"ESM", false},    {"SIRI", false},
        {"6EM5", true},    {"m2kh26", true},   {"VX", true},      {"BTC-PERP", false}, {"SPX", false},
        {"ESZ5 ", true},   {"ESTC", false},    {"QQQ", false},
    };
    // The printed quotes make the blank and padded symbols readable in a failure message.
    for (const auto& c : cases)
        EXPECT_EQ(isFuturesSymbol(QString::fromLatin1(c.symbol)), c.futures) << '"' << c.symbol << '"';
}

// The argument is what remains after the root. Empty passes because a bare root is valid too.
// Lower case fails here although isFuturesSymbol accepts "fesxh26", so the remainder has to be
// upper-cased before this check.
TEST(SessionTemplatesTest, ContractSuffixIsAMonthCodeAndOneOrTwoDigits)
{
    const struct {
        const char* rest;
        bool suffix;
    } cases[] = {
        {"", true},     {"Z5", true},   {"Z25", true}, {"F0", true},   {"Z", false},   {"Z255", false},
        {"A5", false},  {"ZZ5", false}, {"5", false},  {"55", false},  {"Z5A", false}, {"z5", false},
        {"I5", false},  {"Z 5", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isContractSuffix(QString::fromLatin1(c.rest)), c.suffix) << '"' << c.rest << '"';
    // Walks the twelve accepted month letters; the table above covers only Z and F on the
    // accepting side.
    for (const QChar month : QStringLiteral("FGHJKMNQUVXZ"))
        EXPECT_TRUE(isContractSuffix(QString(month) + QStringLiteral("26"))) << month.toLatin1();
}

// Being a future is not enough: GC and FDAX are futures yet answer false. Each of the eight roots
// appears once or more among the true rows, bare or with a contract, and ESZ255 shows that the
// suffix rule applies here as well.
TEST(SessionTemplatesTest, EquityIndexFuturesAreTheEightIndexRoots)
{
    const struct {
        const char* symbol;
        bool index;
    } cases[] = {
        {"NQH6", true},  {"CLZ5", false}, {"ES", true},    {" mes ", true}, {"MNQZ25", true}, {"RTY", true},
        {"M2KH6", true}, {"YMM6", true},  {"MYMU26", true}, {"ESZ255", false}, {"GC", false},  {"SPY", false},
        {"", false},     {"FDAX", false}, {"ESTC", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isUsEquityIndexFuture(QString::fromLatin1(c.symbol)), c.index) << c.symbol;
}

// The lookup upper-cases but neither trims nor strips a contract. "es" maps to SPY, while " es"
// comes back as " ES" and ESZ5 as itself. A symbol without a mapping is returned in upper case, so
// the result alone does not tell whether a mapping was found.
TEST(SessionTemplatesTest, OptionsUnderlyingOfBareRootsOnly)
{
    const struct {
        const char* symbol;
        const char* underlying;
    } cases[] = {
        {"es", "SPY"},   {"MES", "SPY"},  {"SPX", "SPY"},  {"NQ", "QQQ"},    {"MNQ", "QQQ"},  {"NDX", "QQQ"},
        {"RTY", "IWM"},  {"M2K", "IWM"},  {"RUT", "IWM"},  {"YM", "DIA"},    {"MYM", "DIA"},  {"CL", "USO"},
        {"GC", "GLD"},   {"SI", "SLV"},   {"NG", "UNG"},   {"ZB", "TLT"},    {"zn", "IEF"},   {"AAPL", "AAPL"},
        {"ESZ5", "ESZ5"}, {"aapl", "AAPL"}, {" es", " ES"}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(optionsUnderlyingFor(QString::fromLatin1(c.symbol)), QString::fromLatin1(c.underlying)) << c.symbol;
}

TEST(SessionTemplatesTest, TemplateOfASymbol)
{
    // Open and close are minutes of the exchange's local day: 570 is 09:30, 960 is 16:00, 540 is
    // 09:00 and 1050 is 17:30. Crypto spans 0 to 1440, the whole day. US futures and equities
    // share kind 0 and the same hours, so only the pointer and the roll hour tell them apart.
    const struct {
        const char* symbol;
        const SessionTemplate* tmpl;
        int32_t kind, open, close, roll;
        bool aroundTheClock;
    } cases[] = {
        {"BTC-USD", &kCryptoSessionTemplate, 2, 0, 1440, 0, true},
        {"ETH-PERP", &kCryptoSessionTemplate, 2, 0, 1440, 0, true},
        {"FDAX", &kEuropeanFuturesSessionTemplate, 1, 540, 1050, 23, false},
        {"FDAXZ5", &kEuropeanFuturesSessionTemplate, 1, 540, 1050, 23, false},
        {" fgblh26 ", &kEuropeanFuturesSessionTemplate, 1, 540, 1050, 23, false},
        {"ESZ5", &kUsFuturesSessionTemplate, 0, 570, 960, 22, false},
        {" es ", &kUsFuturesSessionTemplate, 0, 570, 960, 22, false},
        {"AAPL", &kUsEquitiesSessionTemplate, 0, 570, 960, 0, false},
        {"ESTC", &kUsEquitiesSessionTemplate, 0, 570, 960, 0, false},
        {"", &kUsEquitiesSessionTemplate, 0, 570, 960, 0, false},
    };
    for (const auto& c : cases) {
        const SessionTemplate* tmpl = sessionTemplateFor(QString::fromLatin1(c.symbol));
        // Templates are compared by address, and ASSERT stops the test before the fields of a
        // wrong or null template are read.
        ASSERT_EQ(tmpl, c.tmpl) << c.symbol;
        EXPECT_EQ(tmpl->kind, c.kind) << c.symbol;
        EXPECT_EQ(tmpl->regularOpen, c.open) << c.symbol;
        EXPECT_EQ(tmpl->regularClose, c.close) << c.symbol;
        EXPECT_EQ(tmpl->rollHour, c.roll) << c.symbol;
        EXPECT_EQ(tmpl->aroundTheClock, c.aroundTheClock) << c.symbol;
    }
}

// One clock per template walks the rows in order, across years and back, so a window
// cached for the wrong year shows up.
TEST(SessionTemplatesTest, ExchangeOffsetFollowsEachTemplatesDaylightRule)
{
    // The rows sit one second before and exactly on each change. New York moves at 02:00 local
    // time, which is 07:00 UTC in March and 06:00 UTC in November; Europe moves at 01:00 UTC both
    // times. Between 8 and 29 March 2026 only the US has changed, so the gap is five hours instead
    // of six.
    const struct {
        const char* at;
        int32_t us, european, crypto;
    } cases[] = {
        {"2026-01-15T12:00:00Z", -18000, 3600, 0},
        {"2026-03-08T06:59:59Z", -18000, 3600, 0},
        {"2026-03-08T07:00:00Z", -14400, 3600, 0},
        {"2026-03-29T00:59:59Z", -14400, 3600, 0},
        {"2026-03-29T01:00:00Z", -14400, 7200, 0},
        {"2026-10-25T00:59:59Z", -14400, 7200, 0},
        {"2026-10-25T01:00:00Z", -14400, 3600, 0},
        {"2026-11-01T05:59:59Z", -14400, 3600, 0},
        {"2026-11-01T06:00:00Z", -18000, 3600, 0},
        {"2027-03-28T01:00:00Z", -14400, 7200, 0},
        {"2027-03-14T06:59:59Z", -18000, 3600, 0},
        {"2025-03-30T00:59:59Z", -14400, 3600, 0},
        {"2025-03-30T01:00:00Z", -14400, 7200, 0},
        {"2026-07-01T00:00:00Z", -14400, 7200, 0},
    };
    SessionClock us{&kUsFuturesSessionTemplate};
    SessionClock european{&kEuropeanFuturesSessionTemplate};
    SessionClock crypto{&kCryptoSessionTemplate};
    for (const auto& c : cases) {
        const int64_t t = utcSeconds(c.at);
        EXPECT_EQ(us.utcOffsetSeconds(t), c.us) << c.at;
        EXPECT_EQ(european.utcOffsetSeconds(t), c.european) << c.at;
        EXPECT_EQ(crypto.utcOffsetSeconds(t), c.crypto) << c.at;
    }
    // The last row lies in 2026 after a visit to 2025, so these fields must have been recomputed
    // for 2026. The start instant already has daylight time and the end instant no longer does.
    EXPECT_EQ(us.year, 2026);
    EXPECT_EQ(us.dstStart, utcSeconds("2026-03-08T07:00:00Z"));
    EXPECT_EQ(us.dstEnd, utcSeconds("2026-11-01T06:00:00Z"));
    EXPECT_EQ(european.dstStart, utcSeconds("2026-03-29T01:00:00Z"));
    EXPECT_EQ(european.dstEnd, utcSeconds("2026-10-25T01:00:00Z"));
}

// The open minute is inside and the close is outside. On 2026-03-09 13:30 UTC less four hours is
// 09:30, minute 570, hence regular; 20:00 UTC gives minute 960, hence not. In January the same
// local open falls at 14:30 UTC. Weekends are closed except for crypto.
TEST(SessionTemplatesTest, RegularHoursOfEachTemplate)
{
    const struct {
        const char* name;
        const SessionTemplate* tmpl;
        const char* at;
        bool regular;
    } cases[] = {
        {"equities Monday 09:29 EDT", &kUsEquitiesSessionTemplate, "2026-03-09T13:29:00Z", false},
        {"equities Monday 09:30 EDT", &kUsEquitiesSessionTemplate, "2026-03-09T13:30:00Z", true},
        {"equities Monday 15:59 EDT", &kUsEquitiesSessionTemplate, "2026-03-09T19:59:59Z", true},
        {"equities Monday 16:00 EDT", &kUsEquitiesSessionTemplate, "2026-03-09T20:00:00Z", false},
        {"equities Monday 09:29 EST", &kUsEquitiesSessionTemplate, "2026-01-12T14:29:59Z", false},
        {"equities Monday 09:30 EST", &kUsEquitiesSessionTemplate, "2026-01-12T14:30:00Z", true},
        {"equities Monday 16:00 EST", &kUsEquitiesSessionTemplate, "2026-01-12T21:00:00Z", false},
        {"equities Saturday noon", &kUsEquitiesSessionTemplate, "2026-03-14T16:00:00Z", false},
        {"equities Sunday noon", &kUsEquitiesSessionTemplate, "2026-03-15T16:00:00Z", false},
        {"equities Friday 15:59 EDT", &kUsEquitiesSessionTemplate, "2026-03-13T19:59:00Z", true},
        {"futures Wednesday 10:00 EDT", &kUsFuturesSessionTemplate, "2026-07-01T14:00:00Z", true},
        {"European Monday 08:59 CEST", &kEuropeanFuturesSessionTemplate, "2026-03-30T06:59:00Z", false},
        {"European Monday 09:00 CEST", &kEuropeanFuturesSessionTemplate, "2026-03-30T07:00:00Z", true},
        {"European Monday 17:29 CEST", &kEuropeanFuturesSessionTemplate, "2026-03-30T15:29:00Z", true},
        {"European Monday 17:30 CEST", &kEuropeanFuturesSessionTemplate, "2026-03-30T15:30:00Z", false},
        {"European Monday 09:00 CET", &kEuropeanFuturesSessionTemplate, "2026-01-12T08:00:00Z", true},
        {"European Monday 08:59 CET", &kEuropeanFuturesSessionTemplate, "2026-01-12T07:59:00Z", false},
        {"European Saturday", &kEuropeanFuturesSessionTemplate, "2026-03-28T10:00:00Z", false},
        {"crypto Sunday", &kCryptoSessionTemplate, "2026-03-15T03:00:00Z", true},
        {"crypto Saturday midnight", &kCryptoSessionTemplate, "2026-03-14T00:00:00Z", true},
    };
    for (const auto& c : cases) {
        // A fresh clock for each row keeps the result independent of the row order.
        SessionClock clock{c.tmpl};
        EXPECT_EQ(clock.isRegularHours(utcSeconds(c.at)), c.regular) << c.name;
    }
}

} // namespace
} // namespace veltrane
