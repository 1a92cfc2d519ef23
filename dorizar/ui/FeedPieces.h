// Lines a feed builds from fixed pieces joined by " · " ("EIA · weekly",
// "SC 13G filings · last 14 days · 9 total"), read in the language shown.
#pragma once

#include <QString>

namespace veltrane {

// The whole line's translation when it has one; else each piece's, a piece without one read part
// by part on ", " ("monthly, SAAR"); a number inside the line
// or a piece is kept as sent ("last %1 days"); a piece without a row stays as it came, so an unknown line
// shows unchanged. Nothing is recorded as a miss: the pieces come with the data.
QString translateFeedPieces(const QString& line);

} // namespace veltrane
