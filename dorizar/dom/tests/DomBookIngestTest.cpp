// Depth-book ingest: which frames the guards let through, and what an accepted frame
// leaves behind for the renderer.
#include "DomTestSupport.h"

#include "LogTestSupport.h"

#include <cmath>
#include <limits>
#include <string>

namespace veltrane::testing_support {
namespace {

// Two levels a side with the touch at bid / bid + 0.25; the given key stamps it.
std::shared_ptr<const DepthBook> touchBook(double bid, int64_t seq = 0, int size = 10)
{
    // Each side totals twice the size, so the default book holds 20 a side, a sum the
    // unreadable-level test counts on. At bid 4500 the bids sit at 4500 and 4499.75, the asks at
    // 4500.25 and 4500.5.
    return makeBook({{bid, size}, {bid - 0.25, size}}, {{bid + 0.25, size}, {bid + 0.5, size}}, seq);
}

// Best bid above best ask, and not so inverted that the parser swaps the sides.
std::shared_ptr<const DepthBook> crossedBook()
{
    // Only the touch overlaps, by 0.5: the second bid, 4499, is still below both asks. In the
    // inverted book of FirstBookIsAnnouncedOnce every bid is above every ask, and that one gets
    // its sides swapped instead.
    return makeBook({{4501.0, 10}, {4499.0, 10}}, {{4500.5, 10}, {4502.0, 10}});
}

// The shared book is const, so the stamp is written to a copy. Kind and value are set separately,
// which lets a case pair a key of one kind with a key of another or carry no key.
std::shared_ptr<const DepthBook> stampedBook(double bid, DepthStampKind kind, int64_t value)
{
    auto book = std::make_shared<DepthBook>(*touchBook(bid));
    book->stampKind = kind;
    book->stamp = value;
    return book;
}

std::size_t occurrences(const std::string& text, const std::string& needle)
{
    std::size_t count = 0;
    // The search resumes one character after the last hit, so overlapping matches count too: "aa"
    // is found twice in "aaa".
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++count;
    return count;
}

// Tells a diffed frame from a rebased one. Two diffed books with equal sizes also read false, so a
// test that expects false must make sure the sizes differed.
bool anyChange(const DomV2Window& window)
{
    for (const DomRow& row : window.parts().grid.rows()) {
        if (row.bidChange != 0 || row.askChange != 0 || row.bidAdded != 0 || row.askAdded != 0)
            return true;
    }
    return false;
}

const DomRow* rowAt(const DomV2Window& window, double price)
{
    for (const DomRow& row : window.parts().grid.rows()) {
        // The tolerance absorbs rounding and is far below the 0.25 between neighbouring rows, so
        // two rows can't both match. The result points into the window's rows: look it up after
        // the last ingest and check it for null first.
        if (std::fabs(row.price - price) < 1e-9)
            return &row;
    }
    return nullptr;
}

class DomBookIngestTest : public DomFixture {};

TEST_F(DomBookIngestTest, SymbolMatchRule)
{
    struct Case {
        const char* name;
        QString ladder;
        QString incoming;
        bool matches;
    };
    // The incoming symbol may add one futures month letter and one or two year digits to the
    // ladder's root, so ESZ5 and ESH26 belong to ES. ESTC fails because TC is no such suffix,
    // which keeps a share off a futures ladder. It works the other way as well: a ladder on ESZ5
    // takes frames for the bare root ES. For crypto pairs the separator is ignored, but base and
    // quote must both agree.
    const Case cases[] = {
        {"equal", "ES", "ES", true},
        {"month and one digit", "ES", "ESZ5", true},
        {"month and two digits", "ES", "ESH26", true},
        {"first month code", "ES", "ESF6", true},
        {"letter that is no month code", "ES", "ESA5", false},
        {"lower-case month code", "ES", "ESz5", true},
        {"month without year", "ES", "ESH", false},
        {"four-digit year", "ES", "ESH2026", false},
        {"other root sharing the prefix", "ES", "ESTC", false},
        {"a share whose ticker begins with the ladder's", "ESTC", "ES", false},
        {"case is ignored", "es", "ESZ5", true},
        {"contract ladder takes its root", "ESZ5", "ES", true},
        {"contract ladder, lower-case root", "ESZ5", "es", true},
        {"other root", "ES", "NQ", false},
        {"other contract of another root", "ESZ5", "NQZ5", false},
        {"blank incoming", "ES", "  ", false},
        {"empty incoming", "ES", "", false},
        {"empty ladder", "", "ES", false},
        {"crypto same pair", "BTC-USD", "BTC-USD", true},
        {"crypto same pair other spelling", "BTC-USD", "BTCUSD", true},
        {"crypto other quote", "BTC-USD", "BTC-EUR", false},
        {"crypto other base", "BTC-USD", "ETH-USD", false},
    };
    for (const Case& c : cases) {
        // The ladder's symbol comes first. The order matters because both arguments are strings
        // and the compiler would accept them swapped.
        EXPECT_EQ(DomIdentity::matches(c.ladder, c.incoming), c.matches) << c.name;
    }
}

TEST_F(DomBookIngestTest, FrameIsTakenOnlyForTheLaddersSymbolOrAnEmptyOne)
{
    struct Case {
        const char* name;
        QString ladder;
        QString incoming;
        bool taken;
    };
    // The empty symbol is where ingest is wider than the match rule: DomIdentity::matches refuses
    // it, yet a frame without a symbol is taken.
    const Case cases[] = {
        {"dated contract", "ES", "ESZ5", true},
        {"empty incoming symbol", "ES", "", true},
        {"foreign root", "ES", "NQ", false},
        {"month without year", "ES", "ESH", false},
        {"crypto other quote", "BTC-USD", "BTC-EUR", false},
    };
    for (const Case& c : cases) {
        // A new window for each case, because hasBook would stay true after the first frame taken
        // and hide a later refusal.
        auto window = makeWindow();
        window->setSymbol(c.ladder);
        window->ingestDepthBook(c.incoming, touchBook(4500.0));
        EXPECT_EQ(window->parts().quote.hasBook, c.taken) << c.name;
    }
}

TEST_F(DomBookIngestTest, NullAndEmptyBooksInstallNothing)
{
    auto window = makeWindow();
    // The third argument marks a frame as coming straight from the broker; left out, the frame
    // counts as a relay copy.
    window->ingestDepthBook(kEs, nullptr, true);
    EXPECT_FALSE(window->parts().quote.hasBook);

    // An empty broker book still passes the relay guard, so the relay copy right after is dropped.
    window->ingestDepthBook(kEs, makeBook({}, {}), true);
    EXPECT_FALSE(window->parts().quote.hasBook);
    // This book is well formed and names the right symbol, so only the relay wait can refuse it.
    // The clock has not moved since the empty broker book.
    window->ingestDepthBook(kEs, touchBook(4500.0));
    EXPECT_FALSE(window->parts().quote.hasBook);
}

TEST_F(DomBookIngestTest, RelayFramesWaitFiveSecondsAfterABrokerFrame)
{
    struct Case {
        const char* name;
        int64_t afterMs;
        bool taken;
    };
    // The bound is inclusive: at exactly 5000 ms the relay frame is taken, one millisecond earlier
    // it is dropped.
    const Case cases[] = {{"4999 ms", 4999, false}, {"5000 ms", 5000, true}};
    for (const Case& c : cases) {
        // The previous case moved the clock forward, so it is put back before the broker frame
        // starts the wait.
        setNow(kDomNowMs);
        auto window = makeWindow();
        window->ingestDepthBook(kEs, touchBook(4500.0), true);
        setNow(kDomNowMs + c.afterMs);
        window->ingestDepthBook(kEs, touchBook(4501.0));
        EXPECT_EQ(window->parts().quote.bid, c.taken ? 4501.0 : 4500.0) << c.name;
    }
}

TEST_F(DomBookIngestTest, CrossedFramesAreHeldThreeTimesThenShownAsARebase)
{
    auto window = makeWindow();
    window->ingestDepthBook(kEs, touchBook(4500.0, 0, 10));
    window->ingestDepthBook(kEs, touchBook(4500.0, 0, 20)); // a diffed book: rows carry changes
    // A copy, because the rows are compared after further frames have gone through the window.
    const std::vector<DomRow> good = window->parts().grid.rows();
    // Without change marks at this point, the later check that the rebase cleared them would pass
    // for nothing.
    ASSERT_TRUE(anyChange(*window));

    // A held frame must leave the rows exactly as they were, change marks included, so whole rows
    // are compared and not just the quote.
    for (int i = 1; i <= 3; ++i) {
        window->ingestDepthBook(kEs, crossedBook());
        EXPECT_EQ(window->parts().grid.rows(), good) << "crossed frame " << i;
        EXPECT_EQ(window->parts().quote.bid, 4500.0) << "crossed frame " << i;
    }
    // The fourth crossed frame in a row is believed and shown as it stands, bid 4501 over ask
    // 4500.5. It is not diffed against the held book, since the differences would show as orders
    // added or pulled.
    window->ingestDepthBook(kEs, crossedBook());
    EXPECT_EQ(window->parts().quote.bid, 4501.0);
    EXPECT_EQ(window->parts().quote.ask, 4500.5);
    EXPECT_FALSE(anyChange(*window));

    // One good frame resets the run: the next crossed one is held again.
    window->ingestDepthBook(kEs, touchBook(4500.0));
    window->ingestDepthBook(kEs, crossedBook());
    EXPECT_EQ(window->parts().quote.bid, 4500.0);

    // Five crossed frames in two separate runs reached this window, and the log still has one line
    // for them.
    EXPECT_EQ(occurrences(logText(), "DomV2Window: crossed depth frame for ES (bid 4501 >= ask 4500.5) - holding "
                                     "last good book (card 90fb20)"),
              1u);
}

TEST_F(DomBookIngestTest, BackwardKeysAreDroppedTwentyTimesThenRebased)
{
    auto window = makeWindow();
    window->ingestDepthBook(kEs, touchBook(4500.0, 10));
    // The prices differ from the accepted book's, so a frame that slipped through would show in
    // the bid at once.
    for (int i = 1; i <= 20; ++i) {
        window->ingestDepthBook(kEs, touchBook(4490.0, 9));
        EXPECT_EQ(window->parts().quote.bid, 4500.0) << "backward frame " << i;
    }
    EXPECT_EQ(window->parts().bookGuards.outOfOrderDrops(), 20u);

    // The 21st backward frame in a row is accepted and its key becomes the reference. Without this
    // way out, a producer whose counter restarted lower would leave the ladder frozen until the
    // counter caught up.
    window->ingestDepthBook(kEs, touchBook(4490.0, 9));
    EXPECT_EQ(window->parts().quote.bid, 4490.0);
    EXPECT_FALSE(anyChange(*window));

    // 9 is now the reference: equal keys pass and are diffed, 8 is dropped.
    window->ingestDepthBook(kEs, touchBook(4490.0, 9, 25));
    // Same prices and same key, but each level grew from 10 to 25, so the change marks prove that
    // the frame was compared with the one before.
    EXPECT_TRUE(anyChange(*window));
    window->ingestDepthBook(kEs, touchBook(4480.0, 8));
    EXPECT_EQ(window->parts().quote.bid, 4490.0);
    // The counter counts backward keys, not refused frames: 20 dropped, the 21st that rebased, and
    // the one with key 8 make 22. The frame with the equal key adds nothing.
    EXPECT_EQ(window->parts().bookGuards.outOfOrderDrops(), 22u);
    EXPECT_EQ(window->parts().bookGuards.orderingSource(), QStringLiteral("seq"));

    const std::string log = logText();
    // The repeats of the same backward key are not logged one by one; a line per frame would flood
    // the log during a clock step.
    EXPECT_EQ(occurrences(log, "DomV2Window: out-of-order depth frame for ES (seq 9 < last 10) - dropped, not "
                               "diffed (card 90fb20)"),
              1u);
    EXPECT_EQ(occurrences(log, "DomV2Window: depth ordering key for ES moved BACKWARD for 20 frames (seq 9 < last "
                               "10) - treating as a producer clock step, re-basing (card 90fb20)"),
              1u);
}

TEST_F(DomBookIngestTest, EveryClockStepAfterAForwardFrameIsLoggedAgain)
{
    auto window = makeWindow();
    // 21 frames are one full step: 20 are dropped and the last rebases onto the new key.
    const auto stepBack = [&](double bid, int64_t seq) {
        for (int i = 0; i < 21; ++i)
            window->ingestDepthBook(kEs, touchBook(bid, seq));
    };
    window->ingestDepthBook(kEs, touchBook(4500.0, 10));
    stepBack(4490.0, 9);
    // Still inside the first episode: 8 behind the new reference 9, no forward frame yet.
    stepBack(4480.0, 8);
    // Key 12 is above the reference, by then 8, so this frame is accepted in order and ends the
    // episode. The next step back is logged again because of it.
    window->ingestDepthBook(kEs, touchBook(4485.0, 12));
    stepBack(4470.0, 4);
    EXPECT_EQ(window->parts().quote.bid, 4470.0);

    const std::string log = logText();
    EXPECT_EQ(occurrences(log, "moved BACKWARD for 20 frames (seq 9 < last 10)"), 1u);
    // The second step did rebase, from 9 to 8, but silently: no forward frame came between it and
    // the first. The later step is logged against 12, which shows that the forward frame had
    // become the reference.
    EXPECT_EQ(occurrences(log, "moved BACKWARD for 20 frames (seq 8 < last 9)"), 0u);
    EXPECT_EQ(occurrences(log, "moved BACKWARD for 20 frames (seq 4 < last 12)"), 1u);
}

TEST_F(DomBookIngestTest, FramesThatCannotBeComparedAreAccepted)
{
    struct Frame {
        DepthStampKind kind;
        int64_t value;
        bool brokerDirect;
    };
    struct Case {
        const char* name;
        Frame first;
        Frame second;
        bool taken;
        const char* source;
    };
    using K = DepthStampKind;
    // Keys are ordered only within one kind, and a broker frame is not held to the key of a relay
    // frame. The mixed case runs relay first on purpose: a relay frame right after a broker one
    // would be dropped by the five-second wait, whatever its key. The source column names the kind
    // of the latest frame, even where that frame was dropped.
    const Case cases[] = {
        {"equal seq", {K::Sequence, 10, false}, {K::Sequence, 10, false}, true, "seq"},
        {"lower seq", {K::Sequence, 10, false}, {K::Sequence, 9, false}, false, "seq"},
        {"seq then lower timestamp", {K::Sequence, 10, false}, {K::Timestamp, 5, false}, true, "timestamp"},
        {"lower timestamp", {K::Timestamp, 10, false}, {K::Timestamp, 5, false}, false, "timestamp"},
        {"seq then no key", {K::Sequence, 10, false}, {K::None, 0, false}, true, "none"},
        {"relay then broker with a lower seq", {K::Sequence, 10, false}, {K::Sequence, 5, true}, true, "seq"},
    };
    for (const Case& c : cases) {
        auto window = makeWindow();
        window->ingestDepthBook(kEs, stampedBook(4500.0, c.first.kind, c.first.value), c.first.brokerDirect);
        window->ingestDepthBook(kEs, stampedBook(4501.0, c.second.kind, c.second.value), c.second.brokerDirect);
        EXPECT_EQ(window->parts().quote.bid, c.taken ? 4501.0 : 4500.0) << c.name;
        EXPECT_EQ(window->parts().bookGuards.orderingSource(), QString::fromLatin1(c.source)) << c.name;
    }
    // Only the K::None case sends a frame without a key, so the whole table logs this once.
    EXPECT_EQ(occurrences(logText(), "carries no seq/timestamp"), 1u);
}

TEST_F(DomBookIngestTest, AFrameAfterAReconnectGapIsNotDiffed)
{
    struct Case {
        const char* name;
        int64_t gapMs;
        bool diffed;
    };
    // A gap of exactly 4000 ms still counts as continuous; the next millisecond makes it a
    // reconnect.
    const Case cases[] = {{"4000 ms", 4000, true}, {"4001 ms", 4001, false}};
    for (const Case& c : cases) {
        setNow(kDomNowMs);
        auto window = makeWindow();
        window->ingestDepthBook(kEs, makeBook({{4500.0, 20}, {4499.75, 10}}, {{4500.25, 10}, {4500.5, 10}}));
        setNow(kDomNowMs + c.gapMs);
        // The touch falls from 20 to 5 and the level below grows from 10 to 30. A diff therefore
        // leaves both change marks and one pull, and a rebase must leave neither.
        window->ingestDepthBook(kEs, makeBook({{4500.0, 5}, {4499.75, 30}}, {{4500.25, 10}, {4500.5, 10}}));
        // The frame is accepted on both sides of the limit and its time recorded; the gap decides
        // only whether it is diffed.
        EXPECT_EQ(window->parts().bookGuards.lastDepthMs(), kDomNowMs + c.gapMs) << c.name;
        EXPECT_EQ(anyChange(*window), c.diffed) << c.name;
        EXPECT_EQ(window->parts().bookMemory.pullEvents().size(), c.diffed ? 1u : 0u) << c.name;
    }
}

TEST_F(DomBookIngestTest, AcceptedFrameRecordsChangesPullsAndPeaks)
{
    auto window = makeWindow();
    window->ingestDepthBook(kEs, makeBook({{4500.0, 20}, {4499.75, 10}, {4499.5, 9}}, {{4500.25, 10}}));
    // Well inside the 4000 ms reconnect gap, so the second book is diffed against the first.
    setNow(kDomNowMs + 100);
    window->ingestDepthBook(kEs, makeBook({{4500.0, 14}, {4499.75, 25}, {4499.5, 4}}, {{4500.25, 10}}));

    const DomRow* touch = rowAt(*window, 4500.0);
    const DomRow* second = rowAt(*window, 4499.75);
    ASSERT_TRUE(touch && second);
    // The peak keeps the 20 of the first book while the size drops to 14. Added size counts growth
    // only, so the touch reports 0 there and the level below its full 15.
    EXPECT_EQ(touch->bidSize, 14u);
    EXPECT_EQ(touch->bidPeak, 20u);
    EXPECT_EQ(touch->bidChange, -6);
    EXPECT_EQ(touch->bidAdded, 0u);
    EXPECT_EQ(second->bidChange, 15);
    EXPECT_EQ(second->bidAdded, 15u);

    // 20 → 14 is pulled (6), 9 → 4 is not (5).
    ASSERT_EQ(window->parts().bookMemory.pullEvents().size(), 1u);
    const DomPullEvent& pull = window->parts().bookMemory.pullEvents().front();
    EXPECT_EQ(pull.price, 4500.0);
    EXPECT_EQ(pull.size, 6.0);
    EXPECT_TRUE(pull.isBid);
    EXPECT_EQ(pull.timeMs, kDomNowMs + 100);
    // The first book adds 49 against nothing, the second a net +4, all within 15 ticks of the mid.
    EXPECT_DOUBLE_EQ(window->parts().bookMemory.liquidityFlow15(), 0.15 * 4 + 0.85 * (0.15 * 49));
    // The changes are -6, +15 and -5, hence the net +4. The first book leaves 0.15 × 49 = 7.35,
    // and the second brings the gauge to 0.85 × 7.35 + 0.15 × 4 = 6.8475. No level is far from the
    // mid, so the wider gauge reads the same.
    EXPECT_DOUBLE_EQ(window->parts().bookMemory.liquidityFlow100(), window->parts().bookMemory.liquidityFlow15());
}

TEST_F(DomBookIngestTest, AnchorFollowsOnlyBeyondTheDeadBand)
{
    struct Case {
        const char* name;
        bool follow;
        bool keepCentered;
        int moveRows;
        double expectedAnchor;
    };
    // Past the dead band the anchor moves just far enough to bring the market back to its edge. 13
    // rows up is 4503.25, and 12 rows back from there is 4500.25. Kept centred, the anchor takes
    // the whole move: 5 × 0.25 = 1.25.
    const Case cases[] = {
        {"follow off", false, false, 30, 4500.0},
        {"inside the dead band", true, false, 12, 4500.0},
        {"one row beyond the dead band", true, false, 13, 4500.25},
        {"kept centred moves at once", true, true, 5, 4501.25},
    };
    for (const Case& c : cases) {
        auto window = makeWindow();
        window->setScrollMode(c.follow, c.keepCentered);
        window->ingestDepthBook(kEs, touchBook(4500.0));
        // The first book sets the anchor even with follow off, so each case measures its move from
        // 4500.
        ASSERT_EQ(window->parts().grid.anchorPrice(), 4500.0) << c.name;
        window->ingestDepthBook(kEs, touchBook(4500.0 + 0.25 * c.moveRows));
        EXPECT_DOUBLE_EQ(window->parts().grid.anchorPrice(), c.expectedAnchor) << c.name;
        // The middle row is checked too, so the anchor can't move without the rows being rebuilt
        // around it.
        EXPECT_DOUBLE_EQ(window->parts().grid.rows()[window->parts().grid.visibleRows() / 2].price, c.expectedAnchor)
            << c.name;
    }
}

TEST_F(DomBookIngestTest, TickIsTheCataloguesWhateverTheBookShows)
{
    struct Case {
        const char* name;
        const char* symbol;
        double masterTick;  // the instrument master's answer; 0 for none
        std::vector<DomLevel> bids;
        std::vector<DomLevel> asks;
        double tick;
    };
    // Each book is built to suggest a wrong tick. The ACME levels are 0.05 apart with a spread of
    // 0.1, and the tick still stays at 0.01. A tick guessed from a thin book would change as
    // levels come and go.
    const Case cases[] = {
        {"a listed future keeps its tick over a sparse book", "ES", 0, {{4500.0, 1}, {4499.5, 1}},
         {{4501.0, 1}, {4502.0, 1}}, 0.25},
        {"a listed future keeps its tick over a wide spread", "ES", 0, {{4500.0, 1}}, {{4500.5, 1}}, 0.25},
        {"a perpetual keeps its record's tick over coarse levels", "BTC-PERP", 0.5, {{64848.0, 1}, {64846.0, 1}},
         {{64850.0, 1}, {64851.0, 1}}, 0.5},
        {"a perpetual known from its record keeps it over a stray level", "ETH-PERP", 0.05,
         {{2132.5, 1}, {2132.37, 1}}, {{2133.0, 1}, {2134.0, 1}}, 0.05},
        {"unknown: the levels' step is no tick", "ACME", 0, {{45.0, 1}, {44.95, 1}}, {{45.1, 1}, {45.2, 1}}, 0.01},
        {"unknown: nor is the spread", "ACME", 0, {{45.0, 1}}, {{45.1, 1}}, 0.01},
    };
    for (const Case& c : cases) {
        // The catalogue is one shared instance, so a record noted by one case would otherwise
        // answer for the next. The last call after the loop does the same for the tests that
        // follow.
        InstrumentCatalogue::instance().forget();
        if (c.masterTick > 0)
            InstrumentCatalogue::instance().noteMasterRecord(QString::fromLatin1(c.symbol), c.masterTick);
        auto window = makeWindow();
        window->setSymbol(QString::fromLatin1(c.symbol));
        // Read before any depth arrives, to show that the tick comes from the symbol and its
        // record alone.
        const double before = window->effectiveTickSize();
        window->ingestDepthBook(QString::fromLatin1(c.symbol), makeBook(c.bids, c.asks));
        EXPECT_NEAR(before, c.tick, 1e-9) << c.name << ": before the first book";
        EXPECT_NEAR(window->parts().grid.bookTick(), c.tick, 1e-9) << c.name;
        EXPECT_NEAR(window->effectiveTickSize(), c.tick, 1e-9) << c.name;
    }
    InstrumentCatalogue::instance().forget();
}

TEST_F(DomBookIngestTest, TheHeaderSaysWhenTheTickIsOnlyItsKindsDefault)
{
    const struct {
        const char* name;
        const char* symbol;
        double masterTick; // 0: the record named none
        const char* title;
    } cases[] = {
        {"a listed future", "ES", 0, "ES"},
        {"a perpetual known from its record", "ETH-PERP", 0.05, "ETH-PERP"},
        {"a stock no source knows", "ACME", 0, "ACME · default tick 0.01"},
    };
    for (const auto& c : cases) {
        InstrumentCatalogue::instance().forget();
        const QString symbol = QString::fromLatin1(c.symbol);
        // ES goes through the missing-record branch as well and still gets a bare title, because
        // its tick is listed. Only ACME, known to neither source, has the default spelled out.
        if (c.masterTick > 0)
            InstrumentCatalogue::instance().noteMasterRecord(symbol, c.masterTick);
        else
            InstrumentCatalogue::instance().noteRecordMissing(symbol);
        auto window = makeWindow();
        window->setSymbol(symbol);
        // The title can hold a middle dot, which is not ASCII, so both sides are compared as UTF-8
        // bytes.
        EXPECT_EQ(QString::fromUtf8(window->headerState().symbol).toStdString(), c.title) << c.name;
    }
    InstrumentCatalogue::instance().forget();
}

TEST_F(DomBookIngestTest, UnreadableLevelsAreNeverStored)
{
    auto window = makeWindow();
    // A copy by value, since the shared book is const and the bad levels have to be appended to
    // it.
    DepthBook book = *touchBook(4500.0);
    book.bids.push_back({std::numeric_limits<double>::quiet_NaN(), 50});
    book.bids.push_back({std::numeric_limits<double>::infinity(), 50});
    book.asks.push_back({4500.75, -40});
    window->ingestDepthBook(kEs, std::make_shared<const DepthBook>(book));

    ASSERT_TRUE(window->parts().quote.hasBook);
    uint32_t bidTotal = 0;
    uint32_t askTotal = 0;
    for (const DomRow& row : window->parts().grid.rows()) {
        bidTotal += row.bidSize;
        askTotal += row.askSize;
    }
    // Two good levels of 10 a side. A bad level that got through would shift the sum, and a
    // negative size would wrap around in the unsigned total.
    EXPECT_EQ(bidTotal, 20u);
    EXPECT_EQ(askTotal, 20u);
    // The profile is a separate store keyed by price, so a bad level could end up there without
    // showing in any row.
    EXPECT_EQ(window->parts().bookMemory.depthProfileBids().size(), 2);
    EXPECT_EQ(window->parts().bookMemory.depthProfileAsks().size(), 2);
}

TEST_F(DomBookIngestTest, FirstBookIsAnnouncedOnce)
{
    struct Case {
        const char* name;
        std::shared_ptr<const DepthBook> book;
        const char* line;
    };
    const Case cases[] = {
        {"as sent", makeBook({{4500.0, 1}, {4499.75, 1}}, {{4500.25, 1}, {4500.5, 1}}),
         "DomV2Window: real depth flowing (ES: 2 bids / 2 asks, bid=4500 ask=4500.25)"},
        {"sides inverted", makeBook({{4500.25, 1}, {4500.5, 1}}, {{4500.0, 1}, {4499.75, 1}}),
         "DomV2Window: real depth flowing (ES: 2 bids / 2 asks, bid=4500 ask=4500.25, feed sides "
         "auto-corrected)"},
    };
    for (const Case& c : cases) {
        // Both cases write to the same log, so only the text added from here on is searched.
        const std::size_t from = logText().size();
        auto window = makeWindow();
        window->ingestDepthBook(kEs, c.book);
        // The same book again: the second frame must add no announcement. A new window makes its
        // own, which is why the second case logs one too.
        window->ingestDepthBook(kEs, c.book);
        const std::string added = logText().substr(from);
        EXPECT_EQ(occurrences(added, "real depth flowing"), 1u) << c.name;
        EXPECT_EQ(occurrences(added, c.line), 1u) << c.name << "\n" << added;
    }
}

TEST_F(DomBookIngestTest, HarnessAgesTheBookOnlyWhileTheClockIsPinned)
{
    ScopedEnv age("VELTRANE_DOMSHOT_STALEAGE", "6000");
    auto pinned = makeWindow();
    pinned->ingestDepthBook(kEs, touchBook(4500.0));
    EXPECT_EQ(pinned->parts().bookGuards.lastBookMs(), kDomNowMs - 6000);

    // Zero releases the pinned clock, while the variable stays set until the end of the test. The
    // age must now be ignored: if it were applied, the book's time would fall about six seconds
    // before the reading taken below.
    setNow(0);
    auto live = makeWindow();
    const int64_t before = depthClockMs();
    live->ingestDepthBook(kEs, touchBook(4500.0));
    EXPECT_GE(live->parts().bookGuards.lastBookMs(), before);
}

TEST_F(DomBookIngestTest, PureGuardHelpers)
{
    // A last time of 0 means no frame has come yet, so the first book is no reconnect.
    EXPECT_FALSE(DomV2Window::isPostReconnectPullGap(kDomNowMs, 0));
    EXPECT_FALSE(DomV2Window::isPostReconnectPullGap(kDomNowMs, kDomNowMs - 4000));
    EXPECT_TRUE(DomV2Window::isPostReconnectPullGap(kDomNowMs, kDomNowMs - 4001));
    EXPECT_FALSE(DomV2Window::relayTradeIsDuplicate(kDomNowMs, 0));
    // The second argument is a deadline, and the moment it is reached the relay trade counts
    // again.
    EXPECT_TRUE(DomV2Window::relayTradeIsDuplicate(kDomNowMs, kDomNowMs + 1));
    EXPECT_FALSE(DomV2Window::relayTradeIsDuplicate(kDomNowMs, kDomNowMs));
    // The arguments are last kind, last key, new kind, new key. Kind 0 can't be compared even with
    // itself, differing kinds can't either, and an equal key is in order; only a lower key of the
    // same kind is late.
    EXPECT_FALSE(DomBookGuards::isOutOfOrder(0, 10, 0, 9));
    EXPECT_FALSE(DomBookGuards::isOutOfOrder(2, 10, 1, 9));
    EXPECT_FALSE(DomBookGuards::isOutOfOrder(2, 10, 2, 10));
    EXPECT_TRUE(DomBookGuards::isOutOfOrder(2, 10, 2, 9));
}

} // namespace
} // namespace veltrane::testing_support
