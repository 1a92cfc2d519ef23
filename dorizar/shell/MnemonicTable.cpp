#include "shell/MnemonicTable.h"

#include "shell/CommandRegistry.h"

namespace veltrane {

QStringList mnemonicsWithoutCommand(const CommandRegistry& registry)
{
    QStringList missing;
    for (const MnemonicEntry& row : mnemonicTable()) {
        if (!registry.contains(QLatin1String(row.commandId)))
            missing << QLatin1String(row.mnemonic);
    }
    return missing;
}

} // namespace veltrane
