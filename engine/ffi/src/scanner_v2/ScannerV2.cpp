/*
 * Turns a scanner document into a C result: one row per entry, plus counts of rising, falling,
 * oversold and overbought entries. The compute export parses the JSON, fills a row array and hands
 * its ownership to the result record. A failed compute gives null; a result goes back through the
 * free export, which releases the rows before the record.
 */
#include "veltrane/scanner_v2.h"

#include "FixedText.h"
#include "Guard.h"
#include "Memory.h"
#include "EngineArray.h"
#include "ComputeInput.h"
#include "records/ScannerJson.h"

#include <utility>

namespace veltrane::ffi {

namespace {

constexpr std::string_view kScannerV2Prefix = "scanner_v2: ";

// A change that is not a number counts as down. An rsi of 0 or less means the feed had
// none: neither oversold nor overbought.
void countBreadth(ScannerV2Result& summary, const ScannerJsonRow& row) {
    if (row.change_pct >= 0.0) ++summary.up; else ++summary.down;
    // Negated so that a NaN rsi leaves here too.
    if (!(row.rsi > 0.0)) return;
    // Both limits are inclusive: exactly 30 is oversold, exactly 70 overbought.
    if (row.rsi <= 30.0) ++summary.oversold;
    else if (row.rsi >= 70.0) ++summary.overbought;
}

ScannerV2Row toRow(const ScannerJsonRow& in) {
    ScannerV2Row row{};
    copyFixedText(row.symbol, in.symbol);
    copyFixedText(row.sector, in.sector);
    row.last = in.last;
    row.change_abs = in.change_abs;
    row.change_pct = in.change_pct;
    row.volume = in.volume;
    row.atr_pct = in.atr_pct;
    row.rsi = in.rsi;
    row.gap_pct = in.gap_pct;
    row.updated_ms = in.updated_ms;
    return row;
}

ScannerV2Result* computeScanner(const char* scannerJson) {
    const std::string_view json = requireText(kScannerV2Prefix, scannerJson, "scanner_json");
    const auto root = readDocument<ScannerJsonRoot>(kScannerV2Prefix, json);
    EngineArray<ScannerV2Row> rows(root.scanner.size());
    ScannerV2Result summary{};
    for (std::size_t i = 0; i < root.scanner.size(); ++i) {
        countBreadth(summary, root.scanner[i]);
        rows[i] = toRow(root.scanner[i]);
    }
    auto* result = newRecord<ScannerV2Result>(summary);
    const uint64_t count = rows.size();
    result->rows = rows.data();
    result->row_count = count;
    // The rows change owner only after the record has been made, so a failure in newRecord comes
    // while the local array still owns them.
    result->engine_private = ScannerV2Owned{count, rows.release(), count};
    return result;
}

void releaseScanner(ScannerV2Result* result) noexcept {
    if (!result) return;
    // Uses the private pointer and capacity, so changes a caller makes to rows or row_count do not
    // affect the release.
    if (result->engine_private.rows_capacity != 0) engineFree(result->engine_private.rows_start);
    engineFree(result);
}

}  // namespace

}  // namespace veltrane::ffi

using namespace veltrane;

extern "C" {

ScannerV2Result* veltrane_scanner_v2_compute(const char* scanner_json) {
    return ffi::guarded(static_cast<ScannerV2Result*>(nullptr), [&] { return ffi::computeScanner(scanner_json); },
                        ffi::kScannerV2Prefix);
}

void veltrane_scanner_v2_free(ScannerV2Result* result) { ffi::releaseScanner(result); }

}  // extern "C"
