// Inflating compressed bytes from outside (venue frames, saved dock layouts) without
// trusting what they say about themselves: the output is counted as it is produced.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace veltrane {

// No payload from outside inflates past this.
inline constexpr qsizetype kMaxInflatedBytes = 16 * 1024 * 1024;

enum class InflateOutcome { Inflated, Damaged, OverLimit };

// A zlib or gzip stream (told apart by its header) inflated chunk by chunk; it stops as
// soon as the output passes `limit`. Empty, with the reason in `outcome`, for empty
// input, any inflate error (a stream cut short included) and output past the limit.
QByteArray inflateBounded(QByteArrayView compressed, qsizetype limit = kMaxInflatedBytes,
                          InflateOutcome* outcome = nullptr);
// The same for a raw deflate stream with no header (a zip entry's data).
QByteArray inflateRawBounded(QByteArrayView compressed, qsizetype limit, InflateOutcome* outcome = nullptr);

} // namespace veltrane
