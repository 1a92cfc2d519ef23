// The backend panel frame, through a small panel on the polled frame every panel of the
// family builds on: answers and failures from the backend stand-in over a real socket, the
// status words of both generations, the title band's body line and the stat cells' geometry.
#include "panels/framework/PanelFrame.h"

#include "marketdata/PanelDataFetcher.h"
#include "panels/framework/PolledPanel.h"
#include "ui/UiPalette.h"

#include "BackendStandin.h"
#include "PaintRecording.h"
#include "LogTestSupport.h"
#include "StandinOnLoopback.h"

#include <QJsonArray>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace veltrane {
namespace {

using testing_support::PaintedText;
using testing_support::ScopedEnv;
using testing_support::RecordingDevice;

constexpr char kFrameTestPath[] = "/api/panels/frame-test";
constexpr char kFrameTestTitle[] = "FRAME TEST";
// Holds a character outside Latin-1, so each use converts it with fromUtf8; fromLatin1 would
// garble the ellipsis and no painted text would match.
constexpr char kFrameTestWaiting[] = "Awaiting data…";
constexpr int kFrameTestWaitMs = 5000;

// The least panel of the family: a list of rows under a title band, on the real polled frame.
class FrameTestPanel : public PolledPanel {
public:
    FrameTestPanel(PanelGeneration generation, FailureWording wording, QWidget* parent = nullptr)
        : PolledPanel(nullptr, {QString::fromLatin1(kFrameTestPath), 60000, generation, wording}, parent)
    {
        setMinimumSize(300, 150);
        // Tells Qt not to erase the background before a paint event, so whatever paints the widget
        // has to cover its whole area.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    const QStringList& rows() const { return rows_; }

    void paintContent(QPainter& painter, const QRect& rect) override
    {
        // The flag says whether there are rows to show. Without rows the band also draws a body
        // line: the waiting text at first, or the failure status once a request has failed.
        drawTitleBand(painter, rect, QString::fromUtf8(kFrameTestTitle), frame_.status, !rows_.isEmpty(),
                      QString::fromUtf8(kFrameTestWaiting));
        // Rows start at 30, below the limit of 26 that bandStatus() uses, so a row's text can't be
        // taken for the band's status. Each row is 14 high with a step of 15, which puts the
        // second at 45.
        int y = 30;
        for (const QString& row : rows_) {
            painter.drawText(QRect(10, y, rect.width() - 20, 14), Qt::AlignLeft | Qt::AlignVCenter, row);
            y += 15;
        }
    }

protected:
    // Clears the old rows first, so an accepted answer replaces the list and never adds to it. A
    // missing "rows" key reads as an empty array, so "{}" leaves no rows and returns false, which
    // the frame words as NO DATA. A refused answer must not get this far, or the rows kept while
    // STALE would be lost.
    bool readAnswer(const QJsonObject& answer) override
    {
        rows_.clear();
        for (const QJsonValue& row : answer.value(QStringLiteral("rows")).toArray())
            rows_.append(row.toString());
        return !rows_.isEmpty();
    }

private:
    QStringList rows_;
};

// Sends the bytes exactly as given, which lets a test deliver an array or an empty object where
// the panel expects an object with rows.
standin::HttpReply frameRawReply(const QByteArray& body)
{
    standin::HttpReply reply;
    reply.headers = {{"Content-Type", "application/json"}};
    reply.body = body;
    return reply;
}

// Wraps the rows in the object readAnswer() looks for: "alpha" and "beta" become
// {"rows":["alpha","beta"]}.
standin::HttpReply frameRowsReply(const QStringList& rows)
{
    return standin::HttpReply::json(200, {{"rows", QJsonArray::fromStringList(rows)}});
}

// Drives one panel through real requests. A test calls makePanel() once, waits for the first
// answer, then uses answerNext() for each later one. The two spies count the outcomes, and
// paintPanel() records what the panel would draw in its current state.
class PanelFrameTest : public ::testing::Test, protected testing_support::StandinOnLoopback {
protected:
    // A QApplication has to exist before the first widget is constructed, and makePanel()
    // constructs one.
    PanelFrameTest() { testing_support::panelTestApp(); }

    void SetUp() override
    {
        ASSERT_TRUE(startStandin());
    }

    void TearDown() override
    {
        panel.reset();
        stopStandin();
    }

    // The first answer is held back until the test has looked at the panel.
    FrameTestPanel& makePanel(PanelGeneration generation, FailureWording wording, standin::HttpReply first)
    {
        first.delayMs = 300;
        // Queued before the panel exists, because nothing here calls refresh() for the first
        // answer: the panel starts that request itself.
        backend->queueReply(QString::fromLatin1(kFrameTestPath), first);
        panel = std::make_unique<FrameTestPanel>(generation, wording);
        panel->resize(400, 200);
        // The fetcher is found as a QObject child of the panel. The spies attach after
        // construction and still catch the first outcome, since the delayed reply can only arrive
        // once the event loop runs.
        fetcher = panel->findChild<PanelDataFetcher*>();
        answers = std::make_unique<QSignalSpy>(fetcher, &PanelDataFetcher::fetched);
        failures = std::make_unique<QSignalSpy>(fetcher, &PanelDataFetcher::failed);
        return *panel;
    }

    // Queues the reply, asks for it and returns once its outcome has been signalled. It returns
    // void because ASSERT_TRUE needs that; a failed wait leaves only this helper, and the calling
    // test goes on with the failure recorded.
    void answerNext(const standin::HttpReply& reply)
    {
        backend->queueReply(QString::fromLatin1(kFrameTestPath), reply);
        // Counted before refresh(), so the wait is for one outcome more than those already seen:
        // with one answer in, it waits for a total of two.
        const qsizetype before = answers->size() + failures->size();
        panel->refresh();
        ASSERT_TRUE(waitForAnswers(before + 1));
    }

    bool waitForAnswers(qsizetype count) const
    {
        // Adds both spies, so a success or a failure ends the wait. qWaitFor keeps the event loop
        // running meanwhile, which the socket and the fetcher need, and gives false at the time
        // limit.
        return QTest::qWaitFor([&] { return answers->size() + failures->size() >= count; }, kFrameTestWaitMs);
    }

    // Calls paintContent() directly with a recording painter, so the panel needn't be shown and
    // each call reflects the state at that moment.
    std::unique_ptr<RecordingDevice> paintPanel() const
    {
        auto device = std::make_unique<RecordingDevice>(panel->size());
        testing_support::recordPaint(*device, [&](QPainter& painter) { panel->paintContent(painter, panel->rect()); });
        return device;
    }

    // The text drawn at the right of the band, on the band's baseline row.
    static const PaintedText* bandStatus(const RecordingDevice& device, const QString& status)
    {
        const PaintedText* drawn = device.find(status);
        // A match lower down, such as the body line, gives null, so the test fails if the status
        // is missing from the band. Callers keep the device in scope while they use the pointer.
        return drawn && drawn->at.y() < 26 ? drawn : nullptr;
    }

    std::unique_ptr<FrameTestPanel> panel;
    PanelDataFetcher* fetcher = nullptr;
    std::unique_ptr<QSignalSpy> answers;
    std::unique_ptr<QSignalSpy> failures;
};

// "[]" is well-formed JSON but not an object, so it is refused as bad json. Before it arrives the
// panel shows the connecting word in the band and the waiting text in the body.
TEST_F(PanelFrameTest, FirstGenerationConnectsThenNamesBadJsonInTheCentredBody)
{
    makePanel(PanelGeneration::First, FailureWording::EmDash, frameRawReply("[]"));
    EXPECT_EQ(panel->frame().status, QStringLiteral("Connecting…"));
    {
        const auto device = paintPanel();
        EXPECT_TRUE(bandStatus(*device, QStringLiteral("Connecting…")));
        EXPECT_TRUE(device->has(QString::fromUtf8(kFrameTestWaiting)));
    }
    ASSERT_TRUE(waitForAnswers(1));
    EXPECT_EQ(panel->frame().status, QStringLiteral("OFFLINE — bad json"));
    const auto device = paintPanel();
    int shown = 0;
    // Counts exact matches, since has() alone couldn't tell one drawing of the text from two.
    for (const PaintedText& drawn : device->texts())
        shown += drawn.text == QStringLiteral("OFFLINE — bad json") ? 1 : 0;
    EXPECT_EQ(shown, 2) << "once in the band, once as the body";
    EXPECT_FALSE(device->has(QString::fromUtf8(kFrameTestWaiting)));
}

// Takes one panel through three answers in turn: two rows make it LIVE, a 404 makes it STALE with
// both rows kept, and "{}" is accepted and empties it. The order matters, because STALE needs data
// from an earlier answer.
TEST_F(PanelFrameTest, FirstGenerationGoesLiveStaysStaleWithItsRowsAndEmptiesOnAnEmptyObject)
{
    makePanel(PanelGeneration::First, FailureWording::EmDash, frameRowsReply({"alpha", "beta"}));
    ASSERT_TRUE(waitForAnswers(1));
    {
        EXPECT_EQ(panel->frame().status, QStringLiteral("LIVE"));
        const auto device = paintPanel();
        const PaintedText* live = bandStatus(*device, QStringLiteral("LIVE"));
        ASSERT_TRUE(live);
        EXPECT_EQ(live->pen, QColor(0x22, 0xc5, 0x5e));
        EXPECT_TRUE(device->has(QStringLiteral("alpha")));
    }

    standin::HttpReply unavailable = standin::HttpReply::error(404, QStringLiteral("gone"));
    answerNext(unavailable);
    EXPECT_TRUE(panel->frame().status.startsWith(QStringLiteral("STALE — "))) << panel->frame().status.toStdString();
    // The reason is read from the latest failed signal's first argument, so the check holds
    // whatever wording the fetcher gives a 404.
    EXPECT_EQ(panel->frame().status, QStringLiteral("STALE — %1").arg(failures->last().at(0).toString()));
    EXPECT_EQ(panel->rows(), (QStringList{"alpha", "beta"}));
    {
        const auto device = paintPanel();
        const PaintedText* stale = bandStatus(*device, panel->frame().status);
        ASSERT_TRUE(stale);
        EXPECT_EQ(stale->pen, uiPalette().textMuted);
        EXPECT_TRUE(device->has(QStringLiteral("beta")));
    }

    // The first generation accepts an empty object, so this is a successful answer without rows:
    // it clears the kept ones and brings the waiting text back.
    answerNext(frameRawReply("{}"));
    EXPECT_EQ(panel->frame().status, QStringLiteral("NO DATA"));
    EXPECT_TRUE(panel->rows().isEmpty());
    EXPECT_TRUE(paintPanel()->has(QString::fromUtf8(kFrameTestWaiting)));
}

// With liveFirst the panel gets one row before the refused answer, so there is data to keep;
// without it the refused answer is the very first.
struct BareWordingCase {
    const char* name;
    bool liveFirst;
    const char* status;
};

class PanelFrameBareTest : public PanelFrameTest, public ::testing::WithParamInterface<BareWordingCase> {};

TEST_P(PanelFrameBareTest, SecondGenerationRefusesAnEmptyObjectWithABareWord)
{
    const BareWordingCase& c = GetParam();
    makePanel(PanelGeneration::Second, FailureWording::Bare,
              c.liveFirst ? frameRowsReply({"alpha"}) : frameRawReply("{}"));
    EXPECT_EQ(panel->frame().status, QStringLiteral("Loading…"));
    ASSERT_TRUE(waitForAnswers(1));
    // The live case needs a second round, since its first reply was the good one. The other case
    // has already received its "{}".
    if (c.liveFirst)
        answerNext(frameRawReply("{}"));
    EXPECT_EQ(panel->frame().status, QString::fromUtf8(c.status));
    // Bare wording leaves the reason out of the status, but it must still be kept in errorText.
    EXPECT_EQ(panel->frame().errorText, QStringLiteral("bad json"));
    EXPECT_EQ(panel->rows().isEmpty(), !c.liveFirst);
    // A refused answer doesn't set the time of the last good one, so it stays 0 unless the earlier
    // row was accepted.
    EXPECT_EQ(panel->frame().lastOkMs > 0, c.liveFirst);
}

// The lambda's result becomes part of the test name, so each case name must be unique and made
// only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Words, PanelFrameBareTest,
                         ::testing::Values(BareWordingCase{"BeforeData", false, "OFFLINE"},
                                           BareWordingCase{"AfterData", true, "STALE"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FailureWordingCase {
    const char* name;
    FailureWording wording;
    bool holdsData;
    const char* status;
};

class PanelFrameWordingTest : public ::testing::TestWithParam<FailureWordingCase> {};

// Works on the status object alone, with no panel or socket, so the times passed in are plain
// numbers the test can check exactly.
TEST_P(PanelFrameWordingTest, FailureKeepsTheReasonAndWordsItByWhatIsHeld)
{
    const FailureWordingCase& c = GetParam();
    PanelFrameStatus status(PanelGeneration::First);
    // Accepting an answer with data is what makes the following failure read STALE; without it the
    // same failure reads OFFLINE.
    if (c.holdsData)
        status.accept(true, 1000);
    status.fail(c.wording, QStringLiteral("empty body"));
    EXPECT_EQ(status.status, QString::fromUtf8(c.status));
    EXPECT_EQ(status.errorText, QStringLiteral("empty body"));
    EXPECT_EQ(status.hasData, c.holdsData);
    // An answer without data still counts as a success: it clears the reason and moves lastOkMs to
    // 2000, and only the word changes to NO DATA.
    status.accept(false, 2000);
    EXPECT_EQ(status.status, QStringLiteral("NO DATA"));
    EXPECT_TRUE(status.errorText.isEmpty());
    EXPECT_EQ(status.lastOkMs, 2000);
}

INSTANTIATE_TEST_SUITE_P(
    Wordings, PanelFrameWordingTest,
    ::testing::Values(FailureWordingCase{"EmDashOffline", FailureWording::EmDash, false, "OFFLINE — empty body"},
                      FailureWordingCase{"EmDashStale", FailureWording::EmDash, true, "STALE — empty body"},
                      FailureWordingCase{"HyphenOffline", FailureWording::Hyphen, false, "OFFLINE - empty body"},
                      FailureWordingCase{"HyphenStale", FailureWording::Hyphen, true, "STALE - empty body"},
                      FailureWordingCase{"BareOffline", FailureWording::Bare, false, "OFFLINE"},
                      FailureWordingCase{"BareStale", FailureWording::Bare, true, "STALE"}),
    [](const auto& info) { return std::string(info.param.name); });

struct AnswerCase {
    const char* name;
    QByteArray body;
    bool firstAccepts;
    bool secondAccepts;
};

class PanelAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(PanelAnswerTest, EachGenerationAcceptsItsOwnAnswers)
{
    const AnswerCase& c = GetParam();
    EXPECT_EQ(readPanelAnswer(c.body, PanelGeneration::First).has_value(), c.firstAccepts);
    EXPECT_EQ(readPanelAnswer(c.body, PanelGeneration::Second).has_value(), c.secondAccepts);
}

// Only "{}" separates the generations. {"rows":[]} passes both although it lists nothing, because
// this step checks the object and leaves its rows to the panel's readAnswer().
INSTANTIATE_TEST_SUITE_P(Answers, PanelAnswerTest,
                         ::testing::Values(AnswerCase{"Array", "[]", false, false},
                                           AnswerCase{"PlainText", "not json", false, false},
                                           AnswerCase{"Empty", "", false, false},
                                           AnswerCase{"EmptyObject", "{}", true, false},
                                           AnswerCase{"Object", "{\"rows\":[]}", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Three cells share 300 pixels, so each is 100 wide and column 2 starts at 200. With the origin of
// 40 the caption begins at 40 + 206 = 246, six pixels inside the cell, and the value ends at 40 +
// 292 = 332, eight short of the cell's end at 340.
TEST(PanelFrameCells, ColumnTwoOfThreeStartsAtTwoHundredAndEndsEightPixelsShort)
{
    testing_support::panelTestApp();
    // Captions and footnotes must agree on horizontal placement, pens and weight, so both go
    // through the same checks.
    for (const bool footnote : {false, true}) {
        SCOPED_TRACE(footnote ? "footnote" : "caption");
        constexpr int origin = 40;
        RecordingDevice device(QSize(400, 60));
        testing_support::recordPaint(device, [&](QPainter& painter) {
            const CardRowContext row{&painter, origin, 300 / 3, 10, 24};
            if (footnote)
                drawCardFootnote(row, 2, QStringLiteral("CAP"), QStringLiteral("4.2"), QColor(1, 2, 3));
            else
                drawCardCaption(row, 2, QStringLiteral("CAP"), QStringLiteral("4.2"), QColor(1, 2, 3));
        });
        const PaintedText* caption = device.find(QStringLiteral("CAP"));
        const PaintedText* value = device.find(QStringLiteral("4.2"));
        ASSERT_TRUE(caption && value);
        EXPECT_NEAR(caption->at.x(), origin + 206, 0.5);
        EXPECT_EQ(caption->pen, uiPalette().textMuted);
        EXPECT_NEAR(value->right, origin + 292, 1.0);
        EXPECT_EQ(value->pen, QColor(1, 2, 3));
        EXPECT_EQ(value->font.weight(), QFont::Bold);
    }
}

} // namespace
} // namespace veltrane
