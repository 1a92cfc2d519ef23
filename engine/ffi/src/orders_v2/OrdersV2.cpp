/*
 * Turns an orders or a positions JSON document into an array of fixed-layout rows plus a summary.
 * Both paths run alike: check the argument, parse the document, convert each entry to a row while
 * adding to the summary, then hand both to newRowsResult. Words such as status, side or type
 * become numeric codes through the tables below, each lookup naming the code for words its table
 * lacks. Rows keep the order of the document.
 */
#include "veltrane/orders_v2.h"

#include "FixedText.h"
#include "Guard.h"
#include "alerts_v2/OwnedRows.h"
#include "alerts_v2/WordCodes.h"
#include "ComputeInput.h"
#include "records/OrdersPositionsAlertsJson.h"

#include <utility>


namespace veltrane::ffi {

namespace {

// Each prefix goes to the argument check, the parser and the guard alike, so failures from any of
// these stages can be traced to the same computation.
constexpr std::string_view kOrdersPrefix = "orders_v2: ";
constexpr std::string_view kPositionsPrefix = "positions_v2: ";

// Spellings are listed one by one, upper and lower case included. A status that is not here
// becomes ORDERS_V2_WORKING, so a new final status must be added or its orders count as working.
constexpr WordCode kStatusWords[] = {
    {"PARTIAL", ORDERS_V2_PARTIAL},
    {"Partial", ORDERS_V2_PARTIAL},
    {"partial", ORDERS_V2_PARTIAL},
    {"PartiallyFilled", ORDERS_V2_PARTIAL},
    {"PARTIALLY_FILLED", ORDERS_V2_PARTIAL},
    {"FILLED", ORDERS_V2_FILLED},
    {"Filled", ORDERS_V2_FILLED},
    {"filled", ORDERS_V2_FILLED},
    {"CANCELED", ORDERS_V2_CANCELLED},
    {"Canceled", ORDERS_V2_CANCELLED},
    {"canceled", ORDERS_V2_CANCELLED},
    {"CANCELLED", ORDERS_V2_CANCELLED},
    {"Cancelled", ORDERS_V2_CANCELLED},
    {"cancelled", ORDERS_V2_CANCELLED},
    {"REJECTED", ORDERS_V2_REJECTED},
    {"Rejected", ORDERS_V2_REJECTED},
    {"rejected", ORDERS_V2_REJECTED},
    {"PENDING", ORDERS_V2_PENDING_NEW},
    {"Pending", ORDERS_V2_PENDING_NEW},
    {"PendingNew", ORDERS_V2_PENDING_NEW},
    {"PENDING_NEW", ORDERS_V2_PENDING_NEW},
    {"pending_new", ORDERS_V2_PENDING_NEW},
    {"CXLREQ", ORDERS_V2_PENDING_CANCEL},
    {"CXL_REQ", ORDERS_V2_PENDING_CANCEL},
    {"PendingCancel", ORDERS_V2_PENDING_CANCEL},
    {"PENDING_CANCEL", ORDERS_V2_PENDING_CANCEL},
    {"pending_cancel", ORDERS_V2_PENDING_CANCEL},
    {"REPREQ", ORDERS_V2_PENDING_REPLACE},
    {"REP_REQ", ORDERS_V2_PENDING_REPLACE},
    {"PendingReplace", ORDERS_V2_PENDING_REPLACE},
    {"PENDING_REPLACE", ORDERS_V2_PENDING_REPLACE},
    {"pending_replace", ORDERS_V2_PENDING_REPLACE},
};

// Buy has no entries because toRow names it as the fallback. A new spelling of sell or short
// therefore has to be listed here, or it reads as buy.
constexpr WordCode kSideWords[] = {
    {"S", ORDERS_V2_SELL},
    {"s", ORDERS_V2_SELL},
    {"SELL", ORDERS_V2_SELL},
    {"Sell", ORDERS_V2_SELL},
    {"sell", ORDERS_V2_SELL},
    {"SS", ORDERS_V2_SELL_SHORT},
    {"SHORT", ORDERS_V2_SELL_SHORT},
    {"Short", ORDERS_V2_SELL_SHORT},
    {"short", ORDERS_V2_SELL_SHORT},
    {"SHORTSELL", ORDERS_V2_SELL_SHORT},
    {"ShortSell", ORDERS_V2_SELL_SHORT},
    {"SHORT_SELL", ORDERS_V2_SELL_SHORT},
};

// Limit is the fallback and so has no entries. Note that "SL" stands for stop-limit, not for a
// plain stop.
constexpr WordCode kTypeWords[] = {
    {"M", ORDERS_V2_MARKET},
    {"MKT", ORDERS_V2_MARKET},
    {"MARKET", ORDERS_V2_MARKET},
    {"Market", ORDERS_V2_MARKET},
    {"market", ORDERS_V2_MARKET},
    {"STP", ORDERS_V2_STOP},
    {"STOP", ORDERS_V2_STOP},
    {"Stop", ORDERS_V2_STOP},
    {"stop", ORDERS_V2_STOP},
    {"SL", ORDERS_V2_STOP_LIMIT},
    {"STP_LMT", ORDERS_V2_STOP_LIMIT},
    {"STP-LMT", ORDERS_V2_STOP_LIMIT},
    {"StopLimit", ORDERS_V2_STOP_LIMIT},
    {"stoplimit", ORDERS_V2_STOP_LIMIT},
    {"STOP_LIMIT", ORDERS_V2_STOP_LIMIT},
    {"stop_limit", ORDERS_V2_STOP_LIMIT},
};

// Every listed form is three bytes long, so longer words fall to day.
constexpr WordCode kTifWords[] = {
    {"GTC", ORDERS_V2_GTC},
    {"Gtc", ORDERS_V2_GTC},
    {"gtc", ORDERS_V2_GTC},
    {"IOC", ORDERS_V2_IOC},
    {"Ioc", ORDERS_V2_IOC},
    {"ioc", ORDERS_V2_IOC},
    {"FOK", ORDERS_V2_FOK},
    {"Fok", ORDERS_V2_FOK},
    {"fok", ORDERS_V2_FOK},
};

// Any other kind, such as a stock's, reads as POSITIONS_V2_NOT_OPTION.
constexpr WordCode kKindWords[] = {
    {"C", POSITIONS_V2_CALL},
    {"c", POSITIONS_V2_CALL},
    {"call", POSITIONS_V2_CALL},
    {"CALL", POSITIONS_V2_CALL},
    {"Call", POSITIONS_V2_CALL},
    {"P", POSITIONS_V2_PUT},
    {"p", POSITIONS_V2_PUT},
    {"put", POSITIONS_V2_PUT},
    {"PUT", POSITIONS_V2_PUT},
    {"Put", POSITIONS_V2_PUT},
};

// Sorts every order into exactly one of three counts, so together they equal the number of rows.
// Rejected orders share the cancelled count, while partial and pending ones fall to the default:
// FILLED, REJECTED, PARTIAL and PENDING give 1 filled, 1 cancelled and 2 working.
void count(OrdersV2Result& summary, uint8_t status) {
    switch (status) {
    case ORDERS_V2_FILLED: ++summary.filled_count; break;
    case ORDERS_V2_CANCELLED:
    case ORDERS_V2_REJECTED: ++summary.cancelled_count; break;
    default: ++summary.working_count; break;
    }
}

// Takes the status already decoded, so the code in the row is the same one the summary counted.
OrdersV2Row toRow(const v2::OrdersJsonRow& order, uint8_t status) {
    OrdersV2Row row{};
    copyFixedText(row.id, order.id);
    copyFixedText(row.symbol, order.symbol);
    row.side = codeOfWord(order.side, kSideWords, ORDERS_V2_BUY);
    row.status = status;
    row.order_type = codeOfWord(order.type, kTypeWords, ORDERS_V2_LIMIT);
    row.tif = codeOfWord(order.tif, kTifWords, ORDERS_V2_DAY);
    row.qty = order.qty;
    row.filled = order.filled;
    row.limit = order.limit;
    row.stop = order.stop;
    row.avg_fill = order.avg_fill;
    row.placed_ms = order.placed_ms;
    return row;
}

// Zero, negative and NaN multipliers all mean one contract unit.
double effectiveMultiplier(double mult) { return mult > 0.0 ? mult : 1.0; }

PositionsV2Row toRow(const v2::PositionsJsonRow& position) {
    PositionsV2Row row{};
    copyFixedText(row.symbol, position.symbol);
    row.qty = position.qty;
    row.avg = position.avg;
    row.mark = position.mark;
    row.pnl_u = position.pnl_u;
    row.pnl_r = position.pnl_r;
    // The row carries the multiplier actually applied, not the one in the document, so a reader
    // can recompute the net value from the rows.
    row.mult = effectiveMultiplier(position.mult);
    row.kind = codeOfWord(position.kind, kKindWords, POSITIONS_V2_NOT_OPTION);
    row.strike = position.strike;
    row.dte = position.dte;
    row.iv = position.iv;
    row.spot = position.spot;
    row.rate = position.rate;
    return row;
}

OrdersV2Result* computeOrders(const char* ordersJson) {
    const std::string_view json = requireText(kOrdersPrefix, ordersJson, "orders_json");
    const auto root = readDocument<v2::OrdersJsonRoot>(kOrdersPrefix, json);
    // Sized once from the parsed document and then filled by index. An empty list gives no rows
    // and a summary of zeros.
    EngineArray<OrdersV2Row> rows(root.orders.size());
    OrdersV2Result summary{};
    for (std::size_t i = 0; i < root.orders.size(); ++i) {
        const uint8_t status = codeOfWord(root.orders[i].status, kStatusWords, ORDERS_V2_WORKING);
        count(summary, status);
        rows[i] = toRow(root.orders[i], status);
    }
    // The move hands the row storage over, so rows must not be used after this call.
    return newRowsResult(summary, std::move(rows));
}

PositionsV2Result* computePositions(const char* positionsJson) {
    const std::string_view json =
        requireText(kPositionsPrefix, positionsJson, "positions_json");
    const auto root = readDocument<v2::PositionsJsonRoot>(kPositionsPrefix, json);
    EngineArray<PositionsV2Row> rows(root.positions.size());
    PositionsV2Result summary{};
    for (std::size_t i = 0; i < root.positions.size(); ++i) {
        const PositionsV2Row row = toRow(root.positions[i]);
        // Uses the row's corrected multiplier. A quantity of 2 at mark 3.5 adds 700 with
        // multiplier 100 and 7 with a missing or zero one; a negative quantity subtracts.
        summary.net_liq += row.qty * row.mark * row.mult;
        // Profit and loss are summed as the document gives them, without applying the multiplier
        // again.
        summary.total_pnl_u += row.pnl_u;
        summary.total_pnl_r += row.pnl_r;
        rows[i] = row;
    }
    return newRowsResult(summary, std::move(rows));
}

}  // namespace

}  // namespace veltrane::ffi

using namespace veltrane;

extern "C" {

// The computation can throw while reading its input, so it runs inside guarded and exceptions are
// dealt with there, not in the C caller.
OrdersV2Result* veltrane_orders_v2_compute(const char* orders_json) {
    return ffi::guarded(static_cast<OrdersV2Result*>(nullptr), [&] { return ffi::computeOrders(orders_json); },
                        ffi::kOrdersPrefix);
}

PositionsV2Result* veltrane_positions_v2_compute(const char* positions_json) {
    return ffi::guarded(static_cast<PositionsV2Result*>(nullptr),
                        [&] { return ffi::computePositions(positions_json); }, ffi::kPositionsPrefix);
}

}  // extern "C"
