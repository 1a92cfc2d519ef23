/*
 * Checks how a ChartStudyList orders its panes and what survives when a study type is reloaded. A
 * stub study is registered under two type ids, one with its own pane and one drawn as an overlay,
 * and the fixture builds a fresh list of five entries from them for each test. The tests then move
 * panes or reload a type and compare the resulting pane order and entries. Registration has to
 * come before the first add, because the list is given only type ids.
 */
#include "studies/ChartStudyList.h"
#include "studies/StudyRegistry.h"

#include "StudyPluginTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace veltrane {
namespace {

constexpr auto kPanesListPaneType = "test.chartlist.panes.pane";
constexpr auto kPanesListOverlayType = "test.chartlist.panes.overlay";

// One class serves both type ids, and the id it was built with decides whether it claims a pane.
// It draws nothing, as these tests look only at the list's bookkeeping.
class PanesListStudy final : public studies::Study {
public:
    explicit PanesListStudy(std::string id) : id_(std::move(id)) {}
    std::string typeId() const override { return id_; }
    std::string displayName() const override { return "Panes"; }
    bool ownPane() const override { return id_ == kPanesListPaneType; }
    std::vector<studies::InputSpec> inputs() const override
    {
        // Two inputs, so the reload test can edit one and see that the other still has its
        // default.
        return {{.key = "period", .label = "Period", .defaultValue = testing_support::intValue(9)},
                {.key = "mult", .label = "Mult", .defaultValue = testing_support::intValue(2)}};
    }
    void compute(const studies::StudyContext&, uint64_t, studies::StudyOutput& out) override { out.clear(); }

private:
    std::string id_;
};

void registerPanesListStudies()
{
    // A function-local static is initialised once per process, so the fixture can call this before
    // each test without registering the types again.
    static const bool registered = [] {
        for (const char* id : {kPanesListPaneType, kPanesListOverlayType}) {
            studies::StudyRegistry::instance().registerStudy(
                {.id = id,
                 .title = id,
                 .category = "Test",
                 .factory = [id] { return std::make_unique<PanesListStudy>(id); }},
                false);
        }
        return true;
    }();
    (void)registered;
}

class ChartStudyListPanesTest : public ::testing::Test {
protected:
    ChartStudyListPanesTest()
    {
        registerPanesListStudies();
        // Panes a, b (hidden), c, d in that order, an overlay study among them.
        for (quint64* id : {&a, &b, &overlay, &c, &d})
            *id = list.add(id == &overlay ? kPanesListOverlayType : kPanesListPaneType);
        list.entry(b)->visible = false;
    }

    // The pane studies' ids by pane order.
    std::vector<quint64> paneOrder() const
    {
        std::vector<std::pair<int, quint64>> panes;
        for (const ChartStudyList::Entry& entry : list.entries()) {
            if (entry.ownPane())
                panes.emplace_back(entry.paneOrder, entry.id);
        }
        std::sort(panes.begin(), panes.end());
        std::vector<quint64> ids;
        for (const auto& [order, id] : panes)
            ids.push_back(id);
        return ids;
    }

    ChartStudyList list;
    quint64 a = 0, b = 0, overlay = 0, c = 0, d = 0;
};

// A step counts visible panes. With b hidden, moving a down by one lands it behind c, giving
// "bcad", and moving c up by one puts it before a, giving "cabd". A step that is too large is cut
// short and still counts as a move: c by 5 ends at "abdc". The result is false when the order
// stays as it was.
TEST_F(ChartStudyListPanesTest, APaneMovesAmongThePanesSteppingOverHiddenOnes)
{
    struct Case {
        const char* name;
        char pane;
        int delta;
        bool moves;
        const char* after;
    };
    const Case cases[] = {
        {"down over the hidden pane", 'a', 1, true, "bcad"},
        {"up over the hidden pane", 'c', -1, true, "cabd"},
        {"two steps down", 'a', 2, true, "bcda"},
        {"past the last pane it stops there", 'c', 5, true, "abdc"},
        {"the first pane cannot go up", 'a', -1, false, "abcd"},
        {"the last pane cannot go down", 'd', 1, false, "abcd"},
        {"no step", 'c', 0, false, "abcd"},
        {"an overlay study is no pane", 'o', 1, false, "abcd"},
    };
    // Any letter other than a to d stands for the overlay, which the table writes as 'o'.
    const auto idOf = [&](char name) {
        return name == 'a' ? a : name == 'b' ? b : name == 'c' ? c : name == 'd' ? d : overlay;
    };
    const std::vector<quint64> start = paneOrder();
    for (const Case& k : cases) {
        // Puts the panes back to orders 0 to 3 before each row, so a row does not depend on the
        // moves made by those above it.
        for (size_t i = 0; i < start.size(); ++i)
            list.entry(start[i])->paneOrder = int(i);
        EXPECT_EQ(list.movePane(idOf(k.pane), k.delta), k.moves) << k.name;
        std::vector<quint64> expected;
        for (const char* name = k.after; *name != 0; ++name)
            expected.push_back(idOf(*name));
        EXPECT_EQ(paneOrder(), expected) << k.name;
    }
}

// Reloading replaces the four pane entries with new ones under new ids, appended behind the
// untouched overlay. The replacements for a, b, c and d therefore stand at indexes 1 to 4 in their
// old sequence.
TEST_F(ChartStudyListPanesTest, AReloadedStudyKeepsWhatTheTraderEditedAndNothingElse)
{
    list.setInput(a, "period", testing_support::intValue(21));
    list.entry(a)->paneOrder = 7;
    list.entry(a)->paneWeight = 1.5;
    list.entry(c)->visible = false;
    const quint64 last = list.reload(kPanesListPaneType);
    ASSERT_NE(last, 0u);
    EXPECT_EQ(list.entry(a), nullptr) << "the old entries are gone";
    // Asserted, not just expected, because the checks below index entries up to 4.
    ASSERT_EQ(list.entries().size(), 5u);
    EXPECT_EQ(list.entries().front().id, overlay) << "the new ones stand at the end";

    const ChartStudyList::Entry& first = list.entries()[1];
    EXPECT_EQ(first.study->inputValue("period").i, 21);
    // This input was not edited, so it shows the declared default.
    EXPECT_EQ(first.study->inputValue("mult").i, 2);
    EXPECT_EQ(first.paneOrder, 7);
    EXPECT_DOUBLE_EQ(first.paneWeight, 1.5);
    EXPECT_FALSE(list.entries()[2].visible) << "b stays hidden";
    EXPECT_FALSE(list.entries()[3].visible) << "c stays hidden";
    EXPECT_TRUE(list.entries()[4].visible);
    // The id reload returns is that of the last replacement, here the one for d. For a type the
    // list does not hold it returns 0, as checked next.
    EXPECT_EQ(list.entries().back().id, last);
    EXPECT_EQ(list.reload(QStringLiteral("no.such.study")), 0u);
    EXPECT_EQ(list.entries().size(), 5u) << "a type the list does not hold changes nothing";
}

} // namespace
} // namespace veltrane
