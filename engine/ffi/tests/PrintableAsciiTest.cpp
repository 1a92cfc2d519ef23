/*
 * Compares readPrintableAscii with a plain loop over the bytes, first for short lengths at each
 * alignment and then for random texts. Each text sits at a chosen offset from an 8-byte boundary
 * with x characters after its NUL, so a reader of whole words that took in bytes past the end
 * would return a wrong view.
 */
#include "PlacedText.h"
#include "Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using veltrane::ffi::readPrintableAscii;
using veltrane::testing::PlacedText;

// What the check must answer, byte by byte.
bool printableByBytes(std::string_view text) {
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        // DEL, 0x7F, passes: only bytes below 0x20 and from 0x80 up are refused.
        if (b < 0x20 || b >= 0x80) return false;
    }
    return true;
}

// Every length up to five words at every alignment, clean and with one byte of each kind
// that ends the fast answer (a control byte, DEL, 0x80, 0xFF) at every position.
TEST(PrintableAsciiTest, AnswersAsTheByteLoopAtEveryLengthAlignmentAndPosition) {
    const char kinds[] = {'\x01', '\x1F', '\x7F', '\x80', '\xFF', ' ', '~'};
    for (std::size_t length = 0; length <= 40; ++length) {
        for (std::size_t offset = 0; offset < 8; ++offset) {
            std::string clean(length, 'A');
            // The step of 7 walks the 95 values from 0x20 to 0x7E, so neighbouring bytes differ; i
            // = 14 gives 98 % 95 = 3, the character 0x23.
            for (std::size_t i = 0; i < length; ++i) clean[i] = static_cast<char>(0x20 + (i * 7) % 0x5F);
            {
                const PlacedText placed(clean, offset, 8);
                std::string_view view;
                ASSERT_TRUE(readPrintableAscii(placed.text, view)) << length << "@" << offset;
                EXPECT_EQ(view, clean);
                // The view has to point into the caller's text, with no copy made.
                EXPECT_EQ(static_cast<const void*>(view.data()), static_cast<const void*>(placed.text));
            }
            for (std::size_t at = 0; at < length; ++at) {
                for (const char kind : kinds) {
                    std::string text = clean;
                    text[at] = kind;
                    const PlacedText placed(text, offset, 8);
                    std::string_view view;
                    const bool printable = readPrintableAscii(placed.text, view);
                    ASSERT_EQ(printable, printableByBytes(text)) << length << "@" << offset << " byte " << at;
                    if (printable) {
                        EXPECT_EQ(view, text);
                    }
                }
            }
        }
    }
}

TEST(PrintableAsciiTest, AnswersAsTheByteLoopOnSeededTexts) {
    // The fixed seed makes a failing index repeatable. Lengths run from 0 to 69, past the 40 of
    // the test above.
    std::mt19937_64 random(7);
    for (int i = 0; i < 20000; ++i) {
        std::string text(random() % 70, ' ');
        // Mostly printable, now and then any byte but NUL.
        for (char& c : text) c = static_cast<char>(random() % 50 == 0 ? 1 + random() % 255 : 0x20 + random() % 0x60);
        const PlacedText placed(text, random() % 8, 8);
        std::string_view view;
        const bool printable = readPrintableAscii(placed.text, view);
        ASSERT_EQ(printable, printableByBytes(text)) << i;
        if (printable) {
            ASSERT_EQ(view, text);
        }
    }
}

}  // namespace
