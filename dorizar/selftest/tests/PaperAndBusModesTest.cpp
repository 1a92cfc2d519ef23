#include "selftest/FlattenSelfTest.h"
#include "selftest/ModifySelfTest.h"
#include "selftest/TradeBusSelfTest.h"

#include "CapturedStream.h"
#include "PaintRecording.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace veltrane {
namespace {

// The trade bus, modify and flatten modes pass on the bus and paper engine as built, with
// every check printed and the summary and exit status each mode's own.
TEST(PaperAndBusModesTest, EveryCheckPassesWithTheModesOwnSummaryAndStatus)
{
    testing_support::panelTestApp();
    struct Case {
        const char* tag;
        int (*mode)(std::FILE*);
        int checks;
        const char* someLine;
        const char* summary;
    };
    const Case cases[] = {
        {"tradebus", &tradeBusSelfTest, 11, "tradebus: PASS overflow-delivers-accepted-exactly\n",
         "tradebus: ALL PASS (0 failure(s))\n"},
        {"modify", &modifySelfTest, 17, "modify: PASS stop-rests-above-entry\n",
         "VELTRANE_MODIFYTEST: PASS (0 failure(s))\n"},
        {"flatten", &flattenSelfTest, 30, "flatten: PASS session-end-close-is-the-last-print-less-half-a-tick\n",
         "flatten: ALL PASS (0 failure(s))\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        const CapturedStream out;
        const int status = c.mode(out.file());
        const QByteArray text = out.text();
        EXPECT_EQ(status, 0) << text.toStdString();
        EXPECT_EQ(text.count(QByteArray(c.tag) + ": PASS "), c.checks) << text.toStdString();
        EXPECT_FALSE(text.contains("FAIL")) << text.toStdString();
        EXPECT_TRUE(text.contains(c.someLine)) << text.toStdString();
        EXPECT_TRUE(text.endsWith(c.summary)) << text.toStdString();
    }
}

} // namespace
} // namespace veltrane
