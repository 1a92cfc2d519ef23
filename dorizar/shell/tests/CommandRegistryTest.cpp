#include "shell/CommandRegistry.h"

#include "ShellTestApp.h"

#include <QSettings>
#include <QSignalSpy>

namespace veltrane {
namespace {

class CommandRegistryTest : public testing_support::ShellFixture {
protected:
    void TearDown() override
    {
        for (const QString& id : std::as_const(ids))
            registry()->unregisterCommand(id);
        ShellFixture::TearDown();
    }

    static CommandRegistry* registry() { return CommandRegistry::instance(); }

    void add(const QString& id, const QString& title, const QString& category, std::function<void()> action = {})
    {
        ids << id;
        registry()->registerCommand({id, title, category, {}, std::move(action)});
    }

    QStringList ids;
};

TEST_F(CommandRegistryTest, ExecuteRunsTheLatestRegistrationAndAnnouncesOnlyKnownIds)
{
    QStringList ran;
    add(QStringLiteral("test.a"), QStringLiteral("Test: First"), QStringLiteral("Test"), [&] { ran << "first"; });
    add(QStringLiteral("test.a"), QStringLiteral("Test: Second"), QStringLiteral("Test"), [&] { ran << "second"; });
    add(QStringLiteral("test.empty"), QStringLiteral("Test: Empty"), QStringLiteral("Test"));
    QSignalSpy executed(registry(), &CommandRegistry::commandExecuted);

    EXPECT_FALSE(registry()->execute(QStringLiteral("test.never")));
    EXPECT_TRUE(executed.isEmpty());
    EXPECT_TRUE(registry()->execute(QStringLiteral("test.a")));
    EXPECT_TRUE(registry()->execute(QStringLiteral("test.empty")));

    EXPECT_EQ(ran, QStringList{QStringLiteral("second")});
    ASSERT_EQ(executed.size(), 2);
    EXPECT_EQ(executed[0][0].toString(), QStringLiteral("test.a"));
    EXPECT_EQ(executed[1][0].toString(), QStringLiteral("test.empty"));
}

TEST_F(CommandRegistryTest, AnActionMayRunAnotherCommandOrRemoveItself)
{
    add(QStringLiteral("test.inner"), QStringLiteral("Test: Inner"), QStringLiteral("Test"));
    add(QStringLiteral("test.outer"), QStringLiteral("Test: Outer"), QStringLiteral("Test"),
        [] { registry()->execute(QStringLiteral("test.inner")); });
    QString captured = QStringLiteral("still here");
    add(QStringLiteral("test.self"), QStringLiteral("Test: Self"), QStringLiteral("Test"), [captured] {
        registry()->unregisterCommand(QStringLiteral("test.self"));
        // The running action must survive its own removal.
        EXPECT_EQ(captured, QStringLiteral("still here"));
    });
    QSignalSpy executed(registry(), &CommandRegistry::commandExecuted);

    EXPECT_TRUE(registry()->execute(QStringLiteral("test.outer")));
    EXPECT_TRUE(registry()->execute(QStringLiteral("test.self")));

    ASSERT_EQ(executed.size(), 3);
    EXPECT_EQ(executed[0][0].toString(), QStringLiteral("test.inner"));
    EXPECT_EQ(executed[1][0].toString(), QStringLiteral("test.outer"));
    EXPECT_EQ(executed[2][0].toString(), QStringLiteral("test.self"));
    EXPECT_FALSE(registry()->contains(QStringLiteral("test.self")));
}

TEST_F(CommandRegistryTest, CommandsAreListedByCategoryThenTitleInCodeUnitOrder)
{
    add(QStringLiteral("t.v"), QStringLiteral("View: Z"), QStringLiteral("View"));
    add(QStringLiteral("t.a"), QStringLiteral("App: Z"), QStringLiteral("App"));
    add(QStringLiteral("t.c"), QStringLiteral("Chart: Z"), QStringLiteral("Chart"));
    add(QStringLiteral("t.ts"), QStringLiteral("Time & Sales: Clear tape"), QStringLiteral("Panel"));
    add(QStringLiteral("t.tpo"), QStringLiteral("TPO: More composite sessions"), QStringLiteral("Panel"));

    QStringList order;
    for (const Command& command : registry()->commands()) {
        if (ids.contains(command.id))
            order << command.id;
    }
    EXPECT_EQ(order, (QStringList{QStringLiteral("t.a"), QStringLiteral("t.c"), QStringLiteral("t.tpo"),
                                  QStringLiteral("t.ts"), QStringLiteral("t.v")}));

    const qsizetype before = registry()->commands().size();
    registry()->unregisterCommand(QStringLiteral("t.never"));
    EXPECT_EQ(registry()->commands().size(), before);
}

TEST_F(CommandRegistryTest, EqualTitlesInOneCategoryAreOrderedById)
{
    // Registered in an order that differs from the id order, so hash order cannot pass it.
    add(QStringLiteral("t.dup.c"), QStringLiteral("Dup: Same"), QStringLiteral("Dup"));
    add(QStringLiteral("t.dup.a"), QStringLiteral("Dup: Same"), QStringLiteral("Dup"));
    add(QStringLiteral("t.dup.b"), QStringLiteral("Dup: Same"), QStringLiteral("Dup"));

    QStringList order;
    for (const Command& command : registry()->commands()) {
        if (command.category == QLatin1String("Dup"))
            order << command.id;
    }
    EXPECT_EQ(order, (QStringList{QStringLiteral("t.dup.a"), QStringLiteral("t.dup.b"), QStringLiteral("t.dup.c")}));
}

TEST_F(CommandRegistryTest, EffectiveShortcutFollowsStoredOverrides)
{
    struct Case {
        const char* name;
        bool stored;
        const char* storedText;
        const char* registeredDefault;
        const char* expected;
    };
    const Case cases[] = {
        {"lower case with blanks is normalised", true, " ctrl+shift+x ", "Ctrl+Shift+W", "Ctrl+Shift+X"},
        {"empty override unbinds", true, "", "Ctrl+Shift+W", ""},
        {"native text with a single key", true, "f5", "Ctrl+Shift+W", "F5"},
        {"no override keeps the default untouched", false, "", " Ctrl+Shift+W ", " Ctrl+Shift+W "},
    };
    const Command watchlist{QStringLiteral("view.panel.watchlist"), QStringLiteral("View: Toggle Watchlist"),
                            QStringLiteral("View"), {}, {}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TestSettings().clear();
        if (c.stored)
            testing_support::TestSettings().setValue(QStringLiteral("hotkeys/view.panel.watchlist"), QString::fromUtf8(c.storedText));
        Command command = watchlist;
        command.shortcut = QString::fromUtf8(c.registeredDefault);
        EXPECT_EQ(CommandRegistry::effectiveShortcut(command), QString::fromUtf8(c.expected));
        const QHash<QString, QString> overrides = CommandRegistry::hotkeyOverrides();
        EXPECT_EQ(overrides.contains(command.id), c.stored);
        if (c.stored) {
            EXPECT_EQ(overrides.value(command.id), QString::fromUtf8(c.expected));
        }
    }
}

TEST_F(CommandRegistryTest, HotkeyOverridesListEveryStoredIdAndNothingElse)
{
    testing_support::TestSettings settings;
    settings.setValue(QStringLiteral("hotkeys/view.panel.watchlist"), QStringLiteral("ctrl+alt+w"));
    settings.setValue(QStringLiteral("hotkeys/trade.dom.buyBid"), QString());
    settings.setValue(QStringLiteral("ui/theme"), QStringLiteral("dark"));

    const QHash<QString, QString> overrides = CommandRegistry::hotkeyOverrides();

    EXPECT_EQ(overrides.size(), 2);
    EXPECT_EQ(overrides.value(QStringLiteral("view.panel.watchlist")), QStringLiteral("Ctrl+Alt+W"));
    EXPECT_TRUE(overrides.contains(QStringLiteral("trade.dom.buyBid")));
    EXPECT_TRUE(overrides.value(QStringLiteral("trade.dom.buyBid")).isEmpty());
}

} // namespace
} // namespace veltrane
