// The check of a NUL-terminated text argument: its length and whether it is UTF-8, read in
// one pass over aligned blocks, must answer as strlen and the UTF-8 check over the whole.
#include "PlacedText.h"
#include "Text.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

using veltrane::ffi::checkCString;
using veltrane::ffi::isValidUtf8;
using veltrane::ffi::TextCheck;
using veltrane::testing::PlacedText;

TextCheck checkedWhole(const char* text) {
    return isValidUtf8(std::string_view(text)) ? TextCheck::Ok : TextCheck::NotUtf8;
}

// Every length up to three blocks at every place in a block, ASCII throughout and with a
// character of two bytes, a lone continuation byte or a cut-off lead byte at every position.
TEST(CStringCheckTest, AnswersAsTheWholeTextsLengthAndUtf8CheckAtEveryLengthAndAlignment) {
    const std::string_view inserts[] = {"\xc2\xb7", "\x80", "\xe2\x80", "\xff"};
    for (std::size_t length = 0; length <= 96; ++length) {
        for (std::size_t offset = 0; offset < 32; ++offset) {
            std::string ascii(length, 'a');
            for (std::size_t i = 0; i < length; ++i) ascii[i] = static_cast<char>(0x20 + (i * 7) % 0x5F);
            std::vector<std::string> texts{ascii};
            for (std::size_t at = 0; at < length; ++at) {
                for (const std::string_view insert : inserts)
                    texts.push_back(ascii.substr(0, at) + std::string(insert) + ascii.substr(at + 1));
            }
            for (const std::string& text : texts) {
                const PlacedText placed(text, offset, 32);
                std::string_view view;
                const TextCheck check = checkCString(placed.text, view);
                ASSERT_EQ(check, checkedWhole(placed.text)) << length << "@" << offset;
                ASSERT_EQ(view.size(), text.size()) << length << "@" << offset;
                ASSERT_EQ(static_cast<const void*>(view.data()), static_cast<const void*>(placed.text));
            }
        }
    }
}

}  // namespace
