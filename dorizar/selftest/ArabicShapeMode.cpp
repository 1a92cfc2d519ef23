/*
 * Checks the rewrite that turns Arabic text from logical order into joined letter shapes in visual
 * order, ready for drawing from left to right. One table pairs inputs with exact expected output;
 * a second holds texts that must come through unchanged, also by way of skiaSafeText(). Each check
 * prints a line and the number of failures is returned, so 0 means that all passed. An environment
 * variable can also ask for a dump of the rewritten phrases of the Arabic dictionary.
 */
#include "selftest/ArabicShapeMode.h"

#include "ui/PhraseTables.h"
#include "ui/SkiaText.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <string>

namespace veltrane {

namespace {

// The input is UTF-8 in the order it is typed and the expected text is in the order it is drawn,
// compared byte for byte. Digits within a number keep their order, so 129 stays 129, while the
// range 1-4 after Arabic comes out as 4-1. Lam followed by alef becomes a single character.
struct ShapingCase {
    const char* name;
    const char* input;
    const char* expected;
};

// The expected texts are in visual order, Arabic presentation forms B.
const ShapingCase kShapingCases[] = {
        {"the session box title word", "الجلسة",
         "ﺔﺴﻠﺠﻟﺍ"},
        {"joins + slash + trailing flag", "الربح/الخسارة غير المحققة *",
         "* ﺔﻘﻘﺤﻤﻟﺍ ﺮﻴﻏ ﺓﺭﺎﺴﺨﻟﺍ/ﺢﺑﺮﻟﺍ"},
        {"lam-alef ligature, isolated", "لا خسائر",
         "ﺮﺋﺎﺴﺧ ﻻ"},
        {"lam-alef ligature, final", "الأفضلية",
         "ﺔﻴﻠﻀﻓﻷﺍ"},
        {"percent after Arabic reads %25", "إغلاق 25%",
         "%25 ﻕﻼﻏﺇ"},
        {"a range after Arabic reads 4-1", "اضغط 1-4 لإضافة سوق آخر.",
         ".ﺮﺧﺁ ﻕﻮﺳ ﺔﻓﺎﺿﻹ 4-1 ﻂﻐﺿﺍ"},
        {"brackets round Latin stay with it", "مؤشر بيوتروسكي F · تسعة اختبارات · Piotroski (2000)",
         "Piotroski (2000) · ﺕﺍﺭﺎﺒﺘﺧﺍ ﺔﻌﺴﺗ · F ﻲﻜﺳﻭﺮﺗﻮﻴﺑ ﺮﺷﺆﻣ"},
        {"marks are dropped, n=129 stays Latin", "غير كافٍ  n=129",
         "n=129  ﻑﺎﻛ ﺮﻴﻏ"},
        {"a count inside a sentence", "العمولات: 129 صفقة مقدّرة من جدول رسومك",
         "ﻚﻣﻮﺳﺭ ﻝﻭﺪﺟ ﻦﻣ ﺓﺭﺪﻘﻣ ﺔﻘﻔﺻ 129 :ﺕﻻﻮﻤﻌﻟﺍ"},
        {"an RLM is resolved, never drawn", "\u200FP&L اليوم ($)",
         "($) ﻡﻮﻴﻟﺍ P&L"},
        {"each line is its own paragraph", "سطر أول" "\n" "سطر ثان",
         "ﻝﻭﺃ ﺮﻄﺳ" "\n" "ﻥﺎﺛ ﺮﻄﺳ"},
        {"the Arabic comma", "* الأفضلية: 3 مقدّرة، 2 بلا بيانات عمولة — إجمالي",
         "ﻲﻟﺎﻤﺟﺇ — ﺔﻟﻮﻤﻋ ﺕﺎﻧﺎﻴﺑ ﻼﺑ 2 ،ﺓﺭﺪﻘﻣ 3 :ﺔﻴﻠﻀﻓﻷﺍ *"},
};

// None of these holds right-to-left text, so the rewrite must return false for them, Chinese
// characters and double spaces included.
const char* const kUntouchedInputs[] = {"4511.75", "ES  SESSION", "Delta | Bar", "\u5408\u7EA6\u6570"};

} // namespace

// Writes one compact JSON object per line with the phrase before and after, replacing any earlier
// file. Returns false if the file cannot be opened.
bool dumpArabicPhraseRewrites(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const PhraseTable table = sharedPhraseDictionary(QStringLiteral("ar"));
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        const QByteArray translation = it.value().toUtf8();
        std::string rewritten;
        // Phrases that need no rewrite are skipped, so the dump can hold fewer lines than the
        // dictionary has entries.
        if (!rtlDisplayText(translation.constData(), static_cast<std::size_t>(translation.size()), rewritten))
            continue;
        const QJsonObject line{{QStringLiteral("in"), it.value()},
                               {QStringLiteral("out"), QString::fromStdString(rewritten)}};
        file.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
    }
    return true;
}

int runArabicShapeMode(std::FILE* out)
{
    return runArabicShapeMode(rtlDisplayText, out);
}

// The parameter hides the free function of the same name, so both loops test whatever rewrite the
// caller passes in. skiaSafeText() and the dump do not receive it.
int runArabicShapeMode(const RtlRewrite& rtlDisplayText, std::FILE* out)
{
    int failures = 0;
    for (const ShapingCase& c : kShapingCases) {
        std::string rewritten;
        // The length is in UTF-8 bytes, not characters.
        const bool changed = rtlDisplayText(c.input, std::char_traits<char>::length(c.input), rewritten);
        // Matching text is not enough: the rewrite must also report that it changed something, as
        // callers rely on that result to choose between the two strings.
        const bool passed = changed && rewritten == c.expected;
        std::fprintf(out, "arabicshape: %s %s\n", passed ? "PASS" : "FAIL", c.name);
        if (!passed) {
            std::fprintf(out, "  got      %s\n  expected %s\n", changed ? rewritten.c_str() : c.input, c.expected);
            ++failures;
        }
    }
    for (const char* input : kUntouchedInputs) {
        std::string rewritten;
        const bool changed = rtlDisplayText(input, std::char_traits<char>::length(input), rewritten);
        std::fprintf(out, "arabicshape: %s untouched: %s\n", changed ? "FAIL" : "PASS", input);
        failures += changed ? 1 : 0;
        // Counted apart from the check above, so one input can add two failures.
        if (skiaSafeText(input) != input) {
            std::fprintf(out, "arabicshape: FAIL skiaVisual changed %s\n", input);
            ++failures;
        }
    }
    // The dump is an extra for inspection: it runs after the checks and does not alter the failure
    // count.
    const QString dump = qEnvironmentVariable("VELTRANE_ARABICSHAPETEST_DUMP");
    if (!dump.isEmpty())
        dumpArabicPhraseRewrites(dump);
    std::fprintf(out, "arabicshape: %s (%d failure(s))\n", failures == 0 ? "PASSED" : "FAILED", failures);
    std::fflush(out);
    return failures;
}

} // namespace veltrane
