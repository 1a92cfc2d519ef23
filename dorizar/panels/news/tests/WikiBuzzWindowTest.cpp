// The attention panel against the backend stand-in: what it keeps when its symbol moves on
// while an answer for the last one is still on its way.
#include "panels/news/WikiBuzzWindow.h"

#include "marketdata/PanelDataFetcher.h"

#include "NewsTestSupport.h"
#include "TranslationMissRun.h"
#include "ui/Translate.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

const QString kWikiBuzzRoute = QStringLiteral("/api/panels/wiki-buzz");

class WikiBuzzWindowTest : public testing_support::StandinPanelFixture {};

TEST_F(WikiBuzzWindowTest, AReplyForAnEarlierSymbolNeverLandsUnderAFuture)
{
    WikiBuzzWindow panel(nullptr);
    QSignalSpy arrived(panel.findChild<PanelDataFetcher*>(), &PanelDataFetcher::fetched);
    backend->queueReply(kWikiBuzzRoute,
                        standin::HttpReply{200, {{"Content-Type", "application/json"}},
                                           R"({"article":"Apple Inc.","latest":900,"baseline":300,"ratio":3,
                                               "series":[{"views":300},{"views":900}]})",
                                           300});
    panel.setSymbol(QStringLiteral("AAPL"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !backend->recorder().requests(kWikiBuzzRoute).isEmpty(); }, 5000));
    panel.setSymbol(QStringLiteral("ESZ5"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return arrived.size() == 1; }, 5000));
    EXPECT_EQ(panel.statusText(), QStringLiteral("EQUITY ONLY"));
    EXPECT_FALSE(panel.hasData());
    EXPECT_TRUE(panel.views().empty());
}

// While a symbol loads the status names it in the language shown.
TEST_F(WikiBuzzWindowTest, TheLoadingStatusReadsInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const std::pair<const char*, const char*> cases[] = {
        {"de", "Lade AAPL..."}, {"ja", "AAPL を読み込み中..."}, {"ar", "جارٍ تحميل AAPL..."}};
    for (const auto& [code, status] : cases) {
        SCOPED_TRACE(code);
        setLanguage(QString::fromLatin1(code));
        WikiBuzzWindow panel(nullptr);
        panel.setSymbol(QStringLiteral("AAPL"));
        EXPECT_EQ(panel.statusText(), QString::fromUtf8(status));
    }
}


// A future's refusal is filled in the language shown and drawn as it is, never looked up
// again with the symbol in.
TEST_F(WikiBuzzWindowTest, AFuturesRefusalIsNoTranslationMiss)
{
    for (const char* code : {"de", "ar"}) {
        SCOPED_TRACE(code);
        const testing_support::TranslationMissRun run(code);
        WikiBuzzWindow panel(nullptr);
        panel.setSymbol(QStringLiteral("ESZ5"));
        const QString refusal =
            translate(QStringLiteral("Equity symbol required — %1 is a future")).arg(QStringLiteral("ESZ5"));
        testing_support::paintOf(panel, QSize(900, 400));
        EXPECT_FALSE(refusal.startsWith(QStringLiteral("Equity"))) << "read in the language shown";
        EXPECT_FALSE(run.misses().contains(refusal));
    }
}

// The head with the symbol in is filled in the language shown and drawn as it is.
TEST_F(WikiBuzzWindowTest, TheHeadWithTheSymbolIsNoTranslationMiss)
{
    for (const char* code : {"de", "ja", "ar"}) {
        SCOPED_TRACE(code);
        const testing_support::TranslationMissRun run(code);
        WikiBuzzWindow panel(nullptr);
        panel.setSymbol(QStringLiteral("ESZ5"));
        testing_support::paintOf(panel, QSize(900, 400));
        const QStringList filled = testing_support::filledMisses(run.misses());
        EXPECT_TRUE(filled.isEmpty()) << filled.join(u'|').toStdString();
    }
}

} // namespace
} // namespace veltrane
