// What the painted feed tables share: the clickable rows of a paint, the failure routine
// that keeps held rows, and the header-band table layout.
#pragma once

#include <QRect>
#include <QString>

#include <vector>

class QPainter;

namespace veltrane {

class PerfPanel;

// One clickable row of the last paint.
struct RowHit {
    QRect rect;
    QString key;  // a symbol or a link
};

inline constexpr char kFeedConnecting[] = "Connecting…";
inline constexpr char kFeedLive[] = "LIVE";
inline constexpr char kFeedBadJson[] = "bad json";
inline constexpr int kFeedTransferTimeoutMs = 9000;

// "OFFLINE — reason" while nothing is held, else "STALE — reason".
QString feedFailureStatus(bool holdsRows, const QString& reason);

// A failed fetch: the status says so, the held rows stay, the panel repaints.
void panelFetchFailed(PerfPanel& panel, QString& statusText, bool holdsRows, const QString& reason);

struct FeedColumn {
    QString header;  // as drawn
    int x = 0;
    int width = 0;
    bool rightAligned = false;
};

inline constexpr int kFeedRowTop = 48;
inline constexpr int kFeedRowHeight = 19;

// Background, header band, title and status; with no rows the centred empty or OFFLINE
// text, else the column headers and the separator. True when the rows are to follow.
bool drawFeedTableFrame(QPainter& painter, const QRect& rect, const QString& title, const QString& statusText,
                        bool holdsRows, const QString& emptyText, const std::vector<FeedColumn>& columns);

// Row i of the table; only rows that fit completely are drawn.
QRect feedTableRowRect(const QRect& rect, int row);
bool feedTableRowFits(const QRect& rect, int row);

// The first hit containing the point (edges included); null for none.
const RowHit* rowHitAt(const std::vector<RowHit>& hits, const QPoint& point);

} // namespace veltrane
