// What the painted feed tables share: the clickable rows of a paint, the failure words
// that keep held rows, and the header-band table layout.
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include <functional>
#include <vector>

class QPainter;
class QUrl;

namespace veltrane {

// One clickable row of the last paint.
struct RowHit {
    QRect rect;
    QString key;  // a symbol or a link
};

inline constexpr char kFeedConnecting[] = "Connecting…";
inline constexpr char kFeedLive[] = "LIVE";
inline constexpr char kFeedBadJson[] = "bad json";
inline constexpr int kFeedTransferTimeoutMs = 9000;

// The row fonts of the header-band tables: the painter's font at 9 pt, normal and bold.
struct FeedRowFonts {
    QFont regular;
    QFont bold;
};
FeedRowFonts feedRowFonts(const QPainter& painter);

// "OFFLINE — reason" while nothing is held, else "STALE — reason".
QString feedFailureStatus(bool holdsRows, const QString& reason);

struct FeedColumn {
    QString header;  // as drawn
    int x = 0;
    int width = 0;
    bool rightAligned = false;
};

inline constexpr int kFeedRowTop = 48;
inline constexpr int kFeedRowHeight = 19;

enum class FeedEmptyText {
    StatusWhenOffline,  // the OFFLINE status itself, else the empty text, on one centred line
    WrappedAsGiven,     // the empty text as given, word-wrapped 24 px in from each side
};

// Background, header band, title and status; with no rows the empty text, else the column
// headers and the separator. True when the rows are to follow.
bool drawFeedTableFrame(QPainter& painter, const QRect& rect, const QString& title, const QString& statusText,
                        bool holdsRows, const QString& emptyText, const std::vector<FeedColumn>& columns,
                        FeedEmptyText emptyMode = FeedEmptyText::StatusWhenOffline);

// How wide a column must be to hold `header` whole, and a word space before the next head,
// in the face the frame paints heads in.
int feedColumnHeadWidth(const QPainter& painter, const QString& header);

// Row i of the table; only rows that fit completely are drawn.
QRect feedTableRowRect(const QRect& rect, int row);
bool feedTableRowFits(const QRect& rect, int row);

// One row of the four-column tables of the day's actions and filings: a lead text (time or
// date), a symbol ("—" when empty, not clickable), a kind-coloured bold text and a company.
struct FeedKindRow {
    QString lead;
    QString symbol;
    QString kindText;
    QColor kindColor;
    QString company;
};

// x and width of the four cells; the company cell's width is the rest of the table.
struct FeedKindColumns {
    int leadX, leadWidth;
    int symbolX, symbolWidth;
    int kindX, kindWidth;
    int companyX, companyRightInset;
};

// Draws the rows that fit, zebra on even rows, and records a hit for each drawn symbol row.
void drawFeedKindRows(QPainter& painter, const QRect& rect, const FeedKindColumns& columns,
                      const std::vector<FeedKindRow>& rows, std::vector<RowHit>& hits);

// "—" for an empty cell text.
QString feedDashIfEmpty(const QString& text);

// The first hit containing the point (edges included); null for none.
const RowHit* rowHitAt(const std::vector<RowHit>& hits, const QPoint& point);

// The press rule of the link tables: the first row hit under the point opens its link.
void openRowHitLink(const std::vector<RowHit>& hits, const QPoint& point);

// Links from the backend open in the web browser only as absolute http or https URLs with
// a host: a file, another scheme or relative text is refused with a warning. True when
// the browser was asked.
bool isWebLink(const QUrl& url);
bool openWebLink(const QString& link);

// Replaces the browser call (tests); an empty function restores QDesktopServices.
using WebLinkOpener = std::function<bool(const QUrl&)>;
void setWebLinkOpener(WebLinkOpener opener);

} // namespace veltrane
