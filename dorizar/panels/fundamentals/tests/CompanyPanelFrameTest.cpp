// The frame's pure rules: request paths, answers that are failures, and the symbol the
// bus-following panels ask for.
#include "panels/fundamentals/CompanyPanelFrame.h"

#include "marketdata/PanelDataFetcher.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// Checks the frame's free functions with tables of input and expected output; no panel, backend or
// event loop takes part. `companySymbolPath` builds the request, `readCompanyAnswer` sorts a body
// into answer or failure, and `busRequestSymbol` reduces a bus symbol to the one that is asked
// for.
TEST(CompanyPanelFrameTest, PathsEncodeEveryCharacterThatCouldChangeTheQuery)
{
    struct Case {
        const char* symbol;
        const char* path;
    };
    // Letters, digits, "." and "-" pass unchanged. "M&T" becomes "M%26T", as a bare "&" would
    // start a second parameter; "+" is escaped because form decoding reads it as a blank, and "%"
    // so that it does not start an escape itself.
    const Case cases[] = {
        {"AAPL", "/api/panels/fundamentals?symbol=AAPL"},
        {"BRK.B", "/api/panels/fundamentals?symbol=BRK.B"},
        {"BTC-PERP", "/api/panels/fundamentals?symbol=BTC-PERP"},
        {"M&T", "/api/panels/fundamentals?symbol=M%26T"},
        {"A B", "/api/panels/fundamentals?symbol=A%20B"},
        {"X+Y", "/api/panels/fundamentals?symbol=X%2BY"},
        {"A=1?b#c", "/api/panels/fundamentals?symbol=A%3D1%3Fb%23c"},
        {"50%", "/api/panels/fundamentals?symbol=50%25"},
        {"../admin", "/api/panels/fundamentals?symbol=..%2Fadmin"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(companySymbolPath(QStringLiteral("/api/panels/fundamentals"), QString::fromUtf8(c.symbol)),
                  QString::fromLatin1(c.path))
            << c.symbol;
    // The fixture name is derived from the finished path, so a change in how paths are built also
    // changes which fixture file is looked up.
    EXPECT_EQ(PanelDataFetcher::fixtureFileNameForPath(companySymbolPath(QStringLiteral("/api/panels/fundamentals"),
                                                                         QStringLiteral("AAPL"))),
              QStringLiteral("panels_fundamentals_symbol_AAPL.json"));
}

TEST(CompanyPanelFrameTest, BodiesThatAreNotAnObjectOrCarryAnErrorAreFailures)
{
    struct Case {
        const char* body;
        bool failed;
        const char* reason;
    };
    // The presence of `error` decides, not its value: an empty string, 7 and null all fail, but
    // only a string supplies a reason. An empty object is a valid answer without data.
    const Case cases[] = {
        {"[1]", true, "bad json"},
        {"\"text\"", true, "bad json"},
        {"42", true, "bad json"},
        {"", true, "bad json"},
        {"{\"name\":", true, "bad json"},
        {R"({"error":"upstream down"})", true, "upstream down"},
        {R"({"error":"", "name":"Acme"})", true, ""},
        {R"({"error":7})", true, ""},
        {R"({"error":null})", true, ""},
        {R"({"name":"Acme"})", false, ""},
        {"{}", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const CompanyAnswer answer = readCompanyAnswer(QByteArray(c.body));
        EXPECT_EQ(answer.failed, c.failed);
        EXPECT_EQ(answer.reason, QString::fromLatin1(c.reason));
    }
}

TEST(CompanyPanelFrameTest, BusPanelsAskForTheShareClassRoot)
{
    struct Case {
        const char* given;
        const char* asked;
    };
    // The symbol is trimmed, raised to capitals and cut at its first dot, so "A.B.C" gives "A". A
    // dot in first place does not cut, or ".DJI" would end up empty.
    const Case cases[] = {
        {"BRK.B", "BRK"}, {" brk.a ", "BRK"}, {".DJI", ".DJI"}, {"nvda", "NVDA"}, {"A.B.C", "A"}, {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(busRequestSymbol(QString::fromLatin1(c.given)), QString::fromLatin1(c.asked)) << c.given;
}

} // namespace
} // namespace veltrane
