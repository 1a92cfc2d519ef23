// The debrief on the journal's day board: stepping through the days, the day card's
// figures and colours, the mirror and the spoken line, painted offscreen.
#include "journal/JournalDebriefView.h"

#include "journal/JournalDb.h"
#include "ui/PaintedTexts.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "voice/tests/SquawkTestVoice.h"

#include "JournalViewsTestSupport.h"
#include "TranslationMissRun.h"

#include <QPainter>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <array>

namespace veltrane {
namespace {

using testing_support::closedTradeFixture;

// A past day of these tests, far from the days other tests write.
const QDate kDebriefDay(2025, 2, 11);

// Each test gets a newly built view and a blank note for the test day. Painting brings the view's
// data, hit rectangles and mirror lines up to date, so the tests paint first and only then read
// the view's state or click on it.
class JournalDebriefViewTest : public testing_support::JournalViewsTest {
protected:
    void SetUp() override
    {
        JournalViewsTest::SetUp();
        // A note holding only its date is written over whatever an earlier test saved for this
        // day, such as a rating or a plan that would change the card's note line.
        DayNote blank;
        blank.date = kDebriefDay;
        JournalDb::instance().saveDayNote(blank);
        view = std::make_unique<JournalDebriefView>();
        // The tile positions and the tag row's overflow in the tests below are worked out for this
        // width of 640.
        view->resize(640, 560);
    }
    void TearDown() override
    {
        // The view goes first, so that it no longer exists while the tags are deleted and the base
        // class tears down the journal. The flush then lets queued writes finish before that
        // teardown.
        view.reset();
        for (int32_t id : std::as_const(createdTags))
            store->deleteTag(id);
        store->flushWrites();
        JournalViewsTest::TearDown();
    }

    // A closed trade on the test day, closed at `closeHour`:30 after `holdMin` minutes.
    static JournalTrade tradeOnDay(int64_t id, double net, int holdMin = 20, int closeHour = 10)
    {
        // The time is local, as are the times the card prints. With closeHour 10 and holdMin 20
        // the trade opens at 10:10 and closes at 10:30.
        const int64_t close = QDateTime(kDebriefDay, QTime(closeHour, 30)).toMSecsSinceEpoch();
        JournalTrade trade = closedTradeFixture(id, net, close);
        trade.openMs = close - int64_t(holdMin) * 60'000;
        // The first entry fill is moved along with the open time, so the trade and its fills agree
        // on when it began.
        trade.entryFills[0].unixMs = trade.openMs;
        return trade;
    }

    // The hits are copied out in their order in the view. The copies stay usable after a click or
    // a repaint replaces the view's own list.
    QList<DebriefHit> hitsOf(int action) const
    {
        QList<DebriefHit> out;
        for (const DebriefHit& h : std::as_const(view->hits))
            if (h.action == action)
                out << h;
        return out;
    }
    void click(const DebriefHit& hit) { QTest::mouseClick(view.get(), Qt::LeftButton, {}, hit.rect.center()); }

    // Pixels of the rectangle within a small distance of the colour.
    static int pixelsNear(const QImage& image, const QRect& rect, const QColor& colour)
    {
        int n = 0;
        // QRect's bottom() and right() are the last row and column inside the rectangle, so the
        // loops run up to and including them.
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // The three channel differences are added up: 13 + 13 + 13 = 39 still counts as
                // near, 40 does not. This lets slightly blended edge pixels count along with exact
                // ones.
                if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                        std::abs(c.blue() - colour.blue()) < 40)
                    ++n;
            }
        return n;
    }

    std::unique_ptr<JournalDebriefView> view;
    // A test adds each tag id here right after creating the tag, so TearDown deletes it even when
    // an ASSERT ends the test early.
    QList<int32_t> createdTags;
};

TEST_F(JournalDebriefViewTest, OpensOnTodayAndStepsBackButNeverPastToday)
{
    EXPECT_EQ(view->parent(), nullptr);
    EXPECT_EQ(view->minimumSize(), QSize(560, 460));
    const QDate today = QDate::currentDate();
    ASSERT_EQ(view->day, today);
    QSignalSpy changed(view.get(), &JournalDebriefView::dayChanged);

    // The hits read further down come from this paint.
    const QStringList texts = paintedTexts(*view);
    EXPECT_TRUE(texts.contains(QStringLiteral("THE DEBRIEF — ") + today.toString(QStringLiteral("ddd dd MMM yyyy")).toUpper()))
        << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("no closed trades this session — nothing to read back")));
    EXPECT_TRUE(hitsOf(JournalDebriefView::kHitNextDay).isEmpty()) << "today's forward arrow is inert";
    const QList<DebriefHit> back = hitsOf(JournalDebriefView::kHitPreviousDay);
    ASSERT_EQ(back.size(), 1);
    // Today has no hit for the forward arrow, so its box is derived from the back arrow's, 20 px
    // to the right. The same box serves for the colour checks and for the click that must do
    // nothing.
    const QRect forwardBox = back[0].rect.translated(20, 0);
    const QColor accent = uiPalette().accent;
    EXPECT_EQ(pixelsNear(render(*view), forwardBox, accent), 0) << "a faint arrow today";

    QTest::mouseClick(view.get(), Qt::LeftButton, {}, forwardBox.center());
    EXPECT_EQ(changed.count(), 0);
    click(back[0]);
    // An ASSERT, because the next line reads the first recorded signal and would index an empty
    // list without it.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toDate(), today.addDays(-1));
    // Changing the day only marks the view dirty; the next paint reads the new day's data and
    // clears the mark.
    EXPECT_TRUE(view->dirty);

    EXPECT_GT(pixelsNear(render(*view), forwardBox, accent), 0) << "yesterday's forward arrow is lit";
    const QList<DebriefHit> forward = hitsOf(JournalDebriefView::kHitNextDay);
    ASSERT_EQ(forward.size(), 1);
    click(forward[0]);
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.at(1).at(0).toDate(), today);
    // Back on today, a new paint is needed before the forward hit disappears from the list.
    paintedTexts(*view);
    EXPECT_TRUE(hitsOf(JournalDebriefView::kHitNextDay).isEmpty());
}

TEST_F(JournalDebriefViewTest, TheSameOrAnInvalidDayChangesNothing)
{
    // This paint clears the dirty mark, so a mark seen later could only have come from setDay.
    paintedTexts(*view);
    ASSERT_FALSE(view->dirty);
    QSignalSpy changed(view.get(), &JournalDebriefView::dayChanged);
    for (const QDate& d : {view->day, QDate()}) {
        view->setDay(d);
        EXPECT_EQ(changed.count(), 0);
        EXPECT_FALSE(view->dirty);
    }
}

TEST_F(JournalDebriefViewTest, TheDayCardReadsBackTheDaysFigures)
{
    const int32_t tag = store->createTag(QStringLiteral("Debrief breakout"), 0, 0, 0);
    createdTags << tag;
    // Three wins, two losses and one zero give the record 3-2-1, and the sum is 300 + 120 + 80 -
    // 100 - 50 + 0 = 350.
    const QList<double> nets = {300.0, 120.0, 80.0, -100.0, -50.0, 0.0};
    for (int i = 0; i < nets.size(); ++i) {
        // The trades close an hour apart from 09:30 on, so the fourth, at -100, is the row at
        // 12:30. The rows show the closing time, not the opening one 20 minutes earlier.
        JournalTrade t = tradeOnDay(1 + i, nets[i], 20, 9 + i);
        if (i < 2)
            t.tagIds = {tag};
        store->storeTrade(t);
    }
    // This trade closes on 14 February: outside the day but inside the month. It leaves the day at
    // 6 trades while the mirror counts 7 trades over 2 sessions, both of them green (+350 and
    // +900).
    JournalTrade otherDay = closedTradeFixture(50, 900.0, QDateTime(kDebriefDay.addDays(3), QTime(11, 0)).toMSecsSinceEpoch());
    store->storeTrade(otherDay);
    DayNote note;
    note.date = kDebriefDay;
    note.rating = 2;
    ASSERT_TRUE(JournalDb::instance().saveDayNote(note));

    view->setDay(kDebriefDay);
    // The day's page is read on the journal's writer and shown once it is here.
    paintedTexts(*view);
    store->flushWrites();
    const QStringList texts = paintedTexts(*view);
    const auto has = [&](const QString& s) { return texts.contains(s); };
    EXPECT_TRUE(has(QStringLiteral("THE DEBRIEF — TUE 11 FEB 2025"))) << texts.join('|').toStdString();
    for (const char* expected : {"TRADES", "6", "+$350", "W-L-SCRATCH", "3-2-1", "EXPECTANCY R", "\u2014",
                                 "ES  09:30  +$300", "ES  12:30  -$100", "20m", "0 of 6 (bracket stop)",
                                 "Debrief breakout x2", "no plan · no review · rated 2/3",
                                 "THE MIRROR — FEBRUARY 2025",
                                 "You closed 7 trades across 2 sessions this month.",
                                 "2 of those 2 sessions finished green.", "▶ SPEAK", "\"You're green on the day.\""})
        EXPECT_TRUE(has(QString::fromUtf8(expected))) << expected;
    EXPECT_FALSE(has(QStringLiteral("NET*")));
    EXPECT_EQ(view->dayTrades.size(), 6);

    // The record tile is in the positive tone; EXPECTANCY R with no R is muted.
    const QImage image = render(*view);
    // Five tiles share the width, less 8 px at the sides and four gaps of 4 px: (640 - 8 - 16) / 5
    // = 123 after integer division.
    const int w5 = (view->width() - 8 - 16) / 5;
    // The fourth tile starts at x = 4 + 3 * 127 = 385. With more wins than losses its figure must
    // show the positive colour and no trace of the negative one.
    const QRect recordTile(4 + 3 * (w5 + 4), 19 + 14, w5, 20);
    EXPECT_GT(pixelsNear(image, recordTile, uiPalette().positive), 0);
    EXPECT_EQ(pixelsNear(image, recordTile, uiPalette().negative), 0);
    const QRect rTile(4 + 4 * (w5 + 4), 19 + 14, w5, 20);
    EXPECT_EQ(pixelsNear(image, rTile, uiPalette().positive), 0);
    EXPECT_EQ(pixelsNear(image, rTile, uiPalette().negative), 0);
}

// The mirror's sentences are built from the month's numbers when the card is painted; each
// reads in the language shown, its plural included.
TEST_F(JournalDebriefViewTest, TheMirrorReadsInTheLanguageShown)
{
    // The guard puts English back however the test ends; the other tests compare English texts.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const int32_t tag = store->createTag(QStringLiteral("Mirror breakout"), 0, 0, 0);
    createdTags << tag;
    for (int i = 0; i < 2; ++i) {
        // The day nets 300 - 100 = 200, so its one session is green, one of the two decided trades
        // won, and the tag is used twice. These counts call for a singular session in every
        // language here and, in Arabic, the dual form for two trades.
        JournalTrade t = tradeOnDay(1 + i, i == 0 ? 300.0 : -100.0, 20, 10 + i);
        t.tagIds = {tag};
        store->storeTrade(t);
    }
    const struct {
        const char* language;
        std::array<const char*, 4> sentences;
    } cases[] = {
        {"de",
         {"Du hast diesen Monat 2 Trades in 1 Session geschlossen.", "Diese Session endete im Plus.",
          "1 von 2 entschiedenen Trades schloss im Plus.",
          "Am häufigsten hast du den Tag „Mirror breakout“ verwendet — 2 Trades."}},
        {"ja",
         {"今月は 1 セッションで 2 トレードを決済しました。", "そのセッションはプラスで終わりました。",
          "勝敗のついた 2 トレードのうち 1 トレードがプラスで決済されました。",
          "いちばん多く使ったタグは「Mirror breakout」でした（2 トレード）。"}},
        {"ar",
         {"أغلقت هذا الشهر صفقتين في جلسة واحدة.", "انتهت تلك الجلسة رابحة.", "أُغلقت صفقة واحدة من أصل صفقتين محسومتين رابحة.",
          "الوسم الذي لجأت إليه أكثر هو «Mirror breakout» — صفقتان."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // A switch of language alone builds the sentences again.
        setLanguage(QString::fromLatin1(c.language));
        // From the second language on, this is the day already shown, so setDay changes nothing
        // and the new sentences can only be due to the language.
        view->setDay(kDebriefDay);
        // A painter splits a line into runs of one script; the card draws each line whole.
        paintedTexts(*view);
        const QStringList& lines = view->mirror.lines;
        for (const char* sentence : c.sentences)
            EXPECT_TRUE(lines.contains(QString::fromUtf8(sentence))) << sentence << "\n" << lines.join('|').toStdString();
    }
}

TEST_F(JournalDebriefViewTest, TheFirstTagChipThatDoesNotFitEndsTheRow)
{
    const QString first = QStringLiteral("Opening drive");
    // To fit 70 letters into the 640 px view, each W would have to be under 10 px wide. The single
    // letter after it would fit easily by itself.
    const QString wide = QString(70, QLatin1Char('W'));
    const QString small = QStringLiteral("C");
    QList<int32_t> ids;
    for (const QString& name : {first, wide, small}) {
        ids << store->createTag(name, 0, 4, 0);
        createdTags << ids.last();
    }
    // Counts 3, 2 and 1 put the chips in that order.
    for (int i = 0; i < 3; ++i) {
        JournalTrade t = tradeOnDay(1 + i, 10.0);
        // The first trade carries all three tags, the second the first two, and the third only the
        // first, which gives the counts 3, 2 and 1.
        t.tagIds = ids.mid(0, 3 - i);
        store->storeTrade(t);
    }
    view->setDay(kDebriefDay);
    const QStringList texts = paintedTexts(*view);
    EXPECT_TRUE(texts.contains(first + QStringLiteral(" x3")));
    EXPECT_FALSE(texts.contains(wide + QStringLiteral(" x2")));
    // The row stops at the first chip that is too wide instead of skipping it, so a less used tag
    // cannot appear while a more used one is missing.
    EXPECT_FALSE(texts.contains(small + QStringLiteral(" x1"))) << "a chip after the one that did not fit";
}

TEST_F(JournalDebriefViewTest, RecordTileWordingAndHoldFollowTheTrades)
{
    // Without a scratch the record drops its third figure and the caption changes with it. The
    // hold is the mean with the fraction cut off: (30 + 95) / 2 = 62.5 minutes reads 1h 2m. Below
    // an hour only minutes are shown.
    const struct {
        const char* name;
        QList<double> nets;
        QList<int> holds;
        const char* caption;
        const char* record;
        const char* hold;
    } cases[] = {
        {"no scratch", {10, 20, 30, -5, -5}, {20, 20, 20, 20, 20}, "WIN-LOSS", "3-2", "20m"},
        {"average of 30 and 95 minutes", {10, -10}, {30, 95}, "WIN-LOSS", "1-1", "1h 2m"},
        {"just under the hour", {10}, {59}, "WIN-LOSS", "1-0", "59m"},
    };
    for (const auto& c : cases) {
        // The ids start from 1 again in each case, and trades left from the case before would be
        // counted in the record and the average.
        store->clearTradesForTests();
        for (int i = 0; i < c.nets.size(); ++i)
            store->storeTrade(tradeOnDay(1 + i, c.nets[i], c.holds[i], 10 + i));
        view->setDay(kDebriefDay);
        // From the second case on, setDay is given the day already shown and returns without
        // marking anything, so the mark is set by hand to make the paint read the new trades.
        view->dirty = true;
        const QStringList texts = paintedTexts(*view);
        for (const char* expected : {c.caption, c.record, c.hold})
            EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << c.name << ": " << expected;
        EXPECT_FALSE(texts.contains(QStringLiteral("W-L-SCRATCH"))) << c.name;
    }
}

TEST_F(JournalDebriefViewTest, EstimatedFeesMarkTheNetAndAddTheFootnote)
{
    JournalTrade t = tradeOnDay(1, 40.0);
    t.exitFills[0].feeSource = int32_t(FeeSource::Estimated);
    // The fee source was changed on the fill directly, so the trade's own fee provenance is
    // refreshed before it is stored.
    t.refreshFeeProvenance();
    store->storeTrade(t);
    view->setDay(kDebriefDay);
    const QStringList texts = paintedTexts(*view);
    EXPECT_TRUE(texts.contains(QStringLiteral("NET*"))) << texts.join('|').toStdString();
    const bool footnote = std::any_of(texts.cbegin(), texts.cend(), [&](const QString& s) {
        return s == QStringLiteral("* ") + view->commissionNote;
    });
    // Pinning the note's exact text also keeps the footnote check meaningful: with an empty note
    // it would be looking for a bare "* ".
    EXPECT_EQ(view->commissionNote, QStringLiteral("Commissions: 1 trade estimated from your schedule"));
    EXPECT_TRUE(footnote);
}

TEST_F(JournalDebriefViewTest, ARedDaySpeaksTheSessionCloseLineOnlyOnAClick)
{
    testing_support::SquawkTestRig rig;
    // A losing day selects the session close line in place of the "green on the day" line that the
    // winning day shows.
    store->storeTrade(tradeOnDay(1, -250.0));
    DayNote note;
    note.date = kDebriefDay;
    // Only the plan is filled in, which the card reports as written while the review and the
    // rating stay open.
    note.planBias = QStringLiteral("fade the open");
    ASSERT_TRUE(JournalDb::instance().saveDayNote(note));
    view->setDay(kDebriefDay);
    // The day's page is read on the journal's writer and shown once it is here.
    paintedTexts(*view);
    store->flushWrites();
    const QStringList texts = paintedTexts(*view);
    EXPECT_TRUE(texts.contains(QStringLiteral("\"New York's closed. The session's logged.\"")));
    EXPECT_TRUE(texts.contains(QStringLiteral("plan written · no review · unrated")));
    EXPECT_TRUE(texts.contains(
        QStringLiteral("the ship speaks only lines its voice actually holds; your numbers stay on the board")));
    // The rig runs on after the paints, so a line that painting had queued would have reached the
    // voice by the time the list is checked.
    rig.runUntil(1000);
    EXPECT_TRUE(rig.voice->lines.isEmpty()) << "nothing is spoken without a click";

    const QList<DebriefHit> speak = hitsOf(JournalDebriefView::kHitSpeak);
    ASSERT_EQ(speak.size(), 1);
    click(speak[0]);
    rig.runUntil(2000);
    ASSERT_EQ(rig.voice->lines.size(), 1);
    // The voice receives the words quoted on the card, without the quotation marks.
    EXPECT_EQ(rig.voice->lines[0].text, QStringLiteral("New York's closed. The session's logged."));
}

TEST_F(JournalDebriefViewTest, ADayWithoutTradesHasNoLineAndNoButton)
{
    // Neither the day nor the rest of its month has a trade here, so the mirror shows its own
    // notice as well, and the speak button is missing both as text and as a hit.
    view->setDay(kDebriefDay);
    const QStringList texts = paintedTexts(*view);
    EXPECT_TRUE(texts.contains(QStringLiteral("no closed trades this month yet")));
    EXPECT_TRUE(texts.contains(
        QStringLiteral("the ship has no line for this session — the numbers above are the debrief")));
    EXPECT_FALSE(texts.contains(QStringLiteral("▶ SPEAK")));
    EXPECT_TRUE(hitsOf(JournalDebriefView::kHitSpeak).isEmpty());
}

// Every head, notice and footnote of the board has its row, with trades on the day and
// without: a text the board shows in English is recorded as a miss.
TEST_F(JournalDebriefViewTest, EveryTextOfTheBoardHasItsRowInTheLanguageShown)
{
    store->storeTrade(tradeOnDay(1, -120.0));
    for (const char* code : {"de", "ja", "ar"}) {
        SCOPED_TRACE(code);
        const testing_support::TranslationMissRun run(code);
        // 4 February has no trades but lies in the same month, so it brings up the empty day's
        // texts. Leaving the test day also makes the next setDay a real change in every language.
        view->setDay(kDebriefDay.addDays(-7));
        paintedTexts(*view);
        view->setDay(kDebriefDay);
        paintedTexts(*view);
        // The day's page arrives through the journal's writer, so texts that depend on it are
        // painted, and their misses recorded, only by the paint after this flush.
        store->flushWrites();
        paintedTexts(*view);
        const QStringList misses = run.missesWithoutRow();
        EXPECT_TRUE(misses.isEmpty()) << misses.join(u'|').toStdString();
    }
}

TEST_F(JournalDebriefViewTest, RowsThatDoNotFitAreLeftOutWhole)
{
    for (int i = 0; i < 3; ++i)
        store->storeTrade(tradeOnDay(1 + i, 10.0 * (i + 1)));
    // drawDayCard is called directly here, without a paint event to load the data, so the day is
    // set and its trades are read by hand first.
    view->day = kDebriefDay;
    view->refreshData();
    QImage image(640, 400, QImage::Format_ARGB32);
    // The painter is declared after the image and so is destroyed before it, as QPainter requires
    // of its device.
    QPainter painter(&image);
    // Header 15, tiles 38, then room for two rows and 16 px more.
    const int top = 10;
    // This makes 103 px. After the header, the tiles and two rows 87 are used and 16 are left, one
    // short of a third 17 px row, so the card ends at y = 10 + 87 = 97.
    const int card = 15 + 38 + 2 * 17 + 16;
    EXPECT_EQ(view->drawDayCard(painter, QRect(0, top, 640, card)), top + 15 + 38 + 2 * 17);
    // With 400 px nothing is cut: three trades fill seven rows, and the card takes 15 + 38 + 119 =
    // 172 px instead of the full height.
    EXPECT_EQ(view->drawDayCard(painter, QRect(0, top, 640, 400)) - top, 15 + 38 + 7 * 17);
}

} // namespace
} // namespace veltrane
