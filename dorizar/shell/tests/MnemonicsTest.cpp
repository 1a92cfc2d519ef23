/*
 * Checks the table of codes and the lookups between codes and commands against a registry cut down
 * to the table's own ids. The registry is a single shared instance, so the fixture empties it,
 * registers the ids and takes them out again afterwards. A test that removes an id has to put it
 * back before the next case, which reads the same registry.
 */
#include "shell/CommandRegistry.h"
#include "shell/MnemonicTable.h"
#include "ui/dense/DenseKit.h"

#include "ShellTestApp.h"

#include <QSet>

namespace veltrane {
namespace {

// Every distinct command of the table, registered with no action.
class MnemonicsTest : public testing_support::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        for (const Command& command : registry()->commands())
            registry()->unregisterCommand(command.id);
        // Two rows share one id, so that id is registered twice here and the registry must accept
        // the repeat.
        for (const MnemonicEntry& row : mnemonicTable())
            registerPlain(QLatin1String(row.commandId));
    }

    void TearDown() override
    {
        for (const MnemonicEntry& row : mnemonicTable())
            registry()->unregisterCommand(QLatin1String(row.commandId));
        ShellFixture::TearDown();
    }

    static CommandRegistry* registry() { return CommandRegistry::instance(); }
    static void registerPlain(const QString& id) { registry()->registerCommand({id, id, QStringLiteral("View"), {}, {}}); }
};

TEST_F(MnemonicsTest, TableHoldsFortyThreeCodesInOrderWithOneNonPanelCommand)
{
    const auto table = mnemonicTable();
    ASSERT_EQ(table.size(), 43u);
    EXPECT_STREQ(table.front().mnemonic, "ACCT");
    EXPECT_STREQ(table[11].mnemonic, "BT");
    EXPECT_STREQ(table.back().mnemonic, "LITE");
    // Both calls must give the same storage, so the table is not rebuilt for each call.
    EXPECT_EQ(table.data(), mnemonicTable().data());

    QSet<QString> codes;
    QSet<QString> ids;
    QStringList notPanels;
    for (const MnemonicEntry& row : table) {
        codes.insert(QLatin1String(row.mnemonic));
        ids.insert(QLatin1String(row.commandId));
        if (!QLatin1String(row.commandId).startsWith(QLatin1String("view.panel.")))
            notPanels << QLatin1String(row.mnemonic);
    }
    EXPECT_EQ(codes.size(), 43);
    // One fewer than the codes, because BRD and EUB both stand for view.panel.marketBoard.
    EXPECT_EQ(ids.size(), 42);
    EXPECT_EQ(notPanels, QStringList{QStringLiteral("LITE")});
}

TEST_F(MnemonicsTest, CodesWithoutCommandAreListedInTableOrder)
{
    struct Case {
        const char* name;
        QStringList removed;
        QStringList expected;
    };
    const Case cases[] = {
        {"every command registered", {}, {}},
        {"one id in two rows gives both codes", {QStringLiteral("view.panel.marketBoard")},
         {QStringLiteral("BRD"), QStringLiteral("EUB")}},
        {"table order, not removal order", {QStringLiteral("view.theme.toggle"), QStringLiteral("view.panel.backtest")},
         {QStringLiteral("BT"), QStringLiteral("LITE")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& id : c.removed)
            registry()->unregisterCommand(id);
        EXPECT_EQ(mnemonicsWithoutCommand(*registry()), c.expected);
        // Puts the removed ids back, or the next case would list their codes too.
        for (const QString& id : c.removed)
            registerPlain(id);
    }
}

TEST_F(MnemonicsTest, ReverseLookupTakesTheFirstRowAndIsCaseSensitive)
{
    struct Case {
        const char* commandId;
        const char* expected;
    };
    // The shared id gives BRD, whose row comes before that of EUB. Outer spaces are trimmed before
    // the comparison, but letter case counts, and an id that is not in the table gives an empty
    // string.
    const Case cases[] = {
        {"view.panel.marketBoard", "BRD"},
        {" view.panel.cvd ", "CVD"},
        {"view.panel.CVD", ""},
        {"view.theme.toggle", "LITE"},
        {"view.panel.nothing", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandId);
        EXPECT_EQ(dense::mnemonicForCommand(QString::fromLatin1(c.commandId)), QString::fromLatin1(c.expected));
    }
}

} // namespace
} // namespace veltrane
