#include "ui/FeedPieces.h"

#include "ui/Translate.h"

#include <QStringList>

namespace veltrane {

namespace {

constexpr QStringView kFeedPieceJoin = u" \u00b7 ";
// A piece the feed qualifies after a comma ("monthly, SAAR").
constexpr QStringView kFeedPartJoin = u", ";

} // namespace

QString translateFeedPieces(const QString& line)
{
    // The whole line first, so a language can order its pieces its own way.
    const QString whole = translateWithNumber(line);
    if (whole != line || line.isEmpty())
        return whole;
    QStringList pieces = line.split(kFeedPieceJoin.toString());
    for (QString& piece : pieces) {
        const QString translated = translateWithNumber(piece);
        if (translated != piece || !piece.contains(kFeedPartJoin)) {
            piece = translated;
            continue;
        }
        QStringList parts = piece.split(kFeedPartJoin.toString());
        for (QString& part : parts)
            part = translateWithNumber(part);
        piece = parts.join(kFeedPartJoin.toString());
    }
    return pieces.join(kFeedPieceJoin.toString());
}

} // namespace veltrane
