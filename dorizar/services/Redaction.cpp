/*
 * Makes one left-to-right pass over a text and writes the redacted copy into a buffer the caller
 * owns. At each word start the scanner tries credential keys, then JWTs, then the account name,
 * then a plain run of blob characters; the first that matches writes its output and moves the read
 * position past what it consumed. A byte that none of them takes is copied on its own. Output goes
 * through put and emitByte, which stop at the capacity and remember that something was lost, so
 * finish can end the text in dots.
 */
#include "services/Redaction.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

namespace veltrane {
namespace {

struct CredentialKey {
    // Lower case and not empty: matchKey compares the first byte directly with the folded input
    // byte, before the full comparison that ignores case.
    std::string_view key;
    // When false, the key needs a ':' or '=' after it before anything is hidden, so prose such as
    // "token expired" stays readable. When true, "password hunter" becomes "password
    // <redacted:6>".
    bool redactWithoutSeparator;
};

// Tried in this order; the first whole-word match wins.
constexpr std::array<CredentialKey, 19> kCredentialKeys{{
    {"authorization", true},
    {"refresh_token", true},
    {"client_secret", true},
    {"private_key", true},
    {"access_key", true},
    {"license_key", true},
    {"licence_key", true},
    {"session_id", false},
    {"api_key", true},
    {"sessionid", false},
    {"password", true},
    {"apikey", true},
    {"accesskey", true},
    {"passwd", true},
    {"secret", true},
    {"bearer", true},
    {"cookie", false},
    {"token", false},
    {"jwt", false},
}};

constexpr std::size_t kMinJwtBytes = 11;
constexpr std::size_t kMinMixedBlobBytes = 24;
constexpr std::size_t kMinHexBlobBytes = 32;

constexpr bool isAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool isAsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }
constexpr bool isAsciiUpper(unsigned char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool isAsciiLower(unsigned char c) { return c >= 'a' && c <= 'z'; }
constexpr bool isHexDigit(unsigned char c)
{
    return isAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
constexpr unsigned char foldCase(unsigned char c) { return isAsciiUpper(c) ? static_cast<unsigned char>(c + 32) : c; }

constexpr bool isBlobChar(unsigned char c)
{
    return isAsciiLetter(c) || isAsciiDigit(c) || c == '+' || c == '-' || c == '/' || c == '=' || c == '_';
}
constexpr bool isTokenChar(unsigned char c) { return isBlobChar(c) || c == '.'; }

// A key is a whole word only when no letter, digit, "+", "-", "/" or "_" follows it.
constexpr bool continuesKey(unsigned char c)
{
    // Unlike isBlobChar this leaves out '=', otherwise "token=abc" would read as one longer word
    // and the key would not match.
    return isAsciiLetter(c) || isAsciiDigit(c) || c == '+' || c == '-' || c == '/' || c == '_';
}
constexpr bool isSeparatorByte(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '"' || c == '\'' || c == ':' || c == '=';
}
constexpr bool endsValue(unsigned char c)
{
    return c == ',' || c == ')' || c == ';' || c == ']' || c == '|' || c == '}';
}
constexpr bool isTrimmedFromValue(unsigned char c) { return c == ' ' || c == '\t' || c == '"' || c == '\''; }

class Scanner {
public:
    Scanner(char* out, std::size_t capacity, std::string_view text, const LocalUserName& user)
        : out_(out), capacity_(capacity), text_(text), user_(user.view())
    {
    }

    std::size_t run()
    {
        while (p_ < text_.size()) {
            // A rule that returns true has moved p_ forward, and the fallback moves it by one, so
            // the loop ends. The credential rule comes first so that the value after a key is
            // hidden whatever it looks like.
            if (!(atWordStart() && (redactCredential() || redactJwt() || replaceUserName() || passBlob())))
                copyByte(byteAt(p_++));
        }
        return finish();
    }

private:
    unsigned char byteAt(std::size_t i) const { return static_cast<unsigned char>(text_[i]); }
    bool atWordStart() const { return p_ == 0 || !isTokenChar(byteAt(p_ - 1)); }

    bool equalsIgnoringCase(std::size_t at, std::string_view word) const
    {
        // `at` must not exceed the text's size, or the subtraction wraps round and the loop reads
        // past the end.
        if (word.size() > text_.size() - at)
            return false;
        for (std::size_t i = 0; i < word.size(); ++i) {
            if (foldCase(byteAt(at + i)) != foldCase(static_cast<unsigned char>(word[i])))
                return false;
        }
        return true;
    }

    std::size_t runEnd(std::size_t from, bool (*inRun)(unsigned char)) const
    {
        while (from < text_.size() && inRun(byteAt(from)))
            ++from;
        return from;
    }

    const CredentialKey* matchKey() const
    {
        const unsigned char first = foldCase(byteAt(p_));
        for (const CredentialKey& entry : kCredentialKeys) {
            if (static_cast<unsigned char>(entry.key[0]) != first || !equalsIgnoringCase(p_, entry.key))
                continue;
            const std::size_t after = p_ + entry.key.size();
            if (after == text_.size() || !continuesKey(byteAt(after)))
                return &entry;
        }
        return nullptr;
    }

    bool redactCredential()
    {
        const CredentialKey* entry = matchKey();
        if (entry == nullptr)
            return false;
        const std::size_t keyEnd = p_ + entry->key.size();
        std::size_t valueStart = keyEnd;
        char separator = 0;
        // Skips quotes and blanks around the separator as well, and keeps the first ':' or '='
        // seen. For "password": "abc" written with its quotes, the value starts at abc, the key is
        // followed by :<redacted:3>, and the closing quote is copied later by the main loop.
        for (; valueStart < text_.size() && isSeparatorByte(byteAt(valueStart)); ++valueStart) {
            const char c = text_[valueStart];
            if (separator == 0 && (c == ':' || c == '='))
                separator = c;
        }
        put(text_.substr(p_, entry->key.size()));
        // Only the key is consumed here; what follows goes back to the main loop, where it may
        // still match another rule.
        if (separator == 0 && !entry->redactWithoutSeparator) {
            p_ = keyEnd;
            return true;
        }
        std::size_t valueEnd = valueStart;
        // Blanks do not end a value, so in "Authorization: Bearer abc, next" the scheme goes too:
        // ten bytes are hidden and the text resumes at the comma.
        while (valueEnd < text_.size() && !endsValue(byteAt(valueEnd)))
            ++valueEnd;
        while (valueEnd > valueStart && isTrimmedFromValue(byteAt(valueEnd - 1)))
            --valueEnd;
        emitByte(separator == 0 ? ' ' : separator);
        if (valueEnd == valueStart)
            put("<redacted>");
        else
            emitPlaceholder("redacted", valueEnd - valueStart);
        p_ = valueEnd;
        return true;
    }

    // The run takes header, payload and signature of a compact JWT together.
    bool redactJwt()
    {
        if (!equalsIgnoringCase(p_, "eyj"))
            return false;
        // passBlob stops at a dot, so this rule has to run before it to take all the parts at
        // once. A run that is too short falls through to the later rules.
        const std::size_t end = runEnd(p_, isTokenChar);
        if (end - p_ < kMinJwtBytes)
            return false;
        emitPlaceholder("jwt", end - p_);
        p_ = end;
        return true;
    }

    bool replaceUserName()
    {
        // The name is compared as a whole, so one with a dot or a non-ASCII byte is found too,
        // which passBlob could not match as a single segment. An empty name turns the rule off.
        if (user_.empty() || !equalsIgnoringCase(p_, user_))
            return false;
        const std::size_t after = p_ + user_.size();
        if (after < text_.size() && isTokenChar(byteAt(after)))
            return false;
        put("<user>");
        p_ = after;
        return true;
    }

    bool passBlob()
    {
        if (!isBlobChar(byteAt(p_)))
            return false;
        const std::size_t end = runEnd(p_, isBlobChar);
        const std::string_view run = text_.substr(p_, end - p_);
        // The run is judged whole, slashes included, before it is split:
        // "/home/ann/Projects/build2" has 25 bytes with a digit and both cases, so it becomes one
        // placeholder.
        if (looksLikeSecret(run))
            emitPlaceholder("redacted", run.size());
        else
            putReplacingUserNameSegments(run);
        p_ = end;
        return true;
    }

    // A Linux path is one run of blob bytes ("/home/NAME/.config"): the account name
    // would hide inside it, so each '/'-separated segment is checked on its own.
    void putReplacingUserNameSegments(std::string_view run)
    {
        while (!run.empty()) {
            const std::size_t slash = run.find('/');
            const std::string_view segment = run.substr(0, slash);
            // The segment is a view into text_, so the pointer difference is its offset there.
            // Sizes must be equal, so the account "ann" leaves "/home/anna" alone.
            if (!user_.empty() && segment.size() == user_.size()
                && equalsIgnoringCase(static_cast<std::size_t>(segment.data() - text_.data()), user_))
                put("<user>");
            else
                put(segment);
            if (slash == std::string_view::npos)
                return;
            emitByte('/');
            run.remove_prefix(slash + 1);
        }
    }

    static bool looksLikeSecret(std::string_view run)
    {
        if (run.size() < kMinMixedBlobBytes)
            return false;
        bool digit = false;
        bool upper = false;
        bool lower = false;
        bool allHex = true;
        for (const char ch : run) {
            const auto c = static_cast<unsigned char>(ch);
            digit = digit || isAsciiDigit(c);
            upper = upper || isAsciiUpper(c);
            lower = lower || isAsciiLower(c);
            allHex = allHex && isHexDigit(c);
        }
        // Hex in a single case never shows all three kinds, so it has a rule of its own with a
        // higher minimum. A lower-case UUID meets neither: it has no upper case, and its hyphens
        // are not hex digits.
        return (digit && upper && lower) || (allHex && run.size() >= kMinHexBlobBytes);
    }

    // "<name:length>": what was there is gone, only its size is kept.
    void emitPlaceholder(std::string_view name, std::size_t length)
    {
        // A 64-bit length has at most 20 decimal digits, so the conversion fits.
        std::array<char, 24> digits{};
        const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), length);
        emitByte('<');
        put(name);
        emitByte(':');
        put(std::string_view(digits.data(), static_cast<std::size_t>(result.ptr - digits.data())));
        emitByte('>');
    }

    // Bytes from 0x80 up pass unchanged, which keeps UTF-8 text readable. put does not filter, so
    // hand it only text without control bytes, such as keys, blob runs and literals.
    void copyByte(unsigned char c) { emitByte(c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c)); }

    void put(std::string_view bytes)
    {
        const std::size_t room = capacity_ - written_;
        const std::size_t kept = std::min(bytes.size(), room);
        std::memcpy(out_ + written_, bytes.data(), kept);
        written_ += kept;
        // Once set it stays set. Bytes are lost only when the buffer is full, so finish can rely
        // on written_ being equal to capacity_ then.
        dropped_ = dropped_ || kept < bytes.size();
    }

    void emitByte(char c)
    {
        if (written_ < capacity_) {
            out_[written_++] = c;
            return;
        }
        dropped_ = true;
    }

    std::size_t finish()
    {
        // With capacity 8, "hello world" is held as "hello wo" and ends as "hello...". Below 4
        // bytes the cut text is returned without dots.
        if (!dropped_ || capacity_ < 4)
            return written_;
        std::copy_n("...", 3, out_ + capacity_ - 3);
        return capacity_;
    }

    char* out_;
    std::size_t capacity_;
    // Views, not copies: the text and the account name must outlive the scanner, as they do in
    // redactInto, where it lives for one expression.
    std::string_view text_;
    std::string_view user_;
    std::size_t p_ = 0;
    std::size_t written_ = 0;
    bool dropped_ = false;
};

} // namespace

std::size_t redactInto(char* out, std::size_t capacity, std::string_view text, const LocalUserName& user) noexcept
{
    if (out == nullptr || capacity == 0 || text.empty())
        return 0;
    return Scanner(out, capacity, text, user).run();
}

std::size_t redactInto(char* out, std::size_t capacity, std::string_view text) noexcept
{
    return redactInto(out, capacity, text, localUserName());
}

std::string redactToString(std::string_view text)
{
    // No rule more than triples its input ("jwt=," becomes "jwt=<redacted>,"), so nothing is cut.
    std::string out(text.size() * 4 + 32, '\0');
    out.resize(redactInto(out.data(), out.size(), text));
    return out;
}

} // namespace veltrane
