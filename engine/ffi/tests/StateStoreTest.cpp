/*
 * Calls the engine's C state functions with raw pointers and lengths, then compares the result
 * code, the last error and the emitted events with what core::stateStore() holds. One table
 * describes the document setters, and parameterised suites run its rows, or just those with or
 * without a size limit, through the same checks. The store, the last error, the event callback and
 * the fault hook are shared by the tests, so fixtures take callbacks and hooks out again in
 * TearDown, while stored documents stay behind. A test that depends on earlier content therefore
 * stores its own first, and a test that changes a flag read elsewhere has to put it back.
 */
#include "veltrane/boundary.h"
#include "veltrane/state.h"

#include "EventRecorder.h"
#include "Guard.h"
#include "veltrane/core/state/DocumentSlot.h"
#include "veltrane/core/state/QuoteTable.h"
#include "veltrane/core/state/StateStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace veltrane;
using core::StoredDocument;
using test::EventRecorder;

using Setter = int32_t (*)(const uint8_t*, size_t);

struct SetterCase {
    // Used both as the gtest case name and as the prefix expected in the size error, so it has to
    // match the C function name exactly and hold only letters, digits and underscores.
    const char* name;
    Setter set;
    StoredDocument document;
    std::size_t limit;     // 0 = none
    const char* eventKey;  // nullptr = no event
};

// The setter suites and the fault test loop over this table, so a new row is covered by all of
// them. Its limit decides whether it lands in the limited or the unlimited suite.
const SetterCase kSetters[] = {
    {"veltrane_set_alerts_json", veltrane_set_alerts_json, StoredDocument::Alerts, 32'000'000, "alerts"},
    {"veltrane_set_depth_snapshot", veltrane_set_depth_snapshot, StoredDocument::DepthSnapshot, 32'000'000, nullptr},
    {"veltrane_set_earnings_json", veltrane_set_earnings_json, StoredDocument::Earnings, 0, "earnings"},
    {"veltrane_set_fundamentals_json", veltrane_set_fundamentals_json, StoredDocument::Fundamentals, 0,
     "fundamentals"},
    {"veltrane_set_gex_levels", veltrane_set_gex_levels, StoredDocument::GexLevels, 32'000'000, nullptr},
    {"veltrane_set_macro_indices_json", veltrane_set_macro_indices_json, StoredDocument::MacroIndices, 0,
     "macro_indices"},
    {"veltrane_set_options_chain", veltrane_set_options_chain, StoredDocument::OptionsChain, 2'000'000, nullptr},
    {"veltrane_set_vol_surface_json", veltrane_set_vol_surface_json, StoredDocument::VolSurface, 0, "vol_surface"},
    {"veltrane_set_workspace_json", veltrane_set_workspace_json, StoredDocument::Workspace, 32'000'000,
     "workspace"},
};

// Passes the length explicitly, with no reliance on a terminator. An empty std::string still has a
// non-null data pointer, so the null-pointer cases have to call c.set directly.
int32_t set(const SetterCase& c, const std::string& text) {
    return c.set(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// Reads straight from the store and not through a C getter. No document and an empty document stay
// distinct here: nullopt against "".
std::optional<std::string> held(const SetterCase& c) { return core::stateStore().document(c.document); }

// A setter without an event key gets an empty list, so the same comparison also proves that it
// announces nothing.
std::vector<std::string> keysFor(const SetterCase& c, int times) {
    return c.eventKey ? std::vector<std::string>(times, c.eventKey) : std::vector<std::string>{};
}

// Takes a heap string from the engine and releases it the engine's way.
std::optional<std::string> take(char* s) {
    // A null result becomes nullopt, so comparing it with an expected string fails the check and
    // does not read through a null pointer.
    if (!s) return std::nullopt;
    std::string copy(s);
    veltrane_free_string(s);
    return copy;
}

// The text of this exception is what the fault test later looks for in the last error.
void injectFault() { throw std::runtime_error("injected fault"); }

class StateStoreSetterTest : public ::testing::TestWithParam<SetterCase> {
protected:
    void SetUp() override { recorder_.registerWithEngine(); }
    // TearDown runs before the fixture's members are destroyed, so the engine lets go of the
    // callback while recorder_ still exists.
    void TearDown() override { veltrane_clear_event_callback(); }
    EventRecorder recorder_;
};

TEST_P(StateStoreSetterTest, StoresTextUnparsedAndAnnouncesItsKey) {
    const SetterCase& c = GetParam();
    // The first text would fail any JSON parser, and the second shows that a set replaces the held
    // document. Both sets are announced, so the key is expected twice.
    ASSERT_EQ(set(c, "not json"), 0);
    ASSERT_EQ(set(c, "second"), 0);

    EXPECT_EQ(held(c), "second");
    EXPECT_EQ(recorder_.refreshedKeys(), keysFor(c, 2));
}

TEST_P(StateStoreSetterTest, NullWithZeroLengthStoresAnEmptyDocument) {
    const SetterCase& c = GetParam();
    // Storing a text first makes the empty result below prove a replacement and not just an
    // untouched slot.
    ASSERT_EQ(set(c, "before"), 0);

    EXPECT_EQ(c.set(nullptr, 0), 0);

    EXPECT_EQ(held(c), "");
    EXPECT_EQ(recorder_.refreshedKeys(), keysFor(c, 2));
}

// Boundary errors change nothing, not even the last error.
TEST_P(StateStoreSetterTest, BoundaryErrorsKeepDocumentAndLastError) {
    const SetterCase& c = GetParam();
    ASSERT_EQ(set(c, "kept"), 0);
    ffi::setLastError("earlier failure");

    // A null pointer is an error only together with a non-zero length; with length 0 it means an
    // empty document.
    EXPECT_EQ(c.set(nullptr, 5), 1);
    // 0xC3 opens a two-byte sequence, and "(" is not a valid continuation byte.
    EXPECT_EQ(set(c, "\xC3("), 2);
    EXPECT_EQ(set(c, "ok\xED\xA0\x80"), 2) << "a UTF-16 surrogate is not UTF-8";

    EXPECT_STREQ(veltrane_last_error(), "earlier failure");
    EXPECT_EQ(held(c), "kept");
    // Only the first, accepted set is announced, so a refused call emits no event.
    EXPECT_EQ(recorder_.refreshedKeys(), keysFor(c, 1));
}

INSTANTIATE_TEST_SUITE_P(AllSetters, StateStoreSetterTest, ::testing::ValuesIn(kSetters),
                         [](const auto& info) { return std::string(info.param.name); });

// Must be instantiated only with rows that have a limit. With limit 0, atLimit would be empty and
// the one-byte document after it would be accepted instead of refused.
class StateStoreSetterLimitTest : public StateStoreSetterTest {};

TEST_P(StateStoreSetterLimitTest, StoresAtItsLimitAndRefusesOneByteMoreWithResultThree) {
    const SetterCase& c = GetParam();
    // For veltrane_set_options_chain this is 2,000,000 bytes, which is stored. One byte more gives
    // 3 and the error "veltrane_set_options_chain: document of 2000001 bytes exceeds 2000000".
    const std::string atLimit(c.limit, 'a');

    ASSERT_EQ(set(c, atLimit), 0);
    EXPECT_EQ(set(c, atLimit + "b"), 3);

    EXPECT_EQ(veltrane_last_error(), std::string(c.name) + ": document of " + std::to_string(c.limit + 1) +
                                         " bytes exceeds " + std::to_string(c.limit));
    EXPECT_EQ(held(c), atLimit) << "the refused document replaced the held one";
    EXPECT_EQ(recorder_.refreshedKeys(), keysFor(c, 1));
}

std::vector<SetterCase> settersWithLimit(bool limited) {
    std::vector<SetterCase> cases;
    for (const SetterCase& c : kSetters) {
        // Splits the table in two without overlap: true picks the rows with a non-zero limit,
        // false the rows with 0.
        if ((c.limit != 0) == limited) cases.push_back(c);
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(LimitedSetters, StateStoreSetterLimitTest, ::testing::ValuesIn(settersWithLimit(true)),
                         [](const auto& info) { return std::string(info.param.name); });

class StateStoreUnlimitedSetterTest : public StateStoreSetterTest {};

TEST_P(StateStoreUnlimitedSetterTest, StoresDocumentsBeyondTheLargestLimit) {
    const SetterCase& c = GetParam();
    // One byte more than 32,000,000, the highest limit in the table, so a limit wrongly applied to
    // these setters would refuse it.
    const std::string large(32'000'001, 'a');

    EXPECT_EQ(set(c, large), 0);

    // Comparing sizes means that a failure prints two numbers and not two texts of 32 MB.
    EXPECT_EQ(held(c)->size(), large.size());
}

INSTANTIATE_TEST_SUITE_P(UnlimitedSetters, StateStoreUnlimitedSetterTest,
                         ::testing::ValuesIn(settersWithLimit(false)),
                         [](const auto& info) { return std::string(info.param.name); });

class StateStoreTest : public ::testing::Test {
protected:
    // The hook outlives the test that installs it. Left in place, it would make the engine calls
    // of later tests fail too.
    void TearDown() override { ffi::setFaultHook(nullptr); }
};

// The encoding is checked before the size: an oversize document with a bad
// byte is 2, not a size refusal.
TEST_F(StateStoreTest, OversizeInvalidDocumentIsAnEncodingError) {
    std::string oversizeInvalid(40'000'000, 'x');
    // 0xFF never occurs in UTF-8. As the last of 40,000,000 bytes it is found only if the whole
    // text is scanned, although the length alone already exceeds the workspace limit of
    // 32,000,000.
    oversizeInvalid.back() = '\xFF';
    ffi::setLastError("earlier failure");

    EXPECT_EQ(veltrane_set_workspace_json(reinterpret_cast<const uint8_t*>(oversizeInvalid.data()),
                                          oversizeInvalid.size()),
              2);
    EXPECT_STREQ(veltrane_last_error(), "earlier failure");
}

// These values come from the shared store, so the test holds only while no test that runs before
// it leaves one of them changed. The toggle tests therefore toggle twice.
TEST_F(StateStoreTest, FreshStoreAnswersItsInitialValues) {
    EXPECT_EQ(take(veltrane_get_drawings_json()), "");
    EXPECT_EQ(take(veltrane_get_replay_status()), "");
    EXPECT_EQ(take(veltrane_get_frame_profile()), "{}");
    EXPECT_EQ(take(veltrane_get_render_backend()), "unknown");
    EXPECT_TRUE(veltrane_get_chart_gpu_candles());
    EXPECT_FALSE(veltrane_get_heatmap_oi_mode());
    EXPECT_FALSE(veltrane_get_live_zorevav_armed());
}

TEST_F(StateStoreTest, HeatmapToggleFlipsTheFlagEachTime) {
    // The starting value is read and not assumed, so the test passes whatever state the flag is
    // in, and the second toggle restores it.
    const bool initial = veltrane_get_heatmap_oi_mode();

    EXPECT_EQ(veltrane_toggle_heatmap_oi_mode(), 0);
    EXPECT_EQ(veltrane_get_heatmap_oi_mode(), !initial);
    EXPECT_EQ(veltrane_toggle_heatmap_oi_mode(), 0);
    EXPECT_EQ(veltrane_get_heatmap_oi_mode(), initial);
}

TEST_F(StateStoreTest, ActionsChangeTheirFlags) {
    const core::StateStore& store = core::stateStore();
    const bool helpBefore = store.helpPanelShown();

    EXPECT_EQ(veltrane_toggle_help_panel(), 0);
    EXPECT_EQ(store.helpPanelShown(), !helpBefore);
    EXPECT_EQ(veltrane_toggle_help_panel(), 0);
    EXPECT_EQ(store.helpPanelShown(), helpBefore);
    // The two flags below are only checked for being set afterwards. Unlike the toggles, they are
    // not put back and stay set in the shared store.
    EXPECT_EQ(veltrane_request_all_charts_refetch(), 0);
    EXPECT_TRUE(store.allChartsRefetchRequested());
    EXPECT_EQ(veltrane_clear_chart_data(), 0);
    EXPECT_TRUE(store.chartDataCleared());
    EXPECT_EQ(veltrane_reset_candle_render_stats(), 0);
}

TEST_F(StateStoreTest, FaultsAreCaughtWithEachFunctionsFailureValue) {
    const std::string doc = "{}";
    const auto* bytes = reinterpret_cast<const uint8_t*>(doc.data());
    const auto* symbol = reinterpret_cast<const uint8_t*>("ES");
    // From here on the engine functions run into the thrown exception. None may let it cross the C
    // boundary, so each must turn it into its own failure value: 100 for setters and actions, null
    // for strings, the caller's price, or false.
    ffi::setFaultHook(injectFault);

    for (const SetterCase& c : kSetters) EXPECT_EQ(c.set(bytes, doc.size()), 100) << c.name;
    for (const auto action : {veltrane_toggle_help_panel, veltrane_request_all_charts_refetch,
                              veltrane_clear_chart_data, veltrane_reset_candle_render_stats}) {
        EXPECT_EQ(action(), 100);
    }
    for (const auto getter : {veltrane_get_drawings_json, veltrane_get_frame_profile, veltrane_get_replay_status,
                              veltrane_get_render_backend}) {
        EXPECT_EQ(getter(), nullptr);
    }
    // For the string getters the last error is the bare exception text, while the two lookups
    // below put their function name in front of it.
    EXPECT_STREQ(veltrane_last_error(), "injected fault");

    // The failure value is the price passed in, so a caller always gets a usable number back.
    EXPECT_EQ(veltrane_live_tag_price(symbol, 2, 1.23), 1.23);
    EXPECT_STREQ(veltrane_last_error(), "veltrane_live_tag_price: injected fault");
    EXPECT_EQ(veltrane_get_demo_source(symbol, 2), nullptr);
    EXPECT_STREQ(veltrane_last_error(), "veltrane_get_demo_source: injected fault");

    // Flag getters answer false and keep the last error.
    ffi::setLastError("earlier failure");
    EXPECT_FALSE(veltrane_get_chart_gpu_candles());
    EXPECT_FALSE(veltrane_get_heatmap_oi_mode());
    EXPECT_FALSE(veltrane_get_live_zorevav_armed());
    EXPECT_STREQ(veltrane_last_error(), "earlier failure");
}

TEST_F(StateStoreTest, LiveTagPriceIsTheQuoteMidMatchedUpperCased) {
    // The mid is (5499.5 + 5500.5) / 2 = 5500.0, far from the 1.23 passed in below, so a hit and a
    // fallback cannot be confused.
    core::stateStore().quoteTable().putForTesting("MES", 5499.5, 5500.5);
    struct Case {
        const char* name;
        const char* symbol;  // nullptr: null pointer
        std::size_t length;
        double expected;
    };
    const Case cases[] = {
        {"upper case", "MES", 3, 5500.0},
        {"lower case", "mes", 3, 5500.0},
        {"mixed case", "mEs", 3, 5500.0},
        {"not in the table", "ZZTOP", 5, 1.23},
        {"trailing blank is another symbol", "MES ", 4, 1.23},
        {"empty symbol", "", 0, 1.23},
        {"null symbol with a length", nullptr, 3, 1.23},
        {"not UTF-8", "\xFFMES", 4, 1.23},
    };
    // Unknown, empty, null and badly encoded symbols all fall back to the given price without
    // being reported, so this text must survive the whole loop.
    ffi::setLastError("earlier failure");

    for (const Case& c : cases) {
        EXPECT_EQ(veltrane_live_tag_price(reinterpret_cast<const uint8_t*>(c.symbol), c.length, 1.23), c.expected)
            << c.name;
    }
    EXPECT_STREQ(veltrane_last_error(), "earlier failure");
}

// Replacing reuses the held buffer when it fits; every size change must still
// leave exactly the new text, never a tail of the old one.
TEST(DocumentSlotTest, EachReplaceHoldsExactlyTheNewText) {
    core::DocumentSlot slot;
    // An untouched slot reads as nullopt, and so does a cleared one, whereas replacing with an
    // empty string reads as "".
    EXPECT_EQ(slot.read(), std::nullopt);
    // The sizes shrink by one byte, then by a lot, then to nothing, and finally grow past the
    // first text, so the buffer is both reused and outgrown.
    for (const std::string& text : {std::string(100'000, 'a'), std::string(99'999, 'b'), std::string(60'000, 'c'),
                                    std::string(10, 'd'), std::string(), std::string(200'000, 'e')}) {
        slot.replace(text);
        EXPECT_EQ(slot.read(), text) << "after a text of " << text.size() << " bytes";
    }
    slot.clear();
    EXPECT_EQ(slot.read(), std::nullopt);
}

TEST(QuoteTableTest, MidPricePassesNanThroughAndFoldsOnlyAsciiLetters) {
    core::QuoteTable table;
    // One NaN side makes the mid NaN. The entry still counts as found, so a caller gets NaN and
    // not a missing value.
    table.putForTesting("NQ", std::numeric_limits<double>::quiet_NaN(), 100.0);
    table.putForTesting("\xC3\xA9S", 1.0, 3.0);  // "éS"

    EXPECT_TRUE(std::isnan(table.midPrice("nq").value()));
    // Only the ASCII "s" is folded to reach the stored key, which gives (1.0 + 3.0) / 2 = 2.0. The
    // next lookup has the upper-case form of the accented letter, whose bytes differ, and finds
    // nothing.
    EXPECT_EQ(table.midPrice("\xC3\xA9s"), 2.0);
    EXPECT_EQ(table.midPrice("\xC3\x89S"), std::nullopt) << "non-ASCII letters are not folded";
}

// Finding nothing and bad input both give null without an error text. A null that comes from a
// fault does set the last error, so the text tells the two apart.
TEST_F(StateStoreTest, DemoSourceLookupsFindNothingAndKeepTheLastError) {
    ffi::setLastError("earlier failure");

    EXPECT_EQ(veltrane_get_demo_source(reinterpret_cast<const uint8_t*>("unknown"), 7), nullptr);
    EXPECT_EQ(veltrane_get_demo_source(nullptr, 0), nullptr);
    EXPECT_EQ(veltrane_get_demo_source(nullptr, 3), nullptr);
    EXPECT_EQ(veltrane_get_demo_source(reinterpret_cast<const uint8_t*>("\xFF"), 1), nullptr);

    EXPECT_STREQ(veltrane_last_error(), "earlier failure");
}

class StateStoreCallbackConcurrencyTest : public ::testing::Test {
protected:
    void TearDown() override { veltrane_clear_event_callback(); }
};

TEST_F(StateStoreCallbackConcurrencyTest, LargestWorkspaceIsAnnouncedOnTheSettersThreadBeforeItReturns) {
    EventRecorder recorder;
    recorder.registerWithEngine();
    // Exactly the workspace limit, so this is the largest document the setter accepts.
    const std::string workspace(32'000'000, 'w');

    ASSERT_EQ(veltrane_set_workspace_json(reinterpret_cast<const uint8_t*>(workspace.data()), workspace.size()), 0);

    // Read without waiting: the event has to be there already when the setter returns. A delivery
    // handed to another thread would fail here or at the thread id check.
    const auto events = recorder.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, "data_refreshed");
    EXPECT_EQ(events[0].payload, "workspace");
    EXPECT_EQ(events[0].thread, std::this_thread::get_id());
}

// No store lock is held while the callback runs, so it may call the store.
TEST_F(StateStoreCallbackConcurrencyTest, CallbackMayCallBackIntoTheStore) {
    // Static, because a lambda converts to a C function pointer only when it captures nothing, and
    // a static can be used without a capture.
    static std::string seenDrawings;
    veltrane_set_event_callback([](const char*, const uint8_t*, size_t, void*) {
        // The depth snapshot setter has no event of its own, so this nested call does not trigger
        // the callback again. A setter with an event key would recurse without end. The 19 is the
        // byte length of the JSON text.
        veltrane_set_depth_snapshot(reinterpret_cast<const uint8_t*>("{\"from\":\"callback\"}"), 19);
        char* drawings = veltrane_get_drawings_json();
        seenDrawings = drawings ? drawings : "null";
        veltrane_free_string(drawings);
    }, nullptr);

    ASSERT_EQ(veltrane_set_earnings_json(reinterpret_cast<const uint8_t*>("{}"), 2), 0);

    EXPECT_EQ(core::stateStore().document(StoredDocument::DepthSnapshot), "{\"from\":\"callback\"}");
    EXPECT_EQ(seenDrawings, "");
}

// Concurrent setters each announce once and the held document is always
// one of them whole.
TEST_F(StateStoreCallbackConcurrencyTest, ConcurrentSettersAnnounceEverySetAndKeepOneWholeDocument) {
    EventRecorder recorder;
    recorder.registerWithEngine();
    constexpr int kThreads = 4;
    constexpr int kSetsPerThread = 100;
    std::vector<std::string> documents;
    // Length and letter both identify the writer: document 0 is 1000 times "a" and document 3 is
    // 1003 times "d".
    for (int t = 0; t < kThreads; ++t) documents.emplace_back(1000 + t, static_cast<char>('a' + t));

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The index is captured by value because the loop changes it while threads start. The rest
        // is captured by reference and stays alive until the joins below.
        threads.emplace_back([&, t] {
            const std::string& doc = documents[t];
            for (int i = 0; i < kSetsPerThread; ++i) {
                veltrane_set_alerts_json(reinterpret_cast<const uint8_t*>(doc.data()), doc.size());
                const auto current = core::stateStore().document(StoredDocument::Alerts);
                // Keeps the subtraction below from wrapping under zero if a shorter text were
                // held.
                if (current && current->size() >= 1000) {
                    // The length selects the expected text: 1002 bytes must be document 2, all
                    // "c". A mix of two writers' bytes, or one writer's length with another's
                    // content, fails the comparison.
                    EXPECT_EQ(*current, documents[current->size() - 1000]);
                }
            }
        });
    }
    for (auto& t : threads) t.join();

    // 4 threads with 100 sets each make 400 events. A lost, doubled or merged announcement changes
    // the count.
    EXPECT_EQ(recorder.refreshedKeys(), std::vector<std::string>(kThreads * kSetsPerThread, "alerts"));
}

}  // namespace
