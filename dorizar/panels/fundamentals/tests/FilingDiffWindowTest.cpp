// The 10-K diff against the backend stand-in: its symbol intake, the status words of each
// answer, the sentences of an empty diff and the painted counts and paragraphs.
#include "panels/fundamentals/FilingDiffWindow.h"

#include "marketdata/PanelDataFetcher.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include "CompanyPanelTestSupport.h"

#include <QScopeGuard>
#include <QSignalSpy>

namespace veltrane {
namespace {

using testing_support::jsonBody;
using testing_support::PaintRecord;

constexpr char kDiffPath[] = "/api/panels/filing-diff";

// Builds a live answer with the given number of added paragraphs, Risk 0 upwards, then one added
// entry with an empty lede and one removed entry. The panel should hold paragraphs + 1 of them: 44
// gives 45. Needs at least 1, since with 0 the added array would open with a comma and not parse.
QByteArray liveDiff(int paragraphs, bool churn)
{
    QByteArray added;
    for (int i = 0; i < paragraphs; ++i)
        added += QByteArray(i ? "," : "") + "{\"lede\":\"Risk " + QByteArray::number(i) + "\"}";
    // The line breaks inside the raw strings fall between JSON tokens, where whitespace is
    // allowed. Rewritten 3 and edited 4 are kept apart here but read as one count of 7 reworded.
    return R"({"data_state":"live","periods":{"prior":"2023","current":"2024"},"riskFactors":{"available":true,
      "counts":{"added":)" + QByteArray::number(paragraphs) + R"(,"removed":1,"rewritten":3,"edited":4,"unchanged":20,
      "churnPct":62},"suspectHighChurn":)" + (churn ? "true" : "false") + R"(,"added":[)" + added
           + R"(,{"lede":""}],"removed":[{"lede":"Old risk"}]}})";
}

class FilingDiffWindowTest : public testing_support::CompanyPanelFixture {
protected:
    // Tests assert the result instead of merely expecting it, because the checks that follow read
    // what the answer left in the panel.
    bool settled(const std::function<void()>& act)
    {
        return settledBy(panel.fetcher(), act);
    }
    void answerWith(const QByteArray& body, int status = 200)
    {
        backend->queueReply(QLatin1String(kDiffPath), jsonBody(body, 0, status));
    }
    // The height decides how many paragraphs are painted, so tests that count them pass their own
    // size.
    PaintRecord painted(QSize size = {640, 420}) { return testing_support::paintOf(panel, size); }

    // Built anew with the fixture for each test, so no symbol or diff carries over from one test
    // to the next.
    FilingDiffWindow panel{nullptr};
};

TEST_F(FilingDiffWindowTest, TheStandInsDiffLoadsForTheLinkedSymbolOnce)
{
    EXPECT_EQ(panel.frame().status, QStringLiteral("No symbol"));
    // With this attribute set, Qt would not clear the background before a paint and the panel
    // would have to fill every pixel itself.
    EXPECT_FALSE(panel.testAttribute(Qt::WA_OpaquePaintEvent));
    ASSERT_TRUE(settled([&] { panel.setSymbol(QStringLiteral(" aapl")); }));
    // The earlier " aapl" was trimmed and upper-cased to the same symbol, so this must not ask
    // again.
    panel.setSymbol(QStringLiteral("AAPL"));
    // Gives a second request time to arrive; counting at once could miss it.
    QTest::qWait(30);
    ASSERT_EQ(requestsTo(kDiffPath).size(), 1);
    EXPECT_EQ(requestsTo(kDiffPath).first().queryItem(QStringLiteral("symbol")), QStringLiteral("AAPL"));
    EXPECT_EQ(panel.frame().status, QStringLiteral("LIVE"));
    EXPECT_TRUE(panel.frame().hasData);
    EXPECT_FALSE(panel.paragraphs.isEmpty());
    EXPECT_EQ(painted().find(QStringLiteral("LIVE"))->pen, uiPalette().statusOk);
}

TEST_F(FilingDiffWindowTest, EachAnswerStateHasItsStatusAndSentence)
{
    // Where there is no sentence of its own, the notice repeats the status. A live answer without
    // risk factors counts as a missing section, an unknown state as an upstream error, and JSON
    // that is not an object as a bad payload.
    const struct {
        const char* body;
        const char* status;
        const char* sentence;
    } cases[] = {
        {R"({"data_state":"insufficient_history"})", "ONLY ONE 10-K FILED",
         "ACME has filed one 10-K \u2014 a year-over-year diff\nneeds two"},
        {R"({"data_state":"live","periods":{"prior":"2022"},"riskFactors":{"available":false,
            "reason":"section_not_in_prior_filing"}})",
         "SECTION NOT IN FILING", "Risk factors are not in the 2022 filing \u2014\nnothing to compare against"},
        {R"({"data_state":"live"})", "SECTION NOT IN FILING", "SECTION NOT IN FILING"},
        {R"({"data_state":"no_filer"})", "NOT AN SEC FILER", "NOT AN SEC FILER"},
        {R"({"data_state":"odd"})", "UPSTREAM ERROR", "UPSTREAM ERROR"},
        {"[1]", "BAD PAYLOAD", "BAD PAYLOAD"},
    };
    ASSERT_TRUE(settled([&] { panel.setSymbol(QStringLiteral("ACME")); }));
    // One panel takes all the answers in turn, so each must also replace the status and sentence
    // left by the one before.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.status);
        answerWith(row.body);
        ASSERT_TRUE(settled([&] { panel.refresh(); }));
        EXPECT_EQ(panel.frame().status, QString::fromUtf8(row.status));
        EXPECT_EQ(panel.bodyNotice(), QString::fromUtf8(row.sentence));
    }
}

TEST_F(FilingDiffWindowTest, TheDiffShowsItsCountsChurnWarningAndAtMostFortyParagraphs)
{
    answerWith(liveDiff(44, true));
    ASSERT_TRUE(settled([&] { panel.setSymbol(QStringLiteral("ACME")); }));
    // 44 added plus 1 removed; the entry with the empty lede would make it 46.
    ASSERT_EQ(panel.paragraphs.size(), 45) << "an empty lede is left out";
    // Tall enough that the limit of forty, not the height, ends the list.
    const PaintRecord tall = painted({640, 900});
    const UiPalette& palette = uiPalette();
    EXPECT_EQ(tall.find(QStringLiteral("44 new"))->pen, palette.positive);
    EXPECT_EQ(tall.find(QStringLiteral("1 dropped"))->pen, palette.negative);
    EXPECT_NE(tall.find(QStringLiteral("7 reworded")), nullptr);
    EXPECT_NE(tall.find(QStringLiteral("FY 2023  \u2192  FY 2024")), nullptr);
    // The sentence takes its number from churnPct; liveDiff was asked to set suspectHighChurn.
    EXPECT_NE(tall.find(QStringLiteral("62% of this section changed \u2014 the filer restructured it; read the split "
                                       "below with that in mind")),
              nullptr);
    // Risk 0 to Risk 39 are the forty painted rows. The 45 held less those 40 leave the "+5 more"
    // below.
    EXPECT_NE(tall.find(QStringLiteral("Risk 39")), nullptr);
    EXPECT_EQ(tall.find(QStringLiteral("Risk 40")), nullptr);
    EXPECT_NE(tall.find(QStringLiteral("+5 more")), nullptr);
    EXPECT_NE(painted({640, 100}).find(QStringLiteral("+45 more")), nullptr) << "no room for any row";

    // A failed refresh after a good answer marks the panel stale but must not empty it. Only the
    // start of the status is checked, not the reason after the dash.
    answerWith("{}", 404);
    ASSERT_TRUE(settled([&] { panel.refresh(); }));
    EXPECT_TRUE(panel.frame().status.startsWith(QStringLiteral("STALE \u2014 ")));
    EXPECT_NE(painted().find(QStringLiteral("Risk 0")), nullptr) << "the diff stays";
}

// The counts over the diff read in the language shown. Arabic runs are recorded in the
// order they are drawn, right to left: there only the words are looked for.
TEST_F(FilingDiffWindowTest, TheCountsReadInTheLanguageShown)
{
    // Runs on every way out, a failed ASSERT included, so later tests still find the English texts
    // they compare with.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* code;
        std::vector<const char*> counts;  // added, removed, reworded, unchanged
    } cases[] = {
        {"de", {"3 neu", "1 entfallen", "7 umformuliert", "20 unverändert"}},
        {"ja", {"新規 3", "削除 1", "言い換え 7", "変更なし 20"}},
        {"ar", {"جديد", "محذوف", "معاد صياغته", "دون تغيير"}},
    };
    answerWith(liveDiff(3, false));
    ASSERT_TRUE(settled([&] { panel.setSymbol(QStringLiteral("ACME")); }));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // The diff was loaded once, before the loop: a change of language must show in the next
        // paint without a new answer.
        setLanguage(QString::fromLatin1(c.code));
        const PaintRecord record = painted();
        // A text may be painted in runs of one script each: read without the gaps between them.
        const auto gapless = [](QString text) { return text.remove(QLatin1Char(' ')); };
        // Both sides lose their spaces, so "3 neu" is looked for as "3neu" and is found even if
        // the number and the word were painted apart.
        const QString shown = gapless(record.joined());
        for (const char* count : c.counts)
            EXPECT_TRUE(shown.contains(gapless(QString::fromUtf8(count)))) << count << " in " << shown.toStdString();
        // The English text must be gone, not painted beside the translated one.
        EXPECT_EQ(record.find(QStringLiteral("3 new")), nullptr);
    }
}

TEST_F(FilingDiffWindowTest, AFutureIsRefusedAndAnEmptySymbolClearsTheDiff)
{
    panel.setSymbol(QStringLiteral("ESZ5"));
    // Time for an unwanted request to show up, without which the empty list would prove little.
    QTest::qWait(30);
    EXPECT_TRUE(requestsTo(kDiffPath).isEmpty());
    EXPECT_EQ(panel.frame().status, QStringLiteral("EQUITY ONLY"));
    EXPECT_EQ(panel.bodyNotice(), QStringLiteral("ESZ5 is a futures contract \u2014 10-Ks are filed by companies"));
    // Clearing the symbol must also lift the refusal and bring back the status a new panel starts
    // with.
    panel.setSymbol(QString());
    EXPECT_EQ(panel.frame().status, QStringLiteral("No symbol"));
    EXPECT_EQ(panel.bodyNotice(), QStringLiteral("Select a symbol (links to the active chart group)"));
}

} // namespace
} // namespace veltrane
