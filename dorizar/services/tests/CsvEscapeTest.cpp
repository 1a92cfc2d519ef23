#include "services/CsvEscape.h"

#include <gtest/gtest.h>

#include <array>

namespace veltrane {
namespace {

constexpr std::array<QChar, 4> kSeparators{u',', u';', u'\t', u'|'};

// One field, written under each separator in kSeparators' order.
struct CsvFieldCase {
    const char* name;
    const char* field;
    std::array<const char*, 4> written;
};

TEST(CsvEscape, EverySeparatorGuardsAndQuotesWhatItsReaderWouldTakeApart)
{
    const CsvFieldCase cases[] = {
        {"quoted formula", "\"=1+2\"", {"\"\"\"=1+2\"\"\"", "\"\"\"=1+2\"\"\"", "\"\"\"=1+2\"\"\"", "\"\"\"=1+2\"\"\""}},
        {"opening quote, never closed", "\"@SUM(A1)", {"\"\"\"@SUM(A1)\"", "\"\"\"@SUM(A1)\"", "\"\"\"@SUM(A1)\"",
                                                     "\"\"\"@SUM(A1)\""}},
        {"quoted text", "\"ES\" front", {"\"\"\"ES\"\" front\"", "\"\"\"ES\"\" front\"", "\"\"\"ES\"\" front\"",
                                        "\"\"\"ES\"\" front\""}},
        {"a lone quote", "\"", {"\"\"\"\"", "\"\"\"\"", "\"\"\"\"", "\"\"\"\""}},
        {"quote inside", "say \"hi\"", {"\"say \"\"hi\"\"\"", "say \"hi\"", "say \"hi\"", "say \"hi\""}},
        {"formula", "=SUM(A1:A9)", {"'=SUM(A1:A9)", "'=SUM(A1:A9)", "'=SUM(A1:A9)", "'=SUM(A1:A9)"}},
        {"formula holding a quote", "=A1&\"x\"", {"\"'=A1&\"\"x\"\"\"", "'=A1&\"x\"", "'=A1&\"x\"", "'=A1&\"x\""}},
        {"number", "-1.5", {"-1.5", "-1.5", "-1.5", "-1.5"}},
        {"semicolon", "a;b", {"a;b", "\"a;b\"", "a;b", "a;b"}},
        {"bar", "a|b", {"a|b", "a|b", "a|b", "\"a|b\""}},
        {"comma", "GC, spot", {"\"GC, spot\"", "GC, spot", "GC, spot", "GC, spot"}},
        {"line feed", "two\nlines", {"\"two\nlines\"", "\"two\nlines\"", "\"two\nlines\"", "\"two\nlines\""}},
        {"plain", "ES", {"ES", "ES", "ES", "ES"}},
    };
    for (const CsvFieldCase& c : cases) {
        for (size_t i = 0; i < kSeparators.size(); ++i) {
            SCOPED_TRACE(testing::Message() << c.name << ", separator " << int(kSeparators[i].unicode()));
            EXPECT_EQ(csvEscape(QString::fromUtf8(c.field), kSeparators[i]).toStdString(), c.written[i]);
        }
    }
}

} // namespace
} // namespace veltrane
