/*
 * Checks how databank entries are filed into sections, scored against a query and shown in the
 * codex window. The free functions for section and score are tested on entries built in memory.
 * The window tests use a small JSON databank that the fixture writes to a temporary folder and
 * loads into the shared KnowledgeDatabank, so a window is built only after that load. They then
 * drive the search field and the tree, and read the result back from the selected item, the count
 * label and the plain text of the page.
 */
#include "panels/duzatools/CodexWindow.h"

#include "voice/KnowledgeDatabank.h"

#include "DuzaToolsTestKit.h"
#include "ui/Translate.h"

#include <QFile>
#include <QJsonArray>
#include <QScopeGuard>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>

namespace veltrane {
namespace {

// Fields other than these three keep their defaults, so a test that needs aliases sets them
// itself. The arguments go through fromLatin1, so they must be plain ASCII to arrive unchanged.
KnowledgeEntry entryOf(const char* id, const char* title, const char* panelKey = "")
{
    KnowledgeEntry entry;
    entry.id = QString::fromLatin1(id);
    entry.title = QString::fromLatin1(title);
    entry.panelKey = QString::fromLatin1(panelKey);
    return entry;
}

TEST(CodexSectionTest, EntriesFileByIdPrefixThenPanelKey)
{
    // The id prefix decides first: gloss_vwap has a panel key too, yet stays in Glossary.
    // depth_ladder has no prefix that names a section, so its key "dom" puts it in Panels, and
    // mystery, with neither, falls through to Concepts.
    const struct {
        const char* id;
        const char* panelKey;
        const char* section;
    } cases[] = {
        {"gloss_example", "", "Glossary"}, {"depth_ladder", "dom", "Panels"}, {"op_reset", "", "How-To"},
        {"how_arm", "", "How-To"},         {"hist_1987", "", "Market Lore"}, {"sym_es", "", "Symbols"},
        {"product_ship", "", "The Ship"},  {"panel_tape", "", "Panels"},      {"mystery", "", "Concepts"},
        {"gloss_vwap", "vwap", "Glossary"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(codexSectionTitle(entryOf(c.id, "t", c.panelKey)), QString::fromLatin1(c.section)) << c.id;
}

TEST(CodexScoreTest, TitleIdAndAliasesRank)
{
    // Lower-case query against a capitalised title, so matching has to ignore case. The scores are
    // tested as bounds, which leaves room to tune the exact numbers.
    EXPECT_GE(codexEntryScore(QStringLiteral("vwap"), entryOf("concept_anchor", "Anchored VWAP")), 82);
    // Here the word stands only in the id, so the id must count as well as the title.
    EXPECT_GE(codexEntryScore(QStringLiteral("vwap"), entryOf("vwap_bands", "Bands around the mean")), 90);
    KnowledgeEntry aliased = entryOf("gloss_gex", "Gamma exposure");
    aliased.aliases = {QStringLiteral("dealer positioning")};
    // Neither the id nor the title holds "dealer"; the score can come only from the alias, and
    // from just its first word.
    EXPECT_GE(codexEntryScore(QStringLiteral("dealer"), aliased), 96);
    // A query found in no field need not score zero, only stay below 58.
    EXPECT_LT(codexEntryScore(QStringLiteral("zzqx"), aliased), 58);
}

// The databank instance is shared by the whole process, so it is loaded again before each test.
// The load must report four entries each time, not a growing total.
class CodexWindowTest : public test::DuzaToolsTest {
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so no window is tested on a
        // databank that was not written or loaded.
        ASSERT_TRUE(dir.isValid());
        QJsonArray facts;
        // `extra` is taken by value, so the common keys are inserted into the lambda's own copy
        // before it is appended.
        const auto add = [&facts](const char* id, const char* title, const char* fact, QJsonObject extra = {}) {
            extra.insert(QStringLiteral("id"), QString::fromLatin1(id));
            extra.insert(QStringLiteral("title"), QString::fromLatin1(title));
            extra.insert(QStringLiteral("fact"), QString::fromLatin1(fact));
            facts.append(extra);
        };
        // The spoken line repeats the fact word for word on purpose; the filter test relies on the
        // page leaving it out.
        add("gloss_vwap", "VWAP", "Volume-weighted average price.",
            {{"spoken", "Volume-weighted average price."}});
        // The only entry with an alias and a trap, which the tests need to see both extra headings
        // on its page.
        add("gloss_poc", "Point of control", "The price with the most volume.",
            {{"aliases", QJsonArray{"POC"}}, {"common_trap", "Not a support level by itself."}});
        add("depth_ladder", "Depth ladder", "Resting orders by price.", {{"panelKey", "dom"}});
        add("op_reset", "Reset the layout", "Window menu, Reset Layout.");
        const QString path = dir.filePath(QStringLiteral("databank.json"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(facts).toJson());
        // Closing flushes the buffered JSON to disk; the databank opens the file by its path
        // straight afterwards.
        file.close();
        ASSERT_EQ(KnowledgeDatabank::instance().loadFrom(path), 4);
    }

    // A member, so the folder lives as long as the test and is removed with the fixture.
    QTemporaryDir dir;
};

TEST_F(CodexWindowTest, TreeHoldsEveryEntryUnderItsSectionInFixedOrder)
{
    CodexWindow window;
    EXPECT_EQ(window.entryCount(), 4);
    QStringList sections;
    for (int i = 0; i < window.tree()->topLevelItemCount(); ++i)
        sections << window.tree()->topLevelItem(i)->text(0);
    // Panels comes first although the glossary entries were loaded first, so the order is the
    // window's own. Sections without entries get no heading.
    EXPECT_EQ(sections, (QStringList{"PANELS  —  1", "GLOSSARY  —  2", "HOW-TO  —  1"}));
    // VWAP was loaded before this entry, so children do not stand in load order.
    EXPECT_EQ(window.tree()->topLevelItem(1)->child(0)->text(0), QStringLiteral("Point of control"));
    EXPECT_EQ(window.countLabel()->text(),
              QStringLiteral("4 facts · 3 sections · read-only, straight from the ship's databank"));
    EXPECT_TRUE(window.page()->toPlainText().contains(QLatin1String("SHIP'S CODEX")));
}

TEST_F(CodexWindowTest, FilterSelectsTheBestMatchAndShowsItsPage)
{
    CodexWindow window;
    // The blanks around the query must be ignored and its case must not matter: the alias is
    // written "POC".
    window.searchField()->setText(QStringLiteral("  poc "));
    QTreeWidgetItem* current = window.tree()->currentItem();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->text(0), QStringLiteral("Point of control"));
    const QString page = window.page()->toPlainText();
    EXPECT_TRUE(page.contains(QLatin1String("COMMON MISREAD")));
    EXPECT_TRUE(page.contains(QLatin1String("ALSO ANSWERS TO")));
    EXPECT_TRUE(page.contains(QString::fromUtf8("GLOSSARY · gloss_poc")));
    // Only the ending is checked, so the number of weaker matches beside the best one stays open.
    EXPECT_TRUE(window.countLabel()->text().endsWith(QLatin1String("/ 4 facts match")));

    window.searchField()->setText(QStringLiteral("vwap"));
    EXPECT_EQ(window.tree()->currentItem()->text(0), QStringLiteral("VWAP"));
    EXPECT_FALSE(window.page()->toPlainText().contains(QLatin1String("SPOKEN LINE"))) << "spoken equals the fact";

    // Angle brackets show that the query is printed as text: rich text would take an unescaped
    // <qqzzxx> for a tag and drop it.
    window.searchField()->setText(QStringLiteral("<qqzzxx>"));
    EXPECT_EQ(window.tree()->currentItem(), nullptr);
    EXPECT_TRUE(window.page()->toPlainText().contains(QLatin1String("No entry matches \"<qqzzxx>\".")));
    EXPECT_EQ(window.countLabel()->text(), QStringLiteral("0 / 4 facts match"));
}

TEST_F(CodexWindowTest, TypingInTheTreeFiltersAndEscapeRestoresTheWelcome)
{
    CodexWindow window;
    window.show();
    QApplication::setActiveWindow(&window);
    window.tree()->setFocus();
    // The keys are sent to the tree, not to the search field, so the tree has to pass on every
    // letter in order, the first one included.
    QTest::keyClicks(window.tree(), QStringLiteral("dep"));
    EXPECT_EQ(window.searchField()->text(), QStringLiteral("dep"));
    EXPECT_EQ(window.tree()->currentItem()->text(0), QStringLiteral("Depth ladder"));

    QTest::keyClick(window.searchField(), Qt::Key_Escape);
    EXPECT_TRUE(window.searchField()->text().isEmpty());
    EXPECT_EQ(window.tree()->currentItem(), nullptr);
    // Clearing the filter also folds the sections, so the tree returns to its resting state.
    for (int i = 0; i < window.tree()->topLevelItemCount(); ++i)
        EXPECT_FALSE(window.tree()->topLevelItem(i)->isExpanded());
    EXPECT_TRUE(window.page()->toPlainText().contains(QLatin1String("SHIP'S CODEX")));
}

// The tree's sections and every page's own words read in the language shown; the databank's
// facts and titles stay as the databank writes them.
TEST_F(CodexWindowTest, SectionsAndPagesReadInTheLanguageShown)
{
    // The language is global to the process. The guard puts English back even when the ASSERT
    // below leaves the test early.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* code;
        const char* glossary;
        const char* welcome;
        std::vector<const char*> entryWords;
        const char* noMatch;
    } cases[] = {
        {"de", "GLOSSAR  —  2", "CODEX DES SCHIFFS", {"HÄUFIGES MISSVERSTÄNDNIS", "HÖRT AUCH AUF", "GLOSSAR · gloss_poc"},
         "Kein Eintrag passt zu „<qqzzxx>“."},
        {"ja", "用語集  —  2", "シップのコーデックス", {"よくある誤読", "別名", "用語集 · gloss_poc"}, "「<qqzzxx>」に一致する項目はありません。"},
        {"ar", "المسرد  —  2", "مدوّنة السفينة", {"قراءة خاطئة شائعة", "يجيب أيضًا عن", "المسرد · gloss_poc"},
         "لا يطابق أي إدخال \"<qqzzxx>\"."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        // Built after setLanguage and anew for each case, so the texts are those of a window
        // created in that language.
        CodexWindow window;
        ASSERT_EQ(window.tree()->topLevelItemCount(), 3);
        // Glossary keeps position 1 in every language, because sections are not sorted by their
        // translated names.
        EXPECT_EQ(window.tree()->topLevelItem(1)->text(0), QString::fromUtf8(c.glossary));
        EXPECT_TRUE(window.page()->toPlainText().contains(QString::fromUtf8(c.welcome)));
        EXPECT_FALSE(window.page()->toPlainText().contains(QStringLiteral("SHIP'S CODEX")));

        window.searchField()->setText(QStringLiteral("poc"));
        const QString page = window.page()->toPlainText();
        for (const char* word : c.entryWords)
            EXPECT_TRUE(page.contains(QString::fromUtf8(word))) << word << " in " << page.toStdString();
        EXPECT_TRUE(page.contains(QStringLiteral("Not a support level by itself."))) << "the databank's own text";

        window.searchField()->setText(QStringLiteral("<qqzzxx>"));
        EXPECT_TRUE(window.page()->toPlainText().contains(QString::fromUtf8(c.noMatch)))
            << window.page()->toPlainText().toStdString();
    }
}

} // namespace
} // namespace veltrane
