// Spoken names of the markets traders say aloud ("the nasdaq", "s and p", "crude oil"),
// each mapped to its ticker. Read by the phrase parser, the transcript router and the
// assistant. Any thread.
#pragma once

#include <QHash>
#include <QString>

namespace veltrane {

// Lower-case forms of one to three words joined by single blanks → ticker. An
// implicitly shared copy of one table built on first use.
QHash<QString, QString> spokenSymbolAliases();

}  // namespace veltrane
