// The lists the stand-in draws every invented name from: companies and their subsidiaries,
// funds, research firms, banks, officials, people, venues, facilities and their operators.
// Whatever names it sends that no listed instrument bears is made of these words, so a
// check of an answer's names against them catches a name that came from anywhere else.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace veltrane::standin {

// The phrases each owner of a list draws names from, entry by entry.
QStringList issuerNameParts();
QStringList predictionVenueNames();
QStringList bankNameParts();
QStringList subsidiaryNameParts();
QStringList worldMapNameParts();
QStringList researchFirmNames();
QStringList holdingsManagerNames();
QStringList stablecoinNames();
// The manager every holdings roster lists as not yet filed.
QString lateFilerName();

// Every word of every list above.
const QSet<QString>& inventedNameWords();

// The entries of a table of names, or of one name field of a table of records.
template <typename Table>
QStringList namesOf(const Table& table)
{
    QStringList names;
    for (const char* name : table)
        names.append(QString::fromUtf8(name));
    return names;
}

template <typename Table, typename Row>
QStringList namesOf(const Table& table, const char* Row::*field)
{
    QStringList names;
    for (const Row& row : table)
        names.append(QString::fromUtf8(row.*field));
    return names;
}

}  // namespace veltrane::standin
