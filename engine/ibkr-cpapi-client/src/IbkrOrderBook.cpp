#include "veltrane/ibkr/IbkrOrderBook.h"

#include "GatewayNumbers.h"

#include "veltrane/core/json/PayloadWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace veltrane::ibkr {

namespace {

using Json = nlohmann::json;
using veltrane::json::PayloadWriter;

// Space, and tab to carriage return.
bool isBookBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Most texts have no blanks at either end: two looks and done.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBookBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBookBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Gateway numbers are short; a longer text is not one of them.
constexpr std::size_t kMaxNumberText = 64;

// Copies `text` without its ","s into `buffer`; nothing when it does not fit.
std::optional<std::string_view> withoutCommas(std::string_view text, char (&buffer)[kMaxNumberText]) {
    std::size_t length = 0;
    for (const char c : text) {
        if (c == ',') continue;
        if (length == kMaxNumberText) return std::nullopt;
        buffer[length++] = c;
    }
    return std::string_view(buffer, length);
}

// "123.45" and the like, up to 15 digits: the integer over a power of ten. Both
// are exact doubles, so the quotient is the correctly rounded value, the same
// double from_chars reads, at a fraction of its cost. False for other forms.
// With `skipCommas` the ","s are passed over as if removed first. (A bool and
// an out value: an optional<double> result costs a stall on this road.)
bool readShortDecimal(std::string_view text, bool skipCommas, double& out) {
    static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8,
                                         1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    uint64_t digits = 0;
    std::size_t count = 0;
    std::size_t fraction = 0;
    bool point = false;
    for (const char c : text) {
        if (c == ',' && skipCommas) continue;
        if (c == '.' && !point && count > 0) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9' || ++count > 15) return false;
        digits = digits * 10 + static_cast<uint64_t>(c - '0');
        if (point) ++fraction;
    }
    if (count == 0 || (point && fraction == 0)) return false;
    // Whole numbers skip the division; x / 1 is x.
    const double value = fraction == 0 ? static_cast<double>(digits) : static_cast<double>(digits) / kPowers[fraction];
    out = negative ? -value : value;
    return true;
}

// The text after the last `mark`, all of it without one.
std::string_view afterLastBookMark(std::string_view text, char mark) {
    const auto at = text.rfind(mark);
    return at == std::string_view::npos ? text : text.substr(at + 1);
}

// The gateway's usual forms ("12@101.25", "1,200", "1.5K") read in one look,
// giving what the careful reading below gives for them; false for any other
// form (blanks, "+", exponents, long texts), which goes the careful way.
bool readQuickBookPrice(std::string_view text, double& out) {
    const std::string_view number = afterLastBookMark(text, '@');
    return number.size() <= kMaxNumberText && readShortDecimal(number, true, out);
}

// 1 when `c` is no size suffix.
double bookSizeSuffixFactor(char c) {
    switch (c) {
    case 'K': case 'k': return 1e3;
    case 'M': case 'm': return 1e6;
    case 'B': case 'b': return 1e9;
    default: return 1.0;
    }
}

bool readQuickBookSize(std::string_view text, double& out) {
    std::string_view number = afterLastBookMark(text, ':');
    if (number.empty() || number.size() > kMaxNumberText) return false;
    const double factor = bookSizeSuffixFactor(number.back());
    if (factor != 1.0) number.remove_suffix(1);
    if (!readShortDecimal(number, true, out)) return false;
    // At most 15 digits times 1e9: always finite.
    out *= factor;
    return true;
}

// The whole text as a decimal number, "+" allowed in front; non-finite
// results are refused.
std::optional<double> readDecimal(std::string_view text) {
    const bool plus = !text.empty() && text.front() == '+';
    if (plus) text.remove_prefix(1);
    if (text.empty() || (plus && text.front() == '-')) return std::nullopt;
    if (double quick; readShortDecimal(text, false, quick)) return quick;
    double value = 0.0;
    const auto [stop, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (ec != std::errc() || stop != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<double> finiteNumber(const Json& value) {
    const double number = value.get<double>();
    if (!std::isfinite(number)) return std::nullopt;
    return number;
}

std::optional<int64_t> rowNumber(const Json& element) {
    const auto row = element.find("row");
    if (row == element.end()) return std::nullopt;
    if (row->is_string()) return detail::parseSignedDecimal(row->get_ref<const std::string&>());
    return detail::jsonInt64(*row);
}

struct BookLevelCandidate {
    double price;
    double size;
    std::size_t seq;  // row order, which decides between equal prices
};

// The best `kDepthLevelsPerSide` of `all` into `side`, best first; equal prices
// stay in row order. A selection, then a sort of what is kept only.
template <typename Better>
void keepBestLevels(std::vector<BookLevelCandidate>& all, std::vector<std::pair<double, double>>& side, Better better) {
    const auto order = [&](const BookLevelCandidate& a, const BookLevelCandidate& b) {
        if (a.price != b.price) return better(a.price, b.price);
        return a.seq < b.seq;
    };
    const std::size_t keep = std::min(all.size(), kDepthLevelsPerSide);
    const auto kept = all.begin() + static_cast<std::ptrdiff_t>(keep);
    if (all.size() > keep) std::nth_element(all.begin(), kept, all.end(), order);
    std::sort(all.begin(), kept, order);
    side.clear();
    for (auto it = all.begin(); it != kept; ++it) side.emplace_back(it->price, it->size);
}

bool usableSize(const std::optional<double>& size) { return size && *size > 0.0 && std::isfinite(*size); }

template <std::size_t N>
char* putPayloadText(char* out, const char (&text)[N]) {
    return std::copy_n(text, N - 1, out);
}

// Most levels have prices and sizes of a few decimals: such a level is laid
// out in one buffer and appended once. False, nothing appended, otherwise.
bool appendShortDepthLevel(std::string& out, const DepthLevel& level) {
    char buffer[64 + 2 * json::kShortDecimalChars];
    char* p = putPayloadText(buffer, "{\"price\":");
    p = json::writeShortDecimal(p, level.price);
    if (!p) return false;
    p = putPayloadText(p, ",\"size\":");
    p = json::writeShortDecimal(p, level.size);
    if (!p) return false;
    p = putPayloadText(p, ",\"orders\":");
    p = std::to_chars(p, p + 12, level.orders).ptr;
    *p++ = '}';
    out.append(buffer, static_cast<std::size_t>(p - buffer));
    return true;
}

void appendDepthLevel(std::string& out, const DepthLevel& level) {
    if (appendShortDepthLevel(out, level)) return;
    out += "{\"price\":";
    PayloadWriter::appendNumber(out, level.price);
    out += ",\"size\":";
    PayloadWriter::appendNumber(out, level.size);
    out += ",\"orders\":";
    char digits[16];
    const auto written = std::to_chars(digits, digits + sizeof digits, level.orders).ptr;
    out.append(digits, static_cast<std::size_t>(written - digits));
    out += '}';
}

void writeLevels(PayloadWriter& writer, std::string& out, std::string_view name, const std::vector<DepthLevel>& levels) {
    writer.key(name);
    out += '[';
    for (std::size_t i = 0; i < levels.size(); ++i) {
        if (i > 0) out += ',';
        appendDepthLevel(out, levels[i]);
    }
    out += ']';
}

}  // namespace

std::size_t apply_book_message(IbkrOrderBook& book, const Json& message) {
    if (!message.is_object()) return 0;
    const auto data = message.find("data");
    if (data == message.end() || !data->is_array()) return 0;
    return apply_book_rows(book, *data);
}

void book_updates_of(const Json& rows, std::vector<BookRowUpdate>& out) {
    if (!rows.is_array()) return;
    out.reserve(out.size() + rows.size());
    for (const Json& element : rows) {
        if (!element.is_object()) continue;
        const auto number = rowNumber(element);
        if (!number) continue;
        BookRowUpdate update;
        update.row = *number;
        if (const auto it = element.find("price"); it != element.end()) update.price = parse_book_price(*it);
        if (const auto it = element.find("bid"); it != element.end()) {
            update.hasBid = true;
            update.bid = parse_book_size(*it);
        }
        if (const auto it = element.find("ask"); it != element.end()) {
            update.hasAsk = true;
            update.ask = parse_book_size(*it);
        }
        out.push_back(update);
    }
}

std::size_t apply_book_updates(IbkrOrderBook& book, const std::vector<BookRowUpdate>& updates) {
    for (const BookRowUpdate& update : updates) {
        IbkrBookRow& row = book.rows[update.row];
        if (update.price) row.price = update.price;
        // A present but unreadable size clears that side.
        if (update.hasBid) row.bid = update.bid;
        if (update.hasAsk) row.ask = update.ask;
    }
    return updates.size();
}

std::size_t apply_book_rows(IbkrOrderBook& book, const Json& rows) {
    std::vector<BookRowUpdate> updates;
    book_updates_of(rows, updates);
    return apply_book_updates(book, updates);
}

std::optional<double> parse_book_price(const Json& value) {
    if (value.is_number()) return finiteNumber(value);
    if (!value.is_string()) return std::nullopt;
    return parse_book_price_text(value.get_ref<const std::string&>());
}

std::optional<double> parse_book_price_text(std::string_view text) {
    if (double quick; readQuickBookPrice(text, quick)) return quick;
    if (const auto at = text.rfind('@'); at != std::string_view::npos) text.remove_prefix(at + 1);
    char buffer[kMaxNumberText];
    const auto digits = withoutCommas(trimmed(text), buffer);
    if (!digits) return std::nullopt;
    return readDecimal(*digits);
}

std::optional<double> parse_book_size(const Json& value) {
    if (value.is_number()) return finiteNumber(value);
    if (!value.is_string()) return std::nullopt;
    return parse_book_size_text(value.get_ref<const std::string&>());
}

std::optional<double> parse_book_size_text(std::string_view text) {
    if (double quick; readQuickBookSize(text, quick)) return quick;
    text = trimmed(text);
    if (const auto colon = text.rfind(':'); colon != std::string_view::npos) text.remove_prefix(colon + 1);
    text = trimmed(text);
    // Commas go before the suffix is looked at, so "1,5,K" still ends in K.
    char buffer[kMaxNumberText];
    const auto stripped = withoutCommas(text, buffer);
    if (!stripped) return std::nullopt;
    std::string_view digits = *stripped;
    double factor = 1.0;
    if (!digits.empty()) {
        factor = bookSizeSuffixFactor(digits.back());
        if (factor != 1.0) digits.remove_suffix(1);
    }
    const auto number = readDecimal(trimmed(digits));
    if (!number) return std::nullopt;
    const double size = *number * factor;
    if (!std::isfinite(size)) return std::nullopt;
    return size;
}

void book_snapshot(const IbkrOrderBook& book, BookSnapshot& out) {
    out.symbol = book.symbol;
    out.bids.clear();
    out.asks.clear();
    out.bids.reserve(kDepthLevelsPerSide);
    out.asks.reserve(kDepthLevelsPerSide);
    // Reused from call to call: a snapshot allocates nothing in steady state.
    thread_local std::vector<BookLevelCandidate> bids;
    thread_local std::vector<BookLevelCandidate> asks;
    bids.clear();
    asks.clear();
    std::size_t seq = 0;
    for (const auto& [number, row] : book.rows) {
        // Rows are read with finite prices only; a non-finite one set by hand
        // would have no place in the order.
        if (!row.price || !std::isfinite(*row.price)) continue;
        const double price = *row.price;
        if (usableSize(row.bid)) bids.push_back({price, *row.bid, seq});
        if (usableSize(row.ask)) asks.push_back({price, *row.ask, seq});
        ++seq;
    }
    keepBestLevels(bids, out.bids, std::greater<double>());
    keepBestLevels(asks, out.asks, std::less<double>());
}

BookSnapshot book_snapshot(const IbkrOrderBook& book) {
    BookSnapshot snapshot;
    book_snapshot(book, snapshot);
    return snapshot;
}

MarketDepthEvent build_market_depth_event(const BookSnapshot& snapshot, std::optional<std::string_view> exchange) {
    MarketDepthEvent event;
    event.symbol = snapshot.symbol;
    event.exchange = exchange ? std::string(*exchange) : std::string();
    event.bids.reserve(snapshot.bids.size());
    for (const auto& [price, size] : snapshot.bids) event.bids.push_back({price, size, 0});
    event.asks.reserve(snapshot.asks.size());
    for (const auto& [price, size] : snapshot.asks) event.asks.push_back({price, size, 0});
    event.cleared = event.bids.empty() && event.asks.empty();
    return event;
}

void write_market_depth_event(const MarketDepthEvent& event, std::string& out) {
    PayloadWriter writer(out);
    writer.open('{');
    writer.text("symbol", event.symbol);
    writer.text("exchange", event.exchange);
    writeLevels(writer, out, "bids", event.bids);
    writeLevels(writer, out, "asks", event.asks);
    writer.key("cleared");
    out += event.cleared ? "true" : "false";
    if (event.client_id != 0) writer.integer("client_id", event.client_id);
    writer.close('}');
}

std::string format_sbd_subscribe(std::string_view account, int64_t conid, std::optional<std::string_view> exchange) {
    std::string text = "sbd+";
    text += account;
    text += '+';
    text += std::to_string(conid);
    if (exchange) {
        text += '+';
        text += *exchange;
    }
    return text;
}

std::string format_ubd_unsubscribe(std::string_view account) {
    std::string text = "ubd+";
    text += account;
    return text;
}

}  // namespace veltrane::ibkr
