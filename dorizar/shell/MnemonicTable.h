// The shell's check of the short-code table against the commands it registers.
#pragma once

#include "ui/MnemonicTable.h"

#include <QStringList>

namespace veltrane {

class CommandRegistry;

// The code of every row whose command the registry lacks, in table order.
QStringList mnemonicsWithoutCommand(const CommandRegistry& registry);

} // namespace veltrane
