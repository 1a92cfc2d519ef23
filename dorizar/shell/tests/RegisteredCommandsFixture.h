#pragma once

// A shell whose built-in commands are the only ones in the registry: the registry is
// process-wide, so earlier tests' commands are removed first. Qt warnings raised while
// registering are kept for the test to read.

#include "shell/CommandRegistry.h"
#include "shell/ShellPanelState.h"

#include "ShellTestSupport.h"
#include "services/tests/LogTestSupport.h"

#include <QByteArray>
#include <QStringList>

#include <initializer_list>
#include <optional>

namespace veltrane::testing_support {

inline QStringList& capturedWarnings()
{
    static QStringList warnings;
    return warnings;
}

class RegisteredCommandsFixture : public SkippedStartupShellFixture {
protected:
    static constexpr char kDevPanelsVar[] = "VELTRANE_DEV_PANELS";

    void SetUp() override
    {
        devPanels.emplace(kDevPanelsVar, std::nullopt);
        SkippedStartupShellFixture::SetUp();
    }

    void TearDown() override
    {
        devPanels.reset();
        SkippedStartupShellFixture::TearDown();
    }

    static CommandRegistry* registry() { return CommandRegistry::instance(); }

    // One command's record as the registry holds it.
    struct CommandCase {
        const char* id;
        const char* title;
        const char* category;
        const char* shortcut;
    };
    void expectCommands(std::initializer_list<CommandCase> cases) const
    {
        for (const CommandCase& c : cases) {
            SCOPED_TRACE(c.id);
            const Command command = commandById(QLatin1String(c.id));
            EXPECT_EQ(command.title, QString::fromUtf8(c.title));
            EXPECT_EQ(command.category, QString::fromUtf8(c.category));
            EXPECT_EQ(command.shortcut, QString::fromUtf8(c.shortcut));
        }
    }

    static void clearRegistry()
    {
        for (const Command& command : registry()->commands())
            registry()->unregisterCommand(command.id);
    }

    // The registration of a fresh window, with the warnings it raised.
    void registerFresh(bool devPanels = false)
    {
        if (devPanels)
            qputenv(kDevPanelsVar, "1");
        // The catalog's own commands are counted apart from the built-in set.
        shell->panelState->panelCatalog.clear();
        clearRegistry();
        capturedWarnings().clear();
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&,
                                                                    const QString& message) {
            if (type == QtWarningMsg)
                capturedWarnings() << message;
        });
        shell->registerCommands();
        qInstallMessageHandler(previous);
    }

    static QStringList idsWithPrefix(const QString& prefix)
    {
        QStringList ids;
        for (const Command& command : registry()->commands()) {
            if (command.id.startsWith(prefix))
                ids << command.id;
        }
        return ids;
    }

    static Command commandById(const QString& id)
    {
        for (const Command& command : registry()->commands()) {
            if (command.id == id)
                return command;
        }
        return {};
    }

    std::optional<ScopedEnv> devPanels;
};

} // namespace veltrane::testing_support
