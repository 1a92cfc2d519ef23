// Point sizes of a style sheet follow the text scale, whole points, never under 7 pt.
#include "ui/ScaleStyleSheetFonts.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace veltrane {
namespace {

// Each row becomes one generated test named after it, so two names must still differ once their
// spaces have become underscores.
struct ScaleCase {
    const char* name;
    const char* sheet;
    double scale;
    const char* expected;
};

const ScaleCase kScaleCases[] = {
    {"scale within a thousandth of one is left alone", "QLabel { font-size: 9.5pt; }", 1.0004,
     "QLabel { font-size: 9.5pt; }"},
    {"eight points at 0.85 become seven", "QLabel { font-size:8pt; }", 0.85, "QLabel { font-size: 7pt; }"},
    {"seven points never go below seven", "QLabel { font-size: 7pt; }", 0.85, "QLabel { font-size: 7pt; }"},
    {"pixel sizes stay", "QLabel { font-size: 12px; }", 1.5, "QLabel { font-size: 12px; }"},
    {"a fractional size rounds to a whole point", "QLabel { font-size: 9.5pt; }", 1.2,
     "QLabel { font-size: 11pt; }"},
    {"halves round up", "a { font-size: 5pt; } b { font-size: 9pt; }", 1.5,
     "a { font-size: 8pt; } b { font-size: 14pt; }"},
    {"text around and between matches is kept", "x{font-size: 10pt;color:red} y{font-size: 20px}", 1.6,
     "x{font-size: 16pt;color:red} y{font-size: 20px}"},
};

class ScaleStyleSheetFontsTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ScaleStyleSheetFontsTest, ScalesPointSizesOnly)
{
    const ScaleCase& c = GetParam();
    EXPECT_EQ(scaleStyleSheetFonts(QString::fromLatin1(c.sheet), c.scale), QString::fromLatin1(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, ScaleStyleSheetFontsTest, ::testing::ValuesIn(kScaleCases),
                         [](const ::testing::TestParamInfo<ScaleCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 // GoogleTest accepts only letters, digits and underscores here.
                                 // The cast is needed because isalnum is undefined for a negative
                                 // char.
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             }
                             return name;
                         });

} // namespace
} // namespace veltrane
