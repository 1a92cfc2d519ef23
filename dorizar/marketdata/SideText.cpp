/*
 * Decides whether a side text means buy, sell or neither by trimming it, upper-casing it and
 * looking for an exact match in two word lists. ASCII text is upper-cased in a stack buffer and
 * other text through Qt's Unicode rules, and both paths end in the same lookup.
 */
#include "marketdata/SideText.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <string_view>

namespace veltrane {

namespace {

constexpr std::array<std::string_view, 5> kSideBuyWords = {"BUY", "B", "BOT", "BUY TO COVER", "COVER"};
constexpr std::array<std::string_view, 7> kSideSellWords = {"SELL", "S",          "SLD",       "SHORT",
                                                            "SS",   "SELL SHORT", "SELL_SHORT"};
// Longer than every side word.
constexpr qsizetype kSideWordRoom = 16;

template <std::size_t N>
bool isSideWord(const std::array<std::string_view, N>& words, std::string_view text)
{
    return std::find(words.cbegin(), words.cend(), text) != words.cend();
}

std::optional<bool> sideOfWord(std::string_view upper)
{
    if (isSideWord(kSideBuyWords, upper))
        return true;
    if (isSideWord(kSideSellWords, upper))
        return false;
    return std::nullopt;
}

} // namespace

std::optional<bool> sideTextIsBuy(const QString& side)
{
    const QStringView text = QStringView(side).trimmed();
    const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (!ascii) {
        // Upper case outside ASCII can turn into a word ("ß" is "SS").
        const QByteArray upper = text.toString().toUpper().toUtf8();
        return sideOfWord(std::string_view(upper.constData(), std::size_t(upper.size())));
    }
    // Every fill asks: an ASCII text is compared in place, without a copy.
    if (text.size() > kSideWordRoom)
        return std::nullopt;
    // The length check above keeps the transform inside this buffer. " sell short " trims to 10
    // characters, becomes "SELL SHORT" and reads as a sell. The lookup gets the text's own length,
    // so the zero padding is not compared; an empty text matches no word.
    std::array<char, kSideWordRoom> upper{};
    std::transform(text.begin(), text.end(), upper.begin(), [](QChar c) {
        const char ch = char(c.unicode());
        return ch >= 'a' && ch <= 'z' ? char(ch - ('a' - 'A')) : ch;
    });
    return sideOfWord(std::string_view(upper.data(), std::size_t(text.size())));
}

} // namespace veltrane
