/*
 * Checks the catalogue of opening presets and the rules that turn a stored choice into the preset
 * a start applies. The catalogue tests read the shared list and its menu groups directly, while
 * the settings tests write a choice to a store and read it back through two layers.
 * openingPresetSetting normalises the stored text, and effectiveOpeningPreset then lets the
 * environment switch the result off or on. An empty id means that no preset applies, and it passes
 * through both layers as such.
 */
#include "shell/WorkspacePresets.h"

#include "WorkspaceSettingsFixture.h"
#include "services/tests/LogTestSupport.h"

#include <QSet>

#include <optional>
#include <string>

namespace veltrane {
namespace {

using testing_support::ScopedEnv;

// The result points into the catalogue's own storage, which works because openingPresetCatalog
// hands out one lasting list by reference. An id without a row gives null.
const WorkspacePresetInfo* presetRow(const QString& id)
{
    for (const WorkspacePresetInfo& row : openingPresetCatalog()) {
        if (row.id == id)
            return &row;
    }
    return nullptr;
}

TEST(WorkspacePresetCatalogTest, HoldsEightyTwoDistinctDescribedDesksInDisplayOrder)
{
    const auto& catalog = openingPresetCatalog();
    // Stops the test on a wrong size, since first() and last() need a list that is not empty.
    // Adding or removing a preset changes this number.
    ASSERT_EQ(catalog.size(), 82);
    EXPECT_EQ(catalog.first().id, QStringLiteral("opening"));
    EXPECT_EQ(catalog.last().id, QStringLiteral("minimal"));
    QSet<QString> ids;
    for (const WorkspacePresetInfo& row : catalog) {
        EXPECT_FALSE(row.title.isEmpty()) << row.id.toStdString();
        EXPECT_FALSE(row.group.isEmpty()) << row.id.toStdString();
        EXPECT_FALSE(row.description.isEmpty()) << row.id.toStdString();
        ids.insert(row.id);
    }
    // The set drops repeats, so two rows sharing an id would give 81 here against 82 rows.
    EXPECT_EQ(ids.size(), catalog.size());
    // Built once: every call hands out the same list.
    EXPECT_EQ(&openingPresetCatalog(), &catalog);
}

TEST(WorkspacePresetCatalogTest, QuotedRowsKeepTheirTitlesGroupsAndTexts)
{
    struct Case {
        const char* id;
        const char* title;
        const char* group;
        // Null where the text is not compared; the other three fields are checked in every row.
        const char* description;
    };
    const Case cases[] = {
        {"one-screen", "One Screen", "trading",
         "Fit the whole read on a SINGLE monitor — for traders without a multi-screen wall. Chart hero with the gamma "
         "walls + volume profile drawn as overlays, the order-flow DOM (mag7 basket built in) on the RIGHT, and a "
         "compact session/VIX stats strip along the BOTTOM. Everything on one dense screen."},
        {"minimal", "Minimal", "trading", "A single chart — build the rest yourself"},
        {"footprint", "Footprint", "orderflow", "Full-screen Footprint order-flow"},
        {"dom-only", "DOM Only", "orderflow", "DOM + T&S side by side"},
        {"oil-duza", "Oil & Energy", "macro", nullptr},
        {"events-duza", "M&A & Catalysts", "research", nullptr},
        {"voldesk", "Volatility Duza", "options", nullptr},
        {"review-duza", "Review Duza", "review", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const WorkspacePresetInfo* row = presetRow(QString::fromUtf8(c.id));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->title, QString::fromUtf8(c.title));
        EXPECT_EQ(row->group, QString::fromUtf8(c.group));
        if (c.description) {
            EXPECT_EQ(row->description, QString::fromUtf8(c.description));
        }
    }
    EXPECT_TRUE(presetRow(QStringLiteral("opening"))->description.contains(QStringLiteral("Preferences ▸ General")));
}

TEST(WorkspacePresetCatalogTest, GroupsFillTheirSubMenusInMenuOrder)
{
    const auto& groups = workspacePresetGroups();
    ASSERT_EQ(groups.size(), 9);
    EXPECT_EQ(groups.first().id, QStringLiteral("zorevav"));
    EXPECT_EQ(groups.first().menuTitle, QStringLiteral("&Zorevav"));
    // In a Qt menu title a single & marks the shortcut letter and && shows one ampersand, so this
    // reads "Macro & Rates" with M as its key.
    EXPECT_EQ(groups[3].menuTitle, QStringLiteral("&Macro && Rates"));
    EXPECT_EQ(groups.last().id, QStringLiteral("review"));
    EXPECT_EQ(groups.last().menuTitle, QStringLiteral("Re&view"));
    EXPECT_STREQ(kOtherPresetMenuTitle, "&Other");
}

TEST(WorkspacePresetCatalogTest, KnownPresetIsExactAndCaseSensitive)
{
    // The lookup neither trims nor folds case, so " opening" is unknown here, although a stored id
    // with blanks around it is accepted: the setting is trimmed before it is looked up.
    const std::pair<const char*, bool> cases[] = {
        {"opening", true},  {"one-screen", true}, {"minimal", true},  {"fx-rates-duza", true},
        {"", false},        {"Opening", false},   {"MINIMAL", false}, {" opening", false},
        {"opening ", false}, {"no-such-preset-9000", false},
    };
    for (const auto& [id, known] : cases)
        EXPECT_EQ(isKnownOpeningPreset(QString::fromUtf8(id)), known) << '"' << id << '"';
}

class OpeningPresetSettingTest : public testing_support::WorkspaceSettingsTest {};

TEST_F(OpeningPresetSettingTest, StoredChoiceIsNormalised)
{
    struct Case {
        const char* name;
        // nullopt leaves the key out, which differs from a stored empty text: the first gives
        // "opening", the second no preset.
        std::optional<QString> stored;
        QString expected;
    };
    const Case cases[] = {
        {"absent opens the default duza", std::nullopt, QStringLiteral("opening")},
        {"empty restores the last layout", QString(), QString()},
        {"blank restores the last layout", QStringLiteral("   "), QString()},
        {"known id", QStringLiteral("minimal"), QStringLiteral("minimal")},
        {"known id with blanks around it", QStringLiteral("  veltrane\t"), QStringLiteral("veltrane")},
        {"unknown id falls back to the default", QStringLiteral("no-such-preset-9000"), QStringLiteral("opening")},
        {"case differs: unknown", QStringLiteral("MINIMAL"), QStringLiteral("opening")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one store, so the absent case would otherwise see the value of an
        // earlier one.
        store().remove(QLatin1String(kOpeningPresetKey));
        if (c.stored)
            store().setValue(QLatin1String(kOpeningPresetKey), *c.stored);
        EXPECT_EQ(openingPresetSetting(store()), c.expected);
    }
}

TEST_F(OpeningPresetSettingTest, WrittenChoiceIsReadBackAtTheNextStart)
{
    setOpeningPreset(store(), QStringLiteral("cpi-day"));
    EXPECT_EQ(openingPresetSetting(*reopen()), QStringLiteral("cpi-day"));

    // "Restore my last layout" is stored as an empty text, not as a missing key.
    setOpeningPreset(store(), QString());
    const auto next = reopen();
    // A missing key would be read as "opening", so removing it instead would undo the user's
    // choice.
    EXPECT_TRUE(next->contains(QLatin1String(kOpeningPresetKey)));
    EXPECT_EQ(openingPresetSetting(*next), QString());
}

TEST_F(OpeningPresetSettingTest, EnvironmentAndHeadlessPlatformDecideWhetherItApplies)
{
    struct Case {
        const char* name;
        // "0" gives no preset and "1" applies the setting even on a headless platform. Other text
        // counts for nothing and leaves the platform to decide: "true" with offscreen gives none,
        // while " 0" with xcb still gives "minimal".
        std::optional<std::string> openingLayout;
        std::optional<std::string> platform;
        QString stored;
        QString expected;
    };
    const Case cases[] = {
        {"desktop applies the setting", std::nullopt, "xcb", QStringLiteral("minimal"), QStringLiteral("minimal")},
        {"desktop, unknown id", std::nullopt, "xcb", QStringLiteral("gone"), QStringLiteral("opening")},
        {"desktop, restore-last", std::nullopt, "xcb", QString(), QString()},
        {"no platform variable", std::nullopt, std::nullopt, QStringLiteral("swing"), QStringLiteral("swing")},
        {"0 turns it off", "0", "xcb", QStringLiteral("minimal"), QString()},
        {"headless applies none", std::nullopt, "offscreen", QStringLiteral("minimal"), QString()},
        {"headless with options applies none", std::nullopt, "offscreen:fontengine=freetype",
         QStringLiteral("minimal"), QString()},
        {"1 forces it when headless", "1", "offscreen", QStringLiteral("minimal"), QStringLiteral("minimal")},
        {"1 keeps restore-last", "1", "offscreen", QString(), QString()},
        {"other values are not 1", "true", "offscreen", QStringLiteral("minimal"), QString()},
        {"exact bytes: blank-padded 0 is not 0", " 0", "xcb", QStringLiteral("minimal"), QStringLiteral("minimal")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both have to be named locals, as a temporary would be gone before the calls below read
        // the environment.
        const ScopedEnv layout(kOpeningLayoutEnvVar, c.openingLayout);
        const ScopedEnv platform("QT_QPA_PLATFORM", c.platform);
        setOpeningPreset(store(), c.stored);
        EXPECT_EQ(effectiveOpeningPreset(store()), c.expected);
        // The layout counts as fixed exactly when a preset applies, so restore-last stays false
        // even where the variable is "1".
        EXPECT_EQ(fixedLayoutActive(store()), !c.expected.isEmpty());
    }
}

} // namespace
} // namespace veltrane
