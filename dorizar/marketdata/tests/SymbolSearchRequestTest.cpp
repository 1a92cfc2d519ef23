/*
 * Pins both ends of a symbol search: typed text becomes a checked query and then a request path,
 * and the reply body becomes a trimmed query with its usable rows, or no answer at all. Table rows
 * carry a name that is printed on failure, so a broken case can be found without counting.
 */
#include "marketdata/SymbolSearchRequest.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// Trimming comes before the control character check, so "ES\t" is accepted as ES while "ES\tX" is
// refused. DEL is not white space, so it survives trimming and is refused even at the end.
TEST(SymbolSearchRequestTest, TypedTextIsTrimmedRefusedWithAnyControlCharacterAndEncodedIntoThePath)
{
    const struct {
        const char* name;
        QString typed;
        SymbolSearchCheck check;
        const char* path; // at a limit of 25; empty when nothing is sent
    } cases[] = {
        {"plain root", QStringLiteral("es"), SymbolSearchCheck::Ready, "/api/panels/symbol-search?q=es&limit=25"},
        {"crypto with its dash, blanks trimmed", QStringLiteral("  BTC-PERP "), SymbolSearchCheck::Ready,
         "/api/panels/symbol-search?q=BTC-PERP&limit=25"},
        {"share class dot", QStringLiteral("BRK.B"), SymbolSearchCheck::Ready,
         "/api/panels/symbol-search?q=BRK.B&limit=25"},
        {"a trailing tab is a blank", QStringLiteral("ES\t"), SymbolSearchCheck::Ready,
         "/api/panels/symbol-search?q=ES&limit=25"},
        {"reserved characters cannot add parameters", QStringLiteral("S&P 500=x"), SymbolSearchCheck::Ready,
         "/api/panels/symbol-search?q=S%26P%20500%3Dx&limit=25"},
        {"empty", QString(), SymbolSearchCheck::Blank, ""},
        {"blanks alone", QStringLiteral(" \t "), SymbolSearchCheck::Blank, ""},
        {"DEL at the end", QStringLiteral("ES") + QChar(0x7f), SymbolSearchCheck::ControlCharacter, ""},
        {"DEL inside", QStringLiteral("E") + QChar(0x7f) + QStringLiteral("S"), SymbolSearchCheck::ControlCharacter, ""},
        {"inner tab", QStringLiteral("ES\tX"), SymbolSearchCheck::ControlCharacter, ""},
        {"inner line feed", QStringLiteral("ES\nX"), SymbolSearchCheck::ControlCharacter, ""},
        {"escape", QStringLiteral("\x1b" "ES"), SymbolSearchCheck::ControlCharacter, ""},
        {"start of heading", QStringLiteral("A\x01" "B"), SymbolSearchCheck::ControlCharacter, ""},
    };
    // The path is built for refused queries too, which must yield an empty string, not a request
    // with an empty q.
    for (const auto& c : cases) {
        const SymbolSearchQuery query = cleanSymbolSearchQuery(c.typed);
        EXPECT_EQ(query.check, c.check) << c.name;
        EXPECT_EQ(symbolSearchPath(query, 25), QString::fromLatin1(c.path)) << c.name;
    }
}

TEST(SymbolSearchRequestTest, AnAnswerKeepsOnlyRowsWhoseTickerCanBePicked)
{
    const std::optional<SymbolSearchAnswer> answer = readSymbolSearchAnswer(
        R"({"query":" brk ","rows":[{"ticker":"BRK.B","name":"Berk B"},{"ticker":"  "},{"ticker":"BR\u007fK"},)"
        R"({"ticker":"BR\u0007K"},{"ticker":42},7,{"ticker":" BTC-PERP ","name":7}]})");
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->query, QStringLiteral("brk"));
    ASSERT_EQ(answer->rows.size(), 2);
    EXPECT_EQ(answer->rows.at(0).ticker, QStringLiteral("BRK.B"));
    EXPECT_EQ(answer->rows.at(0).name, QStringLiteral("Berk B"));
    EXPECT_EQ(answer->rows.at(1).ticker, QStringLiteral("BTC-PERP"));
    EXPECT_TRUE(answer->rows.at(1).name.isEmpty());

    const struct {
        const char* name;
        // The last body is well-formed JSON of the right shape, so its size, just over 16 MiB, is
        // the one ground for refusing it.
        QByteArray body;
    } unreadable[] = {
        {"not JSON", "<html>"},
        {"an array", R"([{"ticker":"ES"}])"},
        {"larger than any page", R"({"query":"es","rows":[],"pad":")" + QByteArray(16 * 1024 * 1024, 'x') + "\"}"},
    };
    for (const auto& c : unreadable)
        EXPECT_FALSE(readSymbolSearchAnswer(c.body).has_value()) << c.name;
}

} // namespace
} // namespace veltrane
