#include "ui/PendingPanel.h"

#include "ui/Translate.h"

#include "StyleTestSupport.h"

#include <QScopeGuard>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// A panel that comes later says so in the language shown, its title in that language too.
TEST(PendingPanelTest, TheStandInReadsInTheLanguageShown)
{
    test::styleTestApp();
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* language;
        const char* shown;
    } cases[] = {
        {"en", "Positions — not built yet"},
        {"de", "Positionen — noch nicht gebaut"},
        {"ja", "ポジション — 未実装"},
        {"ar", "المراكز — لم يُبنَ بعد"},
    };
    const PendingPanel panel(QStringLiteral("Positions"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(QString::fromLatin1(c.language));
        EXPECT_EQ(panel.pendingText(), QString::fromUtf8(c.shown));
        EXPECT_EQ(panel.englishTitle(), QStringLiteral("Positions"));
    }
}

} // namespace
} // namespace veltrane
