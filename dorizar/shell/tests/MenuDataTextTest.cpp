// Texts that come from data show in menus as typed: an "&" in a desk's or a layout's name
// is no mnemonic.
#include "shell/MainShellWindow.h"

#include "shell/MenuText.h"
#include "shell/WorkspacePresets.h"
#include "ui/Translate.h"

#include "ShellTestSupport.h"

#include <QAction>
#include <QMenu>
#include <QSettings>

namespace veltrane {
namespace {

class MenuDataTextTest : public testing_support::SkippedStartupShellFixture {};

// The entry of `menu` whose text, read as Qt shows it, is `shown`; null when none.
QAction* entryShowing(const QMenu& menu, const QString& shown)
{
    // The search is depth-first: an entry's own text is compared before its submenu is opened, so
    // a submenu's title wins over an equal entry inside it.
    for (QAction* action : menu.actions()) {
        if (plainMenuText(action->text()) == shown)
            return action;
        // A submenu without a match falls through to the next entry; the recursion returns from
        // here just when it found something.
        if (action->menu())
            if (QAction* inner = entryShowing(*action->menu(), shown))
                return inner;
    }
    return nullptr;
}

TEST_F(MenuDataTextTest, EveryPresetTitleShowsItsAmpersandAsTyped)
{
    // Counts the titles really compared. Without it a catalogue with no ampersand would skip every
    // preset and pass without a single check.
    int withAmpersand = 0;
    for (const WorkspacePresetInfo& preset : openingPresetCatalog()) {
        if (!preset.title.contains(QLatin1Char('&')))
            continue;
        ++withAmpersand;
        const QAction* action = shell->presetActions.value(preset.id);
        ASSERT_NE(action, nullptr) << preset.id.toStdString();
        EXPECT_EQ(plainMenuText(action->text()), preset.title) << preset.id.toStdString();
    }
    EXPECT_GE(withAmpersand, 1) << "the catalogue holds titles such as \"Fiscal & Gov\"";
}

TEST_F(MenuDataTextTest, APresetTitleWithAnAmpersandTakesItsTranslationAndStillShowsItAsTyped)
{
    // The pointer is taken once and read after both language changes, so retranslateMenus() has to
    // rewrite this entry in place.
    const QAction* action = nullptr;
    for (const WorkspacePresetInfo& preset : openingPresetCatalog())
        if (preset.title == QLatin1String("Credit & Funding"))
            action = shell->presetActions.value(preset.id);
    ASSERT_NE(action, nullptr);
    setLanguage(QStringLiteral("de"));
    shell->retranslateMenus();
    EXPECT_EQ(plainMenuText(action->text()), QStringLiteral("Kredit & Funding"));
    // The way back checks that the English text returns, and leaves English set for the next test.
    setLanguage(QStringLiteral("en"));
    shell->retranslateMenus();
    EXPECT_EQ(plainMenuText(action->text()), QStringLiteral("Credit & Funding"));
}

TEST_F(MenuDataTextTest, ALayoutNamedWithAnAmpersandShowsAsTypedInMyLayoutsAndItsDuzaEntry)
{
    const QString name = QStringLiteral("R&D Scalp");
    shell->saveLayoutAs(name);
    // Puts the layout in slot 2, so the name has to appear twice once the menu is rebuilt: by
    // itself, and behind "Duza 2  (Ctrl+2) — ".
    testing_support::TestSettings().setValue(QStringLiteral("desks/2"), name);
    shell->rebuildDesksMenu();
    ASSERT_TRUE(shell->desksMenu);
    EXPECT_NE(entryShowing(*shell->desksMenu, name), nullptr) << "My Layouts";
    EXPECT_NE(entryShowing(*shell->desksMenu, QString::fromUtf8("Duza 2  (Ctrl+2) — R&D Scalp")), nullptr)
        << "the duza's entry";
}

} // namespace
} // namespace veltrane
