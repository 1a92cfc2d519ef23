/*
 * Walks a JSON reply byte by byte, without building a tree or copying text, to learn whether one
 * top-level member is a non-empty array. A single cursor, at_, moves forward through the buffer; a
 * scan method starts at its item and leaves the cursor just past it, or returns false, which
 * passes straight up and ends the scan. scanTopObject handles the outermost object and its keys,
 * while scanValue, scanObject and scanArray call one another for what lies below. The scanner
 * keeps raw pointers, so the body must outlive it, and one scanner serves one scan.
 */
#include "marketdata/ReplyShapeScan.h"

#include <cstring>

namespace veltrane {

namespace {

class ReplyShapeScanner
{
public:
    ReplyShapeScanner(const char* begin, const char* end) : at_(begin), end_(end) {}

    // Succeeds only if the whole text is one object and arrayKey was met exactly once. With
    // {"a":[1],"a":[]} keyHits reaches 2 and the answer is false, so it never matters which
    // duplicate a full parser would keep.
    bool scanTopObject(QLatin1StringView arrayKey)
    {
        skipSpace();
        if (!take('{'))
            return false;
        int keyHits = 0;
        bool keyNonEmptyArray = false;
        skipSpace();
        if (take('}'))
            return finish() && keyHits == 1 && keyNonEmptyArray;
        for (;;) {
            skipSpace();
            const char* keyBegin = at_ + 1;
            bool escaped = false;
            if (!scanString(&escaped))
                return false;
            const char* keyEnd = at_ - 1;
            // The raw bytes between the quotes equal the key's text only when it holds no escape.
            const bool isKey = !escaped && keyEnd - keyBegin == arrayKey.size()
                && std::memcmp(keyBegin, arrayKey.data(), static_cast<size_t>(arrayKey.size())) == 0;
            skipSpace();
            if (!take(':'))
                return false;
            skipSpace();
            if (isKey) {
                ++keyHits;
                // Peeks without moving at_, so scanValue below still checks the whole array:
                // "[1,}" passes here and fails there.
                keyNonEmptyArray = at_ < end_ && *at_ == '[' && !emptyArrayAhead();
            }
            if (!scanValue(1))
                return false;
            skipSpace();
            if (take(','))
                continue;
            if (!take('}'))
                return false;
            return finish() && keyHits == 1 && keyNonEmptyArray;
        }
    }

private:
    // Bounds the recursion and with it the stack used. The top object counts as level 1, a
    // container directly inside it as level 2, and level 65 is refused.
    static constexpr int kMaxDepth = 64;

    bool finish()
    {
        skipSpace();
        return at_ == end_;
    }

    bool emptyArrayAhead() const
    {
        const char* p = at_ + 1;
        while (p < end_ && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
            ++p;
        return p < end_ && *p == ']';
    }

    void skipSpace()
    {
        while (at_ < end_ && (*at_ == ' ' || *at_ == '\t' || *at_ == '\n' || *at_ == '\r'))
            ++at_;
    }

    bool take(char c)
    {
        if (at_ < end_ && *at_ == c) {
            ++at_;
            return true;
        }
        return false;
    }

    bool takeWord(const char* word, size_t length)
    {
        // The length test comes first so that memcmp stays inside the buffer. "truex" passes here,
        // but the caller then finds neither a comma nor a closing bracket.
        if (static_cast<size_t>(end_ - at_) < length || std::memcmp(at_, word, length) != 0)
            return false;
        at_ += length;
        return true;
    }

    // Printable ASCII and the short escapes only.
    bool scanString(bool* escaped)
    {
        if (!take('"'))
            return false;
        while (at_ < end_) {
            const unsigned char c = static_cast<unsigned char>(*at_++);
            if (c == '"')
                return true;
            if (c == '\\') {
                if (at_ == end_)
                    return false;
                const char e = *at_++;
                // strchr also matches the terminating zero of its list, so a zero byte after the
                // backslash needs its own test.
                if (!std::strchr("\"\\/bfnrt", e) || e == '\0')
                    return false;
                *escaped = true;
                continue;
            }
            if (c < 0x20 || c > 0x7e)
                return false;
        }
        return false;
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    // Bounded digit counts keep the value finite and clear of the subnormal range.
    bool scanNumber()
    {
        take('-');
        int digits = 0;
        // After a leading 0 no further integer digit is read: "01" leaves the 1 to the caller,
        // which fails on it.
        if (take('0')) {
            digits = 1;
        } else {
            while (at_ < end_ && isDigit(*at_)) {
                ++at_;
                ++digits;
            }
            if (digits == 0)
                return false;
        }
        if (take('.')) {
            int fraction = 0;
            while (at_ < end_ && isDigit(*at_)) {
                ++at_;
                ++fraction;
            }
            if (fraction == 0)
                return false;
            digits += fraction;
        }
        // With at most 200 digits and an exponent of at most 99, a value stays below 1e299, and
        // the smallest non-zero one is 1e-298, both within the normal range of a double.
        if (digits > 200)
            return false;
        if (at_ < end_ && (*at_ == 'e' || *at_ == 'E')) {
            ++at_;
            if (!take('+'))
                take('-');
            int exponentDigits = 0;
            while (at_ < end_ && isDigit(*at_)) {
                ++at_;
                ++exponentDigits;
            }
            if (exponentDigits == 0 || exponentDigits > 2)
                return false;
        }
        return true;
    }

    bool scanValue(int depth)
    {
        if (at_ == end_)
            return false;
        switch (*at_) {
        case '{':
            return scanObject(depth + 1);
        case '[':
            return scanArray(depth + 1);
        case '"': {
            bool escaped = false;
            return scanString(&escaped);
        }
        case 't':
            return takeWord("true", 4);
        case 'f':
            return takeWord("false", 5);
        case 'n':
            return takeWord("null", 4);
        default:
            return scanNumber();
        }
    }

    bool scanObject(int depth)
    {
        if (depth > kMaxDepth || !take('{'))
            return false;
        skipSpace();
        if (take('}'))
            return true;
        for (;;) {
            skipSpace();
            bool escaped = false;
            if (!scanString(&escaped))
                return false;
            skipSpace();
            if (!take(':'))
                return false;
            skipSpace();
            if (!scanValue(depth))
                return false;
            skipSpace();
            // A comma leads back to scanString, so another member must follow and {"a":1,} fails.
            if (take(','))
                continue;
            return take('}');
        }
    }

    bool scanArray(int depth)
    {
        if (depth > kMaxDepth || !take('['))
            return false;
        skipSpace();
        if (take(']'))
            return true;
        for (;;) {
            skipSpace();
            if (!scanValue(depth))
                return false;
            skipSpace();
            if (take(','))
                continue;
            return take(']');
        }
    }

    const char* at_;
    const char* end_;
};

} // namespace

bool replySurelyHasNonEmptyArray(const QByteArray& body, QLatin1StringView arrayKey)
{
    // Very large bodies go to the full parse, which knows its own size limits.
    constexpr qsizetype kLargestScanned = 64 * 1024 * 1024;
    if (body.isEmpty() || body.size() > kLargestScanned)
        return false;
    ReplyShapeScanner scanner(body.constData(), body.constData() + body.size());
    return scanner.scanTopObject(arrayKey);
}

} // namespace veltrane
