// The filings tape layout shared by the activist stakes panel and the catalog's filings
// tapes: a big count of new filings, a sub line, and the rows under a section band.
#pragma once

#include "panels/ownership/FilingRow.h"

#include <QFont>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>

class QPainter;

namespace veltrane {

inline constexpr char kFilingsLoading[] = "Loading…";
inline constexpr char kFilingsNoData[] = "NO DATA";

// What a tape holds of its last good document and its feed state.
struct FilingsTapeState {
    QList<FilingRow> rows;
    int newCount = 0;
    int totalCount = 0;
    QString heroLabel;
    QString sub;
    QString footer;
    QString status = QString::fromUtf8(kFilingsLoading);  // shown while no rows are held
    std::int64_t lastOkMs = 0;
    QString lastError;
    bool hasData = false;

    // A good document replaces everything; a failure keeps the rows and only notes why.
    void take(FilingsDocument document, std::int64_t nowMs);
    void fail(const QString& reason);
    // Takes the body by `reader`, or fails with "bad json".
    void read(const QByteArray& body, FilingsReader reader, std::int64_t nowMs);
};

// The texts one panel hands to the layout.
struct FilingsTapeTexts {
    QString title;      // translated by the header
    QString heroLabel;  // already translated, or shown as received
    // The hero label's width from the content width and the big number's width.
    std::function<int(int contentWidth, int numberWidth)> heroWidth;
    QString sub;
    QString sectionTitle;   // translated by the section header
    QString legendCaption;  // already translated, or shown as received
    QString emptyText;      // translated by the empty-state painter
};

// The painter's font at `points`, bold or normal weight.
QFont filingsFont(const QPainter& painter, double points, bool bold);

void paintFilingsTape(QPainter& painter, const QRect& rect, const FilingsTapeState& state,
                      const FilingsTapeTexts& texts);

} // namespace veltrane
