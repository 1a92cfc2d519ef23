/*
 * Draws and measures UTF-8 text through Qt for callers that hold Skia-style font descriptions.
 * Text holding Arabic letters is first shaped and put into visual order, then a CJK typeface is
 * swapped in if the result needs one, and only then is it laid out or measured, so drawing and
 * measuring see the same characters in the same font. Layouts, advances and rewrites are kept in
 * per-thread caches keyed by the font's settings and the text, which is why nothing here locks.
 * Two shortcuts avoid full layouts: numbers are composed from known glyphs, and plain ASCII widths
 * are summed per character. Both are used only for fonts that passed a probe.
 */
#include "SkiaText.h"

#include "ui/PaintedText.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <QThread>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <unordered_map>

namespace veltrane {
namespace {

// ---------- UTF-8 ----------

constexpr char32_t kReplacement = 0xFFFD;

// Sequences that would not encode back to valid UTF-8 (overlong, surrogate, too large)
// become U+FFFD too, so the rewrite never emits bytes a font manager rejects.
bool isValidScalar(char32_t cp, int continuationCount)
{
    // Smallest value that needs 0, 1, 2 or 3 continuation bytes. The bytes C0 80 decode to 0 with
    // one continuation byte; 0 is below 0x80, so that overlong form is refused.
    static constexpr std::array<char32_t, 4> kMinimum{0, 0x80, 0x800, 0x10000};
    return cp >= kMinimum[continuationCount] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
}

// How many continuation bytes a lead byte takes, and its payload bits; -1 for a byte
// that cannot start a sequence.
int continuationCountOf(unsigned char lead, char32_t& bits)
{
    // The payload bits returned here are the high part of the scalar. For D9 84 the lead leaves
    // 0x19, and the caller's shift gives (0x19 << 6) | 0x04 = U+0644.
    if ((lead & 0xE0) == 0xC0) { bits = lead & 0x1F; return 1; }
    if ((lead & 0xF0) == 0xE0) { bits = lead & 0x0F; return 2; }
    if ((lead & 0xF8) == 0xF0) { bits = lead & 0x07; return 3; }
    // Reached by stray continuation bytes (80 to BF) and by F8 and above; ASCII is handled by the
    // caller before it gets here.
    return -1;
}

std::vector<char32_t> decodeUtf8(std::string_view text)
{
    std::vector<char32_t> out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        char32_t cp = 0;
        const int extra = continuationCountOf(lead, cp);
        if (extra < 0) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        if (i + extra >= text.size()) { // runs past the end
            out.push_back(kReplacement);
            break;
        }
        bool good = true;
        for (int k = 1; k <= extra && good; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            good = (c & 0xC0) == 0x80;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Only the lead byte is skipped, so the bytes after it are read again on their own. E2 41
        // 42 gives U+FFFD, 'A', 'B' instead of swallowing two good letters.
        if (!good || !isValidScalar(cp, extra)) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

// Each branch writes the lead and the middle bytes; the last continuation byte is common to the
// multi-byte lengths and is written at the end. U+0644 becomes D9, then 84. The value must be a
// valid scalar, since nothing is checked here.
void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) { out.push_back(char(cp)); return; }
    if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    }
    out.push_back(char(0x80 | (cp & 0x3F)));
}

// ---------- Arabic shaping ----------

struct ArabicForms {
    // Zero means the letter has no such form. Letters that join only to the one before them have
    // isolated and final; letters that join on both sides have all four.
    char32_t isolated = 0, final = 0, initial = 0, medial = 0;
};

// Presentation Forms-B for U+0621 ... U+064A; the block lists the letters in order,
// each with one, two or four forms.
std::array<ArabicForms, 0x64A - 0x621 + 1> buildArabicForms()
{
    std::array<ArabicForms, 0x64A - 0x621 + 1> table{};
    // The counts must match the block's layout exactly, because the position of a letter's forms
    // is the running sum of the counts before it. One wrong count would shift the forms of each
    // later letter.
    auto formCount = [](char32_t cp) {
        if (cp == 0x621) return 1;
        if (cp >= 0x63B && cp <= 0x640) return 0;
        if ((cp >= 0x622 && cp <= 0x625) || cp == 0x627 || cp == 0x629 || (cp >= 0x62F && cp <= 0x632)
            || cp == 0x648 || cp == 0x649)
            return 2;
        return 4;
    };
    // U+0621 takes FE80, U+0622 takes FE81 and FE82, and so on; U+0628 ends up with FE8F to FE92.
    // Code points with a count of 0 leave the running value where it is.
    char32_t next = 0xFE80;
    for (char32_t cp = 0x621; cp <= 0x64A; ++cp) {
        const int count = formCount(cp);
        ArabicForms& f = table[cp - 0x621];
        if (count >= 1) f.isolated = next;
        if (count >= 2) f.final = next + 1;
        if (count == 4) { f.initial = next + 2; f.medial = next + 3; }
        next += count;
    }
    return table;
}

// Null tells the shaper to pass the character through unchanged. That covers anything outside the
// table and the gap U+063B to U+0640 inside it, whose entries stay zero.
const ArabicForms* formsOf(char32_t cp)
{
    static const auto table = buildArabicForms();
    if (cp < 0x621 || cp > 0x64A || table[cp - 0x621].isolated == 0)
        return nullptr;
    return &table[cp - 0x621];
}

// Having an initial form is the test for a letter that connects to the one after it; having a
// final form, below, is the test for connecting to the one before. U+0621 has neither, so it
// breaks the join on both sides.
bool hasInitialForm(char32_t cp)
{
    const ArabicForms* f = formsOf(cp);
    return f && f->initial;
}

bool hasFinalForm(char32_t cp)
{
    const ArabicForms* f = formsOf(cp);
    return f && f->final;
}

// The stretch character U+0640 and the zero-width joiner have no forms in the table, yet they make
// the letters beside them take their joined shapes.
bool isJoiner(char32_t cp) { return cp == 0x0640 || cp == 0x200D; }

bool isArabicMark(char32_t cp)
{
    return (cp >= 0x64B && cp <= 0x65F) || cp == 0x670 || (cp >= 0x6D6 && cp <= 0x6ED);
}

// Gives the isolated ligature for lam followed by this alef. The final form is the next code
// point, which the caller reaches by adding 1.
std::optional<char32_t> lamAlefLigature(char32_t alef)
{
    switch (alef) {
    case 0x622: return 0xFEF5;
    case 0x623: return 0xFEF7;
    case 0x625: return 0xFEF9;
    case 0x627: return 0xFEFB;
    default: return std::nullopt;
    }
}

// Works on one line in logical order, since a letter's form depends on its neighbours as they are
// read. Marks are removed first: a vowel sign between two letters would otherwise hide one from
// the other and break the join. They do not come back in the output.
std::vector<char32_t> shapeArabicLine(const std::vector<char32_t>& input)
{
    std::vector<char32_t> line;
    line.reserve(input.size());
    std::copy_if(input.begin(), input.end(), std::back_inserter(line),
                 [](char32_t cp) { return !isArabicMark(cp); });

    std::vector<char32_t> out;
    out.reserve(line.size());
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char32_t cp = line[i];
        const ArabicForms* forms = formsOf(cp);
        if (!forms) { out.push_back(cp); continue; }
        // Looks at the input letter, not at the form already written to the output. After a
        // lam-alef ligature the previous input is the alef, which has no initial form, so the next
        // letter correctly starts unjoined.
        const bool joinsPrevious = i > 0 && (isJoiner(line[i - 1]) || hasInitialForm(line[i - 1]));
        if (cp == 0x644 && i + 1 < line.size()) {
            if (const auto ligature = lamAlefLigature(line[i + 1])) {
                out.push_back(*ligature + (joinsPrevious ? 1 : 0));
                ++i; // the alef is part of the ligature
                continue;
            }
        }
        const bool joinsNext = forms->initial && i + 1 < line.size()
                               && (isJoiner(line[i + 1]) || hasFinalForm(line[i + 1]));
        // Three U+0628 in a row become FE91 (initial), FE92 (medial) and FE90 (final). A letter
        // without an initial form cannot join onwards, so it takes final or isolated. U+0621 after
        // a joining letter has no final form and falls through to isolated.
        if (joinsPrevious && joinsNext) out.push_back(forms->medial);
        else if (joinsPrevious && forms->final) out.push_back(forms->final);
        else if (joinsNext) out.push_back(forms->initial);
        else out.push_back(forms->isolated);
    }
    return out;
}

// ---------- bidi ----------

bool inRange(char32_t cp, char32_t lo, char32_t hi) { return cp >= lo && cp <= hi; }

bool isStrong(BidiClass c) { return c == BidiClass::L || c == BidiClass::R || c == BidiClass::AL; }

// Applies the weak-type rules of the Unicode bidi algorithm in place, in their order, to a line
// whose base direction is right to left. Afterwards only L, R, EN, AN and neutral types are left,
// which is what the bracket and level steps rely on.
void resolveWeakTypes(std::vector<BidiClass>& t)
{
    using B = BidiClass;
    const std::size_t n = t.size();
    // The start of the line counts as R, so digits before any letter stay EN.
    B lastStrong = B::R; // W2, W3
    for (B& c : t) {
        if (isStrong(c)) lastStrong = c;
        if (c == B::EN && lastStrong == B::AL) c = B::AN;
    }
    // Has to wait until the loop above is done: once AL has turned into R, digits after Arabic
    // letters could no longer be told from digits after other right-to-left letters.
    for (B& c : t)
        if (c == B::AL) c = B::R;
    // One separator between two numbers joins them: "1,234" becomes a single EN run and keeps its
    // order. With two separators in a row neither has a number on both sides, so both stay as they
    // are.
    for (std::size_t i = 1; i + 1 < n; ++i) { // W4
        if (t[i - 1] == B::EN && t[i + 1] == B::EN && (t[i] == B::ES || t[i] == B::CS)) t[i] = B::EN;
        else if (t[i - 1] == B::AN && t[i + 1] == B::AN && t[i] == B::CS) t[i] = B::AN;
    }
    // A whole run of terminators next to a European number joins it, on either side, as in "$100"
    // or "12.5%". It comes after the separator step and before leftover terminators turn neutral.
    for (std::size_t i = 0; i < n;) { // W5
        if (t[i] != B::ET) { ++i; continue; }
        std::size_t end = i;
        while (end < n && t[end] == B::ET) ++end;
        const bool nearEn = (i > 0 && t[i - 1] == B::EN) || (end < n && t[end] == B::EN);
        if (nearEn) std::fill(t.begin() + i, t.begin() + end, B::EN);
        i = end;
    }
    for (B& c : t) // W6
        if (c == B::ES || c == B::ET || c == B::CS) c = B::ON;
    // Digits that follow Latin text become L. In "BTC 100" this puts L on both sides of the space,
    // so the space takes level 2 and the phrase keeps its order; with EN after it the space would
    // take level 1 and the two parts would swap.
    lastStrong = B::R; // W7
    for (B& c : t) {
        if (c == B::L || c == B::R) lastStrong = c;
        if (c == B::EN && lastStrong == B::L) c = B::L;
    }
}

// The zero result doubles as the test for "not an opener" in the bracket scan.
char32_t closerOf(char32_t opener)
{
    switch (opener) {
    case '(': return ')';
    case '[': return ']';
    case '{': return '}';
    default: return 0;
    }
}

bool countsAsR(BidiClass c) { return c == BidiClass::R || c == BidiClass::EN || c == BidiClass::AN; }

// Gives both brackets of a pair one type, so that they are placed and mirrored alike. It needs the
// weak types settled first, and must run before levels are assigned, because a bracket still ON is
// then treated as a plain neutral.
void resolveBracketPairs(const std::vector<char32_t>& cps, std::vector<BidiClass>& t)
{
    constexpr std::size_t kMaxOpeners = 63;
    std::vector<std::size_t> openers;
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    for (std::size_t i = 0; i < cps.size(); ++i) {
        if (t[i] != BidiClass::ON) continue;
        if (closerOf(cps[i])) {
            // The scan ends when a further opener would exceed the stack limit; pairs found up to
            // then are still resolved.
            if (openers.size() == kMaxOpeners) break;
            openers.push_back(i);
            continue;
        }
        // Searches from the innermost opener outwards. A match also discards the unclosed openers
        // above it: in "([)]" the ")" closes "(" and drops "[", so the final "]" finds no partner.
        for (std::size_t k = openers.size(); k-- > 0;) {
            if (closerOf(cps[openers[k]]) != cps[i]) continue;
            pairs.emplace_back(openers[k], i);
            openers.resize(k);
            break;
        }
    }
    // Pairs are found in order of their closers but must be resolved in order of their openers,
    // because the backward search below reads the types given to earlier brackets.
    std::sort(pairs.begin(), pairs.end());
    for (const auto& [open, close] : pairs) {
        bool hasR = false, hasL = false;
        for (std::size_t k = open + 1; k < close; ++k) {
            hasR = hasR || countsAsR(t[k]);
            hasL = hasL || t[k] == BidiClass::L;
        }
        BidiClass resolved = BidiClass::ON;
        if (hasR) {
            resolved = BidiClass::R;
        } else if (hasL) {
            // With only left-to-right text inside, the context before the pair decides. In "BTC
            // (USD)" the search passes the space and meets L, so the brackets become L and stay
            // with the phrase. After an Arabic word, or at the start of the line, they become R.
            resolved = BidiClass::R;
            for (std::size_t k = open; k-- > 0;) {
                if (t[k] == BidiClass::L) { resolved = BidiClass::L; break; }
                if (countsAsR(t[k])) break;
            }
        }
        t[open] = t[close] = resolved;
    }
}

bool isNeutral(BidiClass c) { return c == BidiClass::WS || c == BidiClass::ON || c == BidiClass::BN; }

// The base level is 1, and 2 marks text that reads left to right inside it: L and both kinds of
// number. No deeper levels arise, as embedding controls count only as neutrals.
std::vector<int> resolveLevels(const std::vector<BidiClass>& t)
{
    const std::size_t n = t.size();
    std::vector<int> levels(n, 1);
    for (std::size_t i = 0; i < n;) {
        if (!isNeutral(t[i])) {
            levels[i] = t[i] == BidiClass::R ? 1 : 2;
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < n && isNeutral(t[end])) ++end;
        // Neutrals are raised to 2 only between L and L. Numbers and the ends of the line count as
        // R here, so a space between a word and a line end stays at level 1.
        const bool lBefore = i > 0 && t[i - 1] == BidiClass::L;
        const bool lAfter = end < n && t[end] == BidiClass::L;
        std::fill(levels.begin() + i, levels.begin() + end, lBefore && lAfter ? 2 : 1);
        i = end;
    }
    for (std::size_t i = n; i-- > 0 && (t[i] == BidiClass::WS || t[i] == BidiClass::BN);)
        levels[i] = 1;
    return levels;
}

// Each pair is matched in both directions, and a character without a partner comes back unchanged.
// The caller applies it only to level 1, where reversing the order would otherwise leave "("
// opening the wrong way.
char32_t mirrored(char32_t cp)
{
    static constexpr std::array<std::pair<char32_t, char32_t>, 7> kPairs{{
        {'(', ')'}, {'<', '>'}, {'[', ']'}, {'{', '}'}, {0xAB, 0xBB}, {0x2039, 0x203A}, {0x2264, 0x2265}}};
    for (const auto& [a, b] : kPairs) {
        if (cp == a) return b;
        if (cp == b) return a;
    }
    return cp;
}

// ---------- per-thread caches ----------

struct FontKey {
    std::uint32_t typefaceId = 0;
    float size = 0, scaleX = 0, skewX = 0;
    bool embolden = false, subpixel = false;
    SkFontEdging edging = SkFontEdging::AntiAlias;
    SkFontHinting hinting = SkFontHinting::Normal;
    bool operator==(const FontKey&) const = default;
};

// Fills the key by position, so a field added to FontKey must be added here in the same place, and
// it should enter the hash too. A font without a typeface gets id 0.
FontKey keyOf(const SkFont& f)
{
    return {f.typeface ? f.typeface->uniqueId : 0u, f.size, f.scaleX, f.skewX, f.embolden, f.subpixel,
            f.edging, f.hinting};
}

// Two different keys may share a hash; that costs only time, because the maps compare the full key
// as well.
std::size_t hashOf(const FontKey& k)
{
    std::size_t h = std::hash<std::uint32_t>{}(k.typefaceId);
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(std::hash<float>{}(k.size));
    mix(std::hash<float>{}(k.scaleX));
    mix(std::hash<float>{}(k.skewX));
    mix((std::size_t(k.embolden) << 0) | (std::size_t(k.subpixel) << 1) | (std::size_t(k.edging) << 2)
        | (std::size_t(k.hinting) << 4));
    return h;
}

struct BlobKey {
    FontKey font;
    std::string text;
    bool operator==(const BlobKey&) const = default;
};

struct BlobKeyHash {
    std::size_t operator()(const BlobKey& k) const
    {
        return hashOf(k.font) ^ (std::hash<std::string>{}(k.text) * 31);
    }
};

// A string laid out once: its glyph runs relative to the top of the line.
struct SkTextBlob {
    QList<QGlyphRun> runs;
    qreal ascent = 0;
};

constexpr int kFirstPrintable = 32;
constexpr int kPrintableCount = 126 - 32 + 1;

// Advances of the printable ASCII characters in one font, indexed by code minus 32 and filled in
// as characters are first measured. The additive flag records whether summing them matches a real
// measurement.
struct AdvanceEntry {
    FontKey key;
    std::array<float, kPrintableCount> advances{};
    std::array<bool, kPrintableCount> known{};
    bool additive = false;
};

// The characters numbers are written in. A font whose layout of every pair of them is their
// glyphs laid end to end at fixed advances has its numbers composed, not laid out.
constexpr std::string_view kComposedChars = "+-.,%:0123456789BKMT";

// Result of probing one font. The arrays are indexed by ASCII code and hold data only for the
// characters in kComposedChars. They may be read only when composable is set: a failed probe can
// leave them partly filled.
struct ComposedFont {
    FontKey key;
    bool composable = false;
    QRawFont rawFont;
    qreal ascent = 0;
    qreal baselineY = 0;
    qreal startX = 0;
    std::array<quint32, 128> glyphs{};
    std::array<qreal, 128> advances{};
    std::array<bool, 128> known{};
};

// The maps are tested with > before an insert, so they grow to 1024 and 512 entries and are then
// emptied whole. The font lists are tested with >= and stop at 16.
constexpr std::size_t kMaxBlobs = 1023;
constexpr std::size_t kMaxRewrites = 511;
constexpr std::size_t kMaxAdvanceFonts = 16;

void clearGuiThreadBlobs();
struct ThreadCaches;
thread_local ThreadCaches* liveCaches = nullptr; // null once this thread's caches are gone

struct ThreadCaches {
    ThreadCaches()
    {
        blobs.max_load_factor(1.0f);
        blobs.rehash(8);
        // Laid-out glyphs hold font engines that the application object frees on
        // exit, so the GUI thread lets go of them first.
        if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
            qAddPostRoutine(clearGuiThreadBlobs);
        liveCaches = this;
    }
    // Lets the exit routine see that the caches are already gone, whichever of the two is torn
    // down first on the GUI thread.
    ~ThreadCaches() { liveCaches = nullptr; }
    ThreadCaches(const ThreadCaches&) = delete;
    ThreadCaches& operator=(const ThreadCaches&) = delete;
    std::unordered_map<BlobKey, SkTextBlob, BlobKeyHash> blobs;
    // Advances of texts that are not sums of kept character advances.
    std::unordered_map<BlobKey, float, BlobKeyHash> wholeAdvances;
    std::unordered_map<std::string, std::string> rewrites;
    std::vector<AdvanceEntry> advanceFonts;
    std::vector<ComposedFont> composedFonts;
    std::uint64_t layouts = 0;
    std::uint64_t wholeMeasures = 0;
    AdvanceEntry spare; // shared by every font past the sixteenth; never additive
    std::uint64_t characterMeasures = 0;
    QImage metricsDevice{1, 1, QImage::Format_ARGB32_Premultiplied}; // 96 dpi, like painted images
};

// Built on a thread's first use. References into it belong to that thread and must not be handed
// to another.
ThreadCaches& caches()
{
    thread_local ThreadCaches instance;
    return instance;
}

// Goes through the pointer, since calling caches() here could touch an instance already destroyed.
void clearGuiThreadBlobs()
{
    if (liveCaches) liveCaches->blobs.clear();
}

// Building a QFont is dear next to summing cached advances: only make it when needed.
class LazyQFont {
public:
    explicit LazyQFont(const SkFont& font) : m_font(font) {}
    const QFont& get()
    {
        if (!m_qfont) m_qfont = toQFont(m_font);
        return *m_qfont;
    }

private:
    // Held by reference, so the font must outlive this object; in measureSkText it is a local
    // declared just before.
    const SkFont& m_font;
    std::optional<QFont> m_qfont;
};

// The one-pixel image fixes the resolution at 96 dpi, matching the conversion in toQFont: 16 px
// becomes 12 pt, which measures as 16 px again whatever the screen's own resolution.
qreal measureWhole(const QFont& font, const QString& text)
{
    return QFontMetricsF(font, &caches().metricsDevice).horizontalAdvance(text);
}

float measureCharacter(LazyQFont& font, char c)
{
    ++caches().characterMeasures;
    return float(measureWhole(font.get(), QString(QLatin1Char(c))));
}

// The character must lie in 32 to 126, or the index leaves the arrays. Callers pass either the
// probe string or text that isPrintableAscii has accepted.
float advanceOf(AdvanceEntry& entry, LazyQFont& font, char c)
{
    const int index = static_cast<unsigned char>(c) - kFirstPrintable;
    if (!entry.known[index]) {
        entry.advances[index] = measureCharacter(font, c);
        entry.known[index] = true;
    }
    return entry.advances[index];
}

// Finds or creates the font's entry. The reference stays good until another font is added, which
// may move the vector's storage. Once 16 fonts are held, others get the spare entry; it is not
// additive, so their texts are measured whole.
AdvanceEntry& advanceEntryFor(const SkFont& font, LazyQFont& qfont)
{
    ThreadCaches& c = caches();
    const FontKey key = keyOf(font);
    for (AdvanceEntry& entry : c.advanceFonts)
        if (entry.key == key) return entry;
    if (c.advanceFonts.size() >= kMaxAdvanceFonts)
        return c.spare;
    AdvanceEntry& entry = c.advanceFonts.emplace_back();
    entry.key = key;
    static constexpr std::string_view kProbe = "0123456789.,-+ x";
    float sum = 0;
    for (const char ch : kProbe)
        sum += advanceOf(entry, qfont, ch);
    const float whole = float(measureWhole(qfont.get(), QString::fromLatin1(kProbe.data(), int(kProbe.size()))));
    // Kerning or rounding makes the whole differ from the sum. Within 0.05 px over the 16 probe
    // characters, the font's printable ASCII text is measured by adding advances from then on.
    entry.additive = std::fabs(whole - sum) <= 0.05f;
    return entry;
}

bool isPrintableAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 32 && c <= 126; });
}

// Lead bytes D8 to DB encode U+0600 to U+06FF. Hebrew, led by D6 and D7, does not match and is
// left to Qt's own reordering.
bool holdsArabicLeadByte(const char* utf8, std::size_t length)
{
    return std::any_of(utf8, utf8 + length, [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b >= 0xD8 && b <= 0xDB;
    });
}

// The rewrite is already shaped and in visual order: a left-to-right override keeps
// the layout engine from reordering it a second time.
QString layoutText(std::string_view utf8, bool rewritten)
{
    const QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    if (!rewritten) return text;
    return QChar(0x202D) + text + QChar(0x202C);
}

// Lays the text out as a single unwrapped line at the origin. An empty result means that no line
// or no glyphs came out, and cachedBlob tells this by the empty run list.
SkTextBlob makeBlob(const QString& text, const QFont& font)
{
    ++caches().layouts;
    QTextLayout layout(text, font, &caches().metricsDevice);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        return {};
    }
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    return {layout.glyphRuns(), line.ascent()};
}

// Every ordered pair of the characters once (a de Bruijn sequence), so that a kerning or
// ligature between any two of them shows in the probe's layout.
std::string composedProbe()
{
    // There are 20 characters and so 400 ordered pairs; the sequence has 400 characters, plus one
    // for the wrap. With just two characters a and b the recursion would give "aabb", and the wrap
    // makes "aabba", which holds aa, ab, bb and ba.
    const int k = int(kComposedChars.size());
    std::vector<int> a(3, 0);
    std::string probe;
    const std::function<void(int, int)> walk = [&](int t, int p) {
        if (t > 2) {
            if (2 % p == 0)
                for (int j = 1; j <= p; ++j) probe.push_back(kComposedChars[std::size_t(a[std::size_t(j)])]);
            return;
        }
        a[std::size_t(t)] = a[std::size_t(t - p)];
        walk(t + 1, p);
        for (int j = a[std::size_t(t - p)] + 1; j < k; ++j) {
            a[std::size_t(t)] = j;
            walk(t + 1, t);
        }
    };
    walk(1, 1);
    probe.push_back(probe.front()); // the pair that wraps round
    return probe;
}

// Lays the probe out once and checks that each character has one glyph and one advance wherever it
// stands. Any doubt returns a font that is not composable, and its numbers then go through the
// normal layout.
ComposedFont probeComposition(const FontKey& key, const QFont& qfont)
{
    ComposedFont font;
    font.key = key;
    static const std::string probe = composedProbe();
    const SkTextBlob blob = makeBlob(QString::fromLatin1(probe.data(), qsizetype(probe.size())), qfont);
    // More than one run means that Qt split the text, for example because some characters came
    // from a fallback font, so a single raw font could not draw it.
    if (blob.runs.size() != 1)
        return font;
    const QGlyphRun& run = blob.runs.front();
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    // A ligature would give fewer glyphs than characters and a split character more, and then
    // glyph i would no longer belong to character i.
    if (glyphs.size() != qsizetype(probe.size()) || positions.size() != glyphs.size()
        || run.flags() != QGlyphRun::GlyphRunFlags())
        return font;
    font.rawFont = run.rawFont();
    font.ascent = blob.ascent;
    font.baselineY = positions.front().y();
    font.startX = positions.front().x();
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        const auto c = static_cast<unsigned char>(probe[std::size_t(i)]);
        if (positions[i].y() != font.baselineY)
            return font;
        const bool last = i + 1 == glyphs.size();
        // An advance is the distance to the next glyph, which the last glyph lacks. The probe ends
        // with its first character, so that one's advance is already known and is reused.
        const qreal advance = last ? font.advances[c] : positions[i + 1].x() - positions[i].x();
        // The comparison is exact on purpose: if a character is followed by a different gap in
        // even one pair, that pair is kerned and the font is rejected.
        if (font.known[c] && (font.glyphs[c] != glyphs[i] || font.advances[c] != advance))
            return font;
        if (last && !font.known[c])
            return font;
        font.glyphs[c] = glyphs[i];
        font.advances[c] = advance;
        font.known[c] = true;
    }
    font.composable = true;
    return font;
}

// Failed probes are kept too, so an unsuitable font is not probed again for each new number. When
// 16 are held the list is emptied, so the returned reference is good only until the next call.
const ComposedFont& composedFontFor(const SkFont& font)
{
    ThreadCaches& c = caches();
    const FontKey key = keyOf(font);
    for (const ComposedFont& known : c.composedFonts)
        if (known.key == key) return known;
    if (c.composedFonts.size() >= kMaxAdvanceFonts) c.composedFonts.clear();
    c.composedFonts.push_back(probeComposition(key, toQFont(font)));
    return c.composedFonts.back();
}

bool composable(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char ch) {
        return kComposedChars.find(ch) != std::string_view::npos;
    });
}

// What makeBlob gives for a number in a font whose probe showed no pair interacting.
SkTextBlob composedBlob(const ComposedFont& font, std::string_view text)
{
    QList<quint32> glyphs;
    QList<QPointF> positions;
    glyphs.reserve(qsizetype(text.size()));
    positions.reserve(qsizetype(text.size()));
    qreal x = font.startX;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        glyphs.push_back(font.glyphs[c]);
        positions.push_back(QPointF(x, font.baselineY));
        x += font.advances[c];
    }
    QGlyphRun run;
    run.setRawFont(font.rawFont);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    return {{run}, font.ascent};
}

// The text's layout, made and kept the first time it is drawn; null when it lays out to no
// glyph runs.
const SkTextBlob* cachedBlob(const SkFont& drawFont, std::string_view text, bool isRewritten)
{
    // The returned pointer survives later inserts, as map nodes do not move, but not a clear,
    // which a later call may do. Callers use it at once.
    ThreadCaches& c = caches();
    BlobKey key{keyOf(drawFont), std::string(text)};
    if (const auto hit = c.blobs.find(key); hit != c.blobs.end()) return &hit->second;
    if (c.blobs.size() > kMaxBlobs) c.blobs.clear();
    SkTextBlob blob;
    // Rewritten text is kept out of this shortcut because it must be laid out with its direction
    // override.
    if (!isRewritten && composable(text)) {
        if (const ComposedFont& composed = composedFontFor(drawFont); composed.composable)
            blob = composedBlob(composed, text);
    }
    if (blob.runs.isEmpty()) blob = makeBlob(layoutText(text, isRewritten), toQFont(drawFont));
    // An empty layout is not stored, so such a text is laid out anew on each call.
    if (blob.runs.isEmpty()) return nullptr;
    return &c.blobs.emplace(std::move(key), std::move(blob)).first->second;
}

// The point x, y is on the baseline, while the runs are measured from the top of the line; drawing
// them at minus the ascent makes up the difference. The shear follows the move, so the slant
// pivots on the baseline: with skewX -0.25 a point 8 above it shifts 2 to the right.
void drawBlob(QPainter& painter, const SkTextBlob& blob, float x, float y, float skewX)
{
    painter.save();
    painter.translate(x, y);
    if (skewX != 0.0f) painter.shear(skewX, 0);
    for (const QGlyphRun& run : blob.runs)
        painter.drawGlyphRun(QPointF(0, -blob.ascent), run);
    painter.restore();
}

} // namespace

// Without a typeface the QFont keeps Qt's default family. The skew has no counterpart in the
// result; drawBlob applies it as a shear.
QFont toQFont(const SkFont& font)
{
    QFont q;
    if (font.typeface) {
        q.setFamily(font.typeface->family);
        q.setWeight(QFont::Weight(font.typeface->weight));
    }
    // Pixel sizes stay fractional as point sizes at the 96 dpi every painted image uses.
    q.setPointSizeF(std::max(0.01, double(font.size) * 72.0 / 96.0));
    // A scale of 0.9 becomes a stretch of 90 percent. The clamp keeps zero, negative and huge
    // scales within the range that Qt accepts.
    if (font.scaleX != 1.0f) q.setStretch(std::clamp(int(std::lround(font.scaleX * 100.0f)), 1, 4000));
    // Comes after the weight is set, because setBold replaces it.
    if (font.embolden) q.setBold(true);
    if (font.edging == SkFontEdging::Alias) q.setStyleStrategy(QFont::NoAntialias);
    switch (font.hinting) {
    case SkFontHinting::None: q.setHintingPreference(QFont::PreferNoHinting); break;
    case SkFontHinting::Slight: q.setHintingPreference(QFont::PreferVerticalHinting); break;
    case SkFontHinting::Normal: q.setHintingPreference(QFont::PreferDefaultHinting); break;
    case SkFontHinting::Full: q.setHintingPreference(QFont::PreferFullHinting); break;
    }
    return q;
}

BidiClass bidiClassOf(char32_t cp)
{
    using B = BidiClass;
    // The order of these tests matters: the marks, digits, percent sign and comma of the Arabic
    // block must be picked out before the range test that calls the rest of the block AL.
    if (cp == 0x200E) return B::L;
    if (cp == 0x200F) return B::R;
    if (cp == 0x061C) return B::AL;
    if (inRange(cp, 0x200B, 0x200D) || inRange(cp, 0x202A, 0x202E) || inRange(cp, 0x2066, 0x2069) || cp == 0xFEFF)
        return B::BN;
    if (inRange(cp, '0', '9') || inRange(cp, 0x6F0, 0x6F9)) return B::EN;
    if (inRange(cp, 0x660, 0x669) || cp == 0x66B || cp == 0x66C) return B::AN;
    if (cp == '+' || cp == '-' || cp == 0x2212) return B::ES;
    if (cp == '#' || cp == '$' || cp == '%' || inRange(cp, 0xA2, 0xA5) || cp == 0xB0 || cp == 0xB1 || cp == 0x66A
        || inRange(cp, 0x2030, 0x2034) || inRange(cp, 0x20A0, 0x20CF))
        return B::ET;
    if (cp == ',' || cp == '.' || cp == '/' || cp == ':' || cp == 0xA0 || cp == 0x60C || cp == 0x202F || cp == 0x2044)
        return B::CS;
    if (cp == ' ' || cp == '\t' || inRange(cp, 0x2000, 0x200A) || cp == 0x2028 || cp == 0x205F || cp == 0x3000)
        return B::WS;
    if (inRange(cp, 0x600, 0x6FF) || inRange(cp, 0x750, 0x77F) || inRange(cp, 0x8A0, 0x8FF)
        || inRange(cp, 0xFB50, 0xFDFF) || inRange(cp, 0xFE70, 0xFEFE))
        return B::AL;
    // Kept apart from AL because digits after these letters stay European numbers, while digits
    // after Arabic letters become AN.
    if (inRange(cp, 0x590, 0x5FF)) return B::R;
    if (cp < 0x80) return (inRange(cp, 'A', 'Z') || inRange(cp, 'a', 'z')) ? B::L : B::ON;
    if (inRange(cp, 0x2010, 0x2027) || inRange(cp, 0x2035, 0x205E) || inRange(cp, 0x2190, 0x2BFF) || cp == 0xA6
        || cp == 0xA7 || cp == 0xA9 || cp == 0xAB || cp == 0xAC || cp == 0xAE || cp == 0xAF || cp == 0xB4
        || inRange(cp, 0xB6, 0xB8) || cp == 0xBB || cp == 0xBF || cp == 0xD7 || cp == 0xF7)
        return B::ON;
    // What no test above has claimed, CJK and accented Latin included, is treated as left to
    // right.
    return B::L;
}

// Turns one shaped line from logical into visual order. Levels are worked out on the logical line,
// and mirroring is done before the characters move, while levels and characters still share an
// index.
std::vector<char32_t> reorderBidiLine(const std::vector<char32_t>& line)
{
    std::vector<BidiClass> types(line.size());
    std::transform(line.begin(), line.end(), types.begin(), bidiClassOf);
    const std::vector<BidiClass> original = types;
    resolveWeakTypes(types);
    resolveBracketPairs(line, types);
    std::vector<int> levels = resolveLevels(types);

    std::vector<char32_t> chars = line;
    for (std::size_t i = 0; i < chars.size(); ++i)
        if (levels[i] == 1) chars[i] = mirrored(chars[i]);

    // Starts from the full reversal, then turns each level 2 run back. For two Arabic letters
    // followed by "12" the order 3 2 1 0 becomes 2 3 1 0, so "12" stands at the left and still
    // reads forwards.
    std::vector<std::size_t> order(chars.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = order.size() - 1 - i;
    for (std::size_t i = 0; i < order.size();) {
        if (levels[order[i]] != 2) { ++i; continue; }
        std::size_t end = i;
        while (end < order.size() && levels[order[end]] == 2) ++end;
        std::reverse(order.begin() + i, order.begin() + end);
        i = end;
    }

    std::vector<char32_t> out;
    out.reserve(chars.size());
    for (const std::size_t i : order) {
        const char32_t cp = chars[i];
        // Direction marks, joiners and other controls have done their work on types and shapes by
        // now, and are dropped so that they reach neither the layout nor a font without glyphs for
        // them.
        if (original[i] == BidiClass::BN || cp == 0x200E || cp == 0x200F || cp == 0x061C) continue;
        out.push_back(cp);
    }
    return out;
}

// Each line is handled alone, so text does not move across a line break. Shaping comes before
// reordering because it needs the reading order. A trailing newline is kept: the loop then handles
// one last empty line.
std::string shapeAndReorderRtl(std::string_view utf8)
{
    const std::vector<char32_t> cps = decodeUtf8(utf8);
    std::string out;
    out.reserve(utf8.size() + 8);
    auto lineStart = cps.begin();
    while (true) {
        const auto lineEnd = std::find(lineStart, cps.end(), char32_t('\n'));
        const std::vector<char32_t> visual = reorderBidiLine(shapeArabicLine({lineStart, lineEnd}));
        for (const char32_t cp : visual) appendUtf8(out, cp);
        if (lineEnd == cps.end()) break;
        out.push_back('\n');
        lineStart = lineEnd + 1;
    }
    return out;
}

// Returns false and leaves the output alone for null or for text without Arabic lead bytes, and
// callers then go on with their own bytes.
bool rtlDisplayText(const char* utf8, std::size_t length, std::string& out)
{
    if (!utf8 || !holdsArabicLeadByte(utf8, length)) return false;
    auto& rewrites = caches().rewrites;
    std::string key(utf8, length);
    if (const auto hit = rewrites.find(key); hit != rewrites.end()) {
        out = hit->second;
        return true;
    }
    if (rewrites.size() > kMaxRewrites) rewrites.clear();
    std::string rewritten = shapeAndReorderRtl(key);
    out = rewritten;
    rewrites.emplace(std::move(key), std::move(rewritten));
    return true;
}

std::string skiaSafeText(const char* utf8)
{
    if (!utf8) return {};
    const std::size_t length = std::char_traits<char>::length(utf8);
    std::string out;
    if (rtlDisplayText(utf8, length, out)) return out;
    return std::string(utf8, length);
}

SkFont fontForText(const SkFont& font, std::string_view utf8)
{
    bool chinese = false;
    bool korean = false;
    // Korean wins over Chinese, so the scan can stop at the first Korean character. Only
    // three-byte sequences are decoded; other bytes are stepped over one by one.
    for (std::size_t i = 0; i < utf8.size() && !korean;) {
        const auto b0 = static_cast<unsigned char>(utf8[i]);
        if (b0 < 0xE0 || b0 > 0xEF || i + 2 >= utf8.size() || utf8[i + 1] == 0 || utf8[i + 2] == 0) {
            ++i;
            continue;
        }
        const auto b1 = static_cast<unsigned char>(utf8[i + 1]);
        const auto b2 = static_cast<unsigned char>(utf8[i + 2]);
        const char32_t cp = ((b0 & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (b2 & 0x3F);
        i += 3;
        // ED 95 9C decodes to U+D55C and counts as Korean. The wide range of the second test also
        // takes in kana, so Japanese text gets the same face as Chinese.
        if (inRange(cp, 0xAC00, 0xD7AF) || inRange(cp, 0x1100, 0x11FF)) korean = true;
        else if (inRange(cp, 0x3000, 0x9FFF) || inRange(cp, 0xF900, 0xFAFF)) chinese = true;
    }
    if (!chinese && !korean) return font;
    const bool bold = font.typeface && font.typeface->weight > 599;
    TypefaceRef face = cjkTypeface(korean, bold);
    if (!face) return font;
    SkFont swapped = font;
    swapped.typeface = std::move(face);
    return swapped;
}

void drawSkText(QPainter* canvas, const char* utf8, float x, float y, const SkFont& font, const QColor& paint)
{
    if (!canvas || !utf8 || !*utf8) return;
    std::string_view text(utf8);
    std::string rewritten;
    const bool isRewritten = rtlDisplayText(utf8, text.size(), rewritten);
    // The view now points into the local string, which has to stay alive until drawing is done.
    if (isRewritten) text = rewritten;
    const SkFont drawFont = fontForText(font, text);

    canvas->save();
    canvas->setPen(paint);
    if (const SkTextBlob* blob = cachedBlob(drawFont, text, isRewritten)) {
        drawBlob(*canvas, *blob, x, y, drawFont.skewX);
    } else {
        canvas->setFont(toQFont(drawFont));
        drawText(*canvas, QPointF(x, y), layoutText(text, isRewritten));
    }
    canvas->restore();
}

// Goes through the same steps and cache as drawSkText. The runs are relative to the top of the
// line and unslanted, so a caller placing them on a baseline must subtract the ascent and apply
// skewX itself, as drawBlob does.
SkTextGlyphs skTextGlyphs(const SkFont& font, const char* utf8)
{
    if (!utf8 || !*utf8) return {};
    std::string_view text(utf8);
    std::string rewritten;
    const bool isRewritten = rtlDisplayText(utf8, text.size(), rewritten);
    if (isRewritten) text = rewritten;
    const SkFont drawFont = fontForText(font, text);
    const SkTextBlob* blob = cachedBlob(drawFont, text, isRewritten);
    if (!blob) return {};
    return {blob->runs, blob->ascent};
}

// Affects the calling thread only. The counters are left running, so statistics before and after
// can still be compared.
void clearSkTextCaches()
{
    ThreadCaches& c = caches();
    c.blobs.clear();
    c.wholeAdvances.clear();
    c.rewrites.clear();
    c.advanceFonts.clear();
    c.composedFonts.clear();
    c.spare = AdvanceEntry();
}

float measureSkText(const SkFont& font, const char* utf8, std::size_t length)
{
    if (!utf8 || length == 0) return 0.0f;
    std::string_view text(utf8, length);
    std::string rewritten;
    if (rtlDisplayText(utf8, length, rewritten)) text = rewritten;
    const SkFont measureFont = fontForText(font, text);
    LazyQFont qfont(measureFont);
    AdvanceEntry& entry = advanceEntryFor(measureFont, qfont);
    // Once the characters are known, this path builds no QFont and runs no layout. An entry that
    // is not additive, or a single non-ASCII byte, sends the text to the whole measurement below.
    if (entry.additive && isPrintableAscii(text)) {
        float width = 0;
        for (const char ch : text) width += advanceOf(entry, qfont, ch);
        return width;
    }
    // A dash or a symbol in a readout redrawn at every frame: laid out once, not each time.
    ThreadCaches& c = caches();
    BlobKey key{keyOf(measureFont), std::string(text)};
    if (const auto hit = c.wholeAdvances.find(key); hit != c.wholeAdvances.end()) return hit->second;
    if (c.wholeAdvances.size() > kMaxBlobs) c.wholeAdvances.clear();
    ++c.wholeMeasures;
    const float width = float(measureWhole(qfont.get(), QString::fromUtf8(text.data(), qsizetype(text.size()))));
    c.wholeAdvances.emplace(std::move(key), width);
    return width;
}

SkTextCacheStats skTextCacheStats()
{
    const ThreadCaches& c = caches();
    return {c.blobs.size(), c.rewrites.size(), c.advanceFonts.size(), c.characterMeasures, c.layouts, c.wholeMeasures};
}

} // namespace veltrane
