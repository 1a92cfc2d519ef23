// What the film window's files share: its colours and texts, and the bars its parse hands back.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

namespace veltrane {

inline constexpr char kFilmOrange[] = "#ff6b35";
// The log's text names a note; only a plain file name inside the folder counts.
inline bool filmPlainNoteName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QLatin1String(".."));
}
inline constexpr char kFilmGrey[] = "#8a8a92";
inline constexpr char kFilmRed[] = "#ef4444";
inline constexpr char kFilmMyTapeKey[] = "gamefilm/mytape";
inline constexpr char kFilmMyMovesKey[] = "gamefilm/mymoves";
inline constexpr char kFilmSimBanner[] =
           "●  VIR ADO — SIMULATED HISTORICAL SESSION  ·  recorded tape, not a live market  ·  fills journal to account SIM";
inline constexpr char kFilmPartialTape[] = "PARTIAL TAPE";
inline constexpr char kFilmPartialTip[] = "The server clamped the window (15-min cap) or cut the tape at the tick cap — this "
                                          "film covers part of the requested range.";
inline constexpr char kFilmNoTapeOverlay[] = "NO TAPE FOR THIS WINDOW\nnothing was recorded — nothing to replay";
inline constexpr char kFilmTapeOnlyBook[] = "TAPE REPLAY — no historical book · executed flow only";
inline constexpr char kFilmStateStyle[] = "color:%1; font-size:9px; font-weight:600;";
inline constexpr char kFilmScorecardLegend[] =
           "closed trades only · ΣR over bracketed trades · — = no data\nCOMPLY = rules passed / rules I could read · ? = "
           "not evaluable from what a drill records — never counted as a pass";
// What a reply parse hands back, with the request it answers.
struct FilmParsedBars {
    quint64 serial = 0;
    QList<QJsonObject> bars;
};

} // namespace veltrane
