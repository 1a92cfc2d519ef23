#include "services/Redaction.h"

#include <gtest/gtest.h>

#include <string>

namespace veltrane {
namespace {

const LocalUserName kNoUser{};

std::string redacted(std::string_view text, const LocalUserName& user = kNoUser)
{
    std::string out(text.size() * 4 + 32, '\0');
    out.resize(redactInto(out.data(), out.size(), text, user));
    return out;
}

// Three-part compact JWT (header, payload, signature).
const std::string kJwt = "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjMiLCJyb2xlIjoicHJvIn0.c2lnbmF0dXJlLWJ5dGVz";

struct Case {
    const char* name;
    std::string input;
    std::string expected;
};

TEST(RedactionTest, CredentialsAfterKeyWords)
{
    const Case cases[] = {
        {"value after equals sign", "connect password=plover7quagmires", "connect password=<redacted:16>"},
        {"unmarked key without separator stays", "token refreshed", "token refreshed"},
        {"cookie without separator stays", "cookie jar", "cookie jar"},
        {"blank after the colon is a separator", "token: abc", "token:<redacted:3>"},
        {"marked key without separator", "password reset", "password <redacted:5>"},
        {"empty value at the end", "password=", "password=<redacted>"},
        {"key inside a longer word stays", "passwords, password_hash, my_password=x, config.password=x",
         "passwords, password_hash, my_password=x, config.password=x"},
        {"key keeps its case", "PASSWORD=Hunter2", "PASSWORD=<redacted:7>"},
        {"value ends at a comma, blanks inside kept", "login password=abc def, user=x",
         "login password=<redacted:7>, user=x"},
        {"trailing quote trimmed off the value", "secret='abc';", "secret=<redacted:3>';"},
        {"first colon or equals sign of the run separates", "token = :x", "token=<redacted:1>"},
        {"session_id needs a separator", "session_id 42", "session_id 42"},
        {"session_id with a separator", "session_id=42)", "session_id=<redacted:2>)"},
        {"JSON member", R"({"password": "abc def"})", R"({"password:<redacted:7>"})"},
        {"bearer takes the rest of the text, dots included", "auth header: Bearer " + kJwt,
         "auth header: Bearer <redacted:" + std::to_string(kJwt.size()) + ">"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(redacted(c.input), c.expected) << c.name;
}

TEST(RedactionTest, TokensBlobsAndTheAccountName)
{
    const LocalUserName name = makeLocalUserName("NAME");
    const std::string mixed32 = "aB3dE5fG7hJ9kL1mN3pQ5rS7tU9vW1xY";
    const std::string hex32 = "0123456789abcdef0123456789abcdef";
    const Case cases[] = {
        {"JWT after no key word", R"({"note":")" + kJwt + R"("})",
         R"({"note":"<jwt:)" + std::to_string(kJwt.size()) + R"(>"})"},
        {"eyJ and eight more characters is a JWT", "eyJabcdefgh", "<jwt:11>"},
        {"eyJ and seven more characters stays", "eyJabcdefg", "eyJabcdefg"},
        {"long word without a digit stays", "computeChromeMembersForPanel took 4ms on ESZ6",
         "computeChromeMembersForPanel took 4ms on ESZ6"},
        {"32 mixed-case letters and digits", "key " + mixed32, "key <redacted:32>"},
        {"24 mixed-case letters and digits", mixed32.substr(0, 24), "<redacted:24>"},
        {"23 mixed-case letters and digits stay", mixed32.substr(0, 23), mixed32.substr(0, 23)},
        {"24 characters without an upper-case letter stay", "ab3de5fg7hj9kl1mn3pq5rs7", "ab3de5fg7hj9kl1mn3pq5rs7"},
        {"32 hexadecimal digits", hex32, "<redacted:32>"},
        {"31 hexadecimal digits stay", hex32.substr(0, 31), hex32.substr(0, 31)},
        {"account name in a path", R"(opened C:\Users\NAME\AppData\Local\Veltrane)",
         R"(opened C:\Users\<user>\AppData\Local\Veltrane)"},
        {"account name in a Linux path", "opened /home/NAME/.local/share/Veltrane and home/name",
         "opened /home/<user>/.local/share/Veltrane and home/<user>"},
        {"account name inside a path segment stays", "/home/NAMEs/x/xNAME", "/home/NAMEs/x/xNAME"},
        {"account name in any case", "by name, ok", "by <user>, ok"},
        {"account name followed by a letter stays", "NAMEs NAME2", "NAMEs NAME2"},
        {"account name inside a word stays", "xNAME", "xNAME"},
        {"line feed, tab and DEL become blanks", "one\ntwo\tthree\x7f", "one two three "},
        {"bytes above 0x7F pass unchanged", "Zürich token refreshed", "Zürich token refreshed"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(redacted(c.input, name), c.expected) << c.name;
}

TEST(RedactionTest, ShortAccountNameNeverMatches)
{
    const LocalUserName shortName = makeLocalUserName("al");
    EXPECT_EQ(shortName.length, 0u);
    EXPECT_EQ(redacted("al said hi", shortName), "al said hi");
}

TEST(RedactionTest, OutputThatDoesNotFitEndsWithDots)
{
    struct BoundCase {
        const char* name;
        std::string input;
        std::size_t capacity;
        std::string expected;
    };
    const BoundCase cases[] = {
        {"cut text", "hello world!", 10, "hello w..."},
        {"exact fit is not cut", "hello", 5, "hello"},
        {"smallest capacity with dots", "hello", 4, "h..."},
        {"below four bytes no dots", "hello", 3, "hel"},
        {"placeholder cut", "password=plover7quagmires", 14, "password=<r..."},
    };
    for (const BoundCase& c : cases) {
        std::string out(c.capacity, '\0');
        const std::size_t written = redactInto(out.data(), out.size(), c.input, kNoUser);
        EXPECT_EQ(out.substr(0, written), c.expected) << c.name;
    }
}

TEST(RedactionTest, NothingToWriteGivesZero)
{
    char out[8] = {};
    EXPECT_EQ(redactInto(nullptr, sizeof out, "text"), 0u);
    EXPECT_EQ(redactInto(out, 0, "text"), 0u);
    EXPECT_EQ(redactInto(out, sizeof out, ""), 0u);
}

TEST(RedactionTest, RedactToStringNeverCutsEvenWhenTheTextGrows)
{
    std::string input;
    std::string expected;
    for (int i = 0; i < 200; ++i) {
        input += "jwt=,";
        expected += "jwt=<redacted>,";
    }
    EXPECT_EQ(redactToString(input), expected);
    const std::string plain(100'000, 'x');
    EXPECT_EQ(redactToString(plain), plain);
}

} // namespace
} // namespace veltrane
