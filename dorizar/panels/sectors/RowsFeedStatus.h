// The feed state of a table panel: "LIVE" or "NO DATA" after a good answer, "STALE — %1"
// while rows are held after a failure and "OFFLINE — %1" without rows, and what the header
// shows of it.
#pragma once

#include "ui/dense/DenseFormats.h"

#include <QString>

#include <cstdint>
#include <utility>

namespace veltrane {

struct RowsFeedStatus {
    // `waiting` is the word shown before the first answer.
    explicit RowsFeedStatus(QString waiting) : text(std::move(waiting)) {}

    QString text;
    std::int64_t lastGoodMs = 0;
    QString lastError;

    void answered(bool hasRows, std::int64_t nowMs);
    void failed(bool hasRows, const QString& reason);
    bool isLive() const { return text == QLatin1String("LIVE"); }
    // With rows: the age pill while live; after a failure the pill's "STALE" when
    // `pillAfterFailure`, else the status text. Without rows: the status text, muted.
    dense::ColoredText header(bool hasRows, bool pillAfterFailure, std::int64_t nowMs) const;
};

} // namespace veltrane
