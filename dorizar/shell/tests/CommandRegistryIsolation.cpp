// The command registry is the process's: a window registers its commands there and they
// stay after it goes. Each test of this program takes out, as it ends, the commands its
// windows added, so the next test's phrases and palette hold only its own.

#include "shell/CommandRegistry.h"

#include <QSet>
#include <QString>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

class CommandRegistryIsolation : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override { before_ = ids(); }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        for (const QString& id : ids() - before_)
            CommandRegistry::instance()->unregisterCommand(id);
    }

private:
    static QSet<QString> ids()
    {
        QSet<QString> ids;
        for (const Command& command : CommandRegistry::instance()->commands())
            ids.insert(command.id);
        return ids;
    }

    QSet<QString> before_;
};

const bool kRegistered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new CommandRegistryIsolation);
    return true;
}();

} // namespace
} // namespace veltrane
