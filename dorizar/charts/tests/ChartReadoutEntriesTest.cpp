// The readout entries of the chart menu: which appear for the bar and price under the
// pointer, and what each opens.
#include "charts/ChartReadoutEntries.h"
#include "ChartOwnerFixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include <optional>
#include <vector>

namespace veltrane {
namespace {

// Calls ChartReadoutEntries::add on menus that are never shown, then reads the actions it appended
// or triggers them. The bar and the price each decide their own entry, and triggering an entry
// must run its own callback with the value given to add.
QStringList chartReadoutEntryTexts(const QMenu& menu)
{
    QStringList texts;
    for (const QAction* action : menu.actions())
        texts << action->text();
    return texts;
}

TEST(ChartReadoutEntriesTest, TheEntriesFollowTheBarAndPriceUnderThePointer)
{
    testing_support::chartTestApp();
    const QString dossier = QStringLiteral("Price Dossier at 5000.25…");
    struct Case {
        const char* name;
        int64_t bar;
        double price;
        QStringList entries;
    };
    // Bar 0 is a real bar and -1 stands for none, whereas a price has to be above 0 to count. The
    // price is formatted for the symbol.
    const std::vector<Case> cases = {
        {"a bar and a price", 3, 5000.25, {QStringLiteral("Autopsy This Bar…"), dossier}},
        {"the first bar counts", 0, 0, {QStringLiteral("Autopsy This Bar…")}},
        {"only a price", -1, 5000.25, {dossier}},
        {"neither", -1, 0, {}},
        {"a price not above 0", -1, -1, {}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        QMenu menu;
        QObject context;
        ChartReadoutEntries::add(&menu, tc.bar, tc.price, QStringLiteral("ES"), &context,
                                 {[](int64_t) {}, [](double) {}});
        EXPECT_EQ(chartReadoutEntryTexts(menu), tc.entries);
    }
}

TEST(ChartReadoutEntriesTest, EachEntryOpensItsReadoutAtThePointersBarOrPrice)
{
    testing_support::chartTestApp();
    QMenu menu;
    QObject context;
    // Empty optionals tell a callback that has not run from one that ran with 0.
    std::optional<int64_t> autopsy;
    std::optional<double> dossier;
    ChartReadoutEntries::add(&menu, 7, 5000.25, QStringLiteral("ES"), &context,
                             {[&](int64_t bar) { autopsy = bar; }, [&](double price) { dossier = price; }});
    ASSERT_EQ(menu.actions().size(), 2);
    // The autopsy entry comes first, and the dossier has to stay empty after it is triggered.
    menu.actions().at(0)->trigger();
    EXPECT_EQ(autopsy, 7);
    EXPECT_FALSE(dossier.has_value());
    menu.actions().at(1)->trigger();
    EXPECT_EQ(dossier, 5000.25);

    // A null menu is accepted and ignored; the check is that the call returns.
    ChartReadoutEntries::add(nullptr, 7, 5000.25, QStringLiteral("ES"), &context, {[](int64_t) {}, [](double) {}});
}

} // namespace
} // namespace veltrane
