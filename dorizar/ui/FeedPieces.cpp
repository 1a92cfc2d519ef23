#include "ui/FeedPieces.h"

#include "ui/Translate.h"

#include <QStringList>

namespace veltrane {

namespace {

constexpr QStringView kFeedPieceJoin = u" \u00b7 ";

} // namespace

QString translateFeedPieces(const QString& line)
{
    // The whole line first, so a language can order its pieces its own way.
    const QString whole = translateWithNumber(line);
    if (whole != line || line.isEmpty())
        return whole;
    QStringList pieces = line.split(kFeedPieceJoin.toString());
    for (QString& piece : pieces)
        piece = translateWithNumber(piece);
    return pieces.join(kFeedPieceJoin.toString());
}

} // namespace veltrane
