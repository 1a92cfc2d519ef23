#include "shell/CommandRegistry.h"

#include "ShellTestSupport.h"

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

} // namespace
} // namespace veltrane
