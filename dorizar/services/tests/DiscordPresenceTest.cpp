#include "services/DiscordPresence.h"

#include <gtest/gtest.h>

#include <vector>

namespace veltrane {
namespace {

TEST(DiscordPresencePanelKindTest, TitleIsClassifiedByItsNameBeforeTheSymbol)
{
    struct Case {
        const char* name;
        QString title;
        int kind;
    };
    const std::vector<Case> cases = {
        {"chart", QStringLiteral("Chart"), 1},
        {"case ignored", QStringLiteral("dom"), 2},
        {"symbol after a middle dot", QStringLiteral("DOM · ESZ5"), 2},
        {"stray Latin-1 lead before the dot", QStringLiteral("Time & Sales \u00C2\u00B7 NQ"), 3},
        {"surrounding blanks", QStringLiteral("  TPO  "), 4},
        {"options", QStringLiteral("Options Chain"), 5},
        {"research, last row", QStringLiteral("Symbol Profile"), 6},
        {"leading dot is not a separator", QStringLiteral("\u00B7 Chart"), 0},
        {"order panels are silent", QStringLiteral("Order Entry"), 0},
        {"empty", QString(), 0},
        {"only a dot and blanks", QStringLiteral(" \u00C2 "), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DiscordPresence::panelKind(c.title), c.kind);
    }
}

TEST(DiscordPresencePanelKindTest, UpdateIsAskedForOnlyWhenTheKindChanges)
{
    DiscordPresence& presence = DiscordPresence::instance();
    presence.setActivePanel(QString());
    const int before = presence.activityUpdateRequests();

    for (const char* title : {"Chart", "Chart Grid", "chartGrid", "DOM · ES", "DOM", "Order Entry", ""})
        presence.setActivePanel(QString::fromUtf8(title));

    EXPECT_EQ(presence.activityUpdateRequests() - before, 3) << "chart, book, silent";
    EXPECT_EQ(presence.kind(), 0);
    EXPECT_FALSE(presence.isConnected()) << "nothing is sent while not connected";
}

} // namespace
} // namespace veltrane
