/*
 * Converts the ladder's optional columns between stored text and an ordered list, and answers
 * questions about such a list. The functions keep no state: the list goes in and comes back by
 * value, so a caller has to keep what toggled or load returns. The default list doubles as the set
 * of known keys.
 */
#include "dom/DomColumns.h"

#include <QSet>
#include <QStringList>

namespace veltrane {

QList<DomColumn> DomColumns::defaults()
{
    return {
        {kDepthProfile, true}, {kGexLevels, true},  {kVolumeBuckets, false},
        {kTapeStrip, false},   {kReconTape, false}, {kCumDepth, false},
    };
}

QList<DomColumn> DomColumns::load(const QString& stored)
{
    const QList<DomColumn> known = defaults();
    QSet<QString> knownKeys;
    for (const DomColumn& column : known)
        knownKeys.insert(column.key);

    // Stored entries go first, then the known columns they left out. "cumDepth:1|foo:1|cumDepth:0"
    // gives cumDepth on, drops foo and the repeat, and appends the other five with their default
    // flags.
    QList<DomColumn> result;
    QSet<QString> taken;
    for (const QString& piece : stored.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const qsizetype colon = piece.indexOf(QLatin1Char(':'));
        // Drops a piece with no colon (-1) and one with an empty key (0).
        if (colon < 1)
            continue;
        const QString key = piece.left(colon);
        if (!knownKeys.contains(key) || taken.contains(key))
            continue;
        // Any value but exactly "1" reads as off.
        result.append({key, piece.mid(colon + 1) == QLatin1String("1")});
        taken.insert(key);
    }
    for (const DomColumn& column : known) {
        if (!taken.contains(column.key))
            result.append(column);
    }
    return result;
}

QString DomColumns::serialize(const QList<DomColumn>& columns)
{
    QStringList pieces;
    pieces.reserve(columns.size());
    for (const DomColumn& column : columns)
        pieces.append(column.key + (column.on ? QLatin1String(":1") : QLatin1String(":0")));
    return pieces.join(QLatin1Char('|'));
}

bool DomColumns::isOn(const QList<DomColumn>& columns, const QString& key)
{
    for (const DomColumn& column : columns) {
        if (column.key == key)
            return column.on;
    }
    return false;
}

int DomColumns::indexOf(const QList<DomColumn>& columns, const QString& key)
{
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].key == key)
            return i;
    }
    return kDomColumnPositionMissing;
}

QString DomColumns::forKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_D: return kDepthProfile;
    case Qt::Key_G: return kGexLevels;
    case Qt::Key_T: return kTapeStrip;
    case Qt::Key_V: return kVolumeBuckets;
    default: return {};
    }
}

// Works on its own copy; an unknown key returns the list unchanged.
QList<DomColumn> DomColumns::toggled(QList<DomColumn> columns, const QString& key)
{
    for (DomColumn& column : columns) {
        if (column.key == key)
            column.on = !column.on;
    }
    return columns;
}

} // namespace veltrane
