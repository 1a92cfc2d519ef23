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

constexpr std::string_view kBlanks = " \t\r\n\f\v";

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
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

// The whole text as a decimal number, "+" allowed in front; non-finite
// results are refused.
std::optional<double> readDecimal(std::string_view text) {
    const bool plus = !text.empty() && text.front() == '+';
    if (plus) text.remove_prefix(1);
    if (text.empty() || (plus && text.front() == '-')) return std::nullopt;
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

// Keeps `side` to the best `kDepthLevelsPerSide`; an entry goes after those of
// equal price, so equal prices stay in row order.
template <typename Better>
void offer(std::vector<std::pair<double, double>>& side, double price, double size, Better better) {
    const auto at = std::upper_bound(side.begin(), side.end(), price,
                                     [&](double p, const std::pair<double, double>& level) { return better(p, level.first); });
    if (at == side.end() && side.size() >= kDepthLevelsPerSide) return;
    side.insert(at, {price, size});
    if (side.size() > kDepthLevelsPerSide) side.pop_back();
}

bool usableSize(const std::optional<double>& size) { return size && *size > 0.0 && std::isfinite(*size); }

void writeLevels(PayloadWriter& writer, std::string& out, std::string_view name, const std::vector<DepthLevel>& levels) {
    writer.key(name);
    out += '[';
    for (std::size_t i = 0; i < levels.size(); ++i) {
        if (i > 0) out += ',';
        out += "{\"price\":";
        PayloadWriter::appendNumber(out, levels[i].price);
        out += ",\"size\":";
        PayloadWriter::appendNumber(out, levels[i].size);
        out += ",\"orders\":";
        out += std::to_string(levels[i].orders);
        out += '}';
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

std::size_t apply_book_rows(IbkrOrderBook& book, const Json& rows) {
    if (!rows.is_array()) return 0;
    std::size_t applied = 0;
    for (const Json& element : rows) {
        if (!element.is_object()) continue;
        const auto number = rowNumber(element);
        if (!number) continue;
        std::optional<double> price;
        if (const auto it = element.find("price"); it != element.end()) price = parse_book_price(*it);
        IbkrBookRow& row = book.rows[*number];
        if (price) row.price = price;
        // A present but unreadable size clears that side.
        if (const auto it = element.find("bid"); it != element.end()) row.bid = parse_book_size(*it);
        if (const auto it = element.find("ask"); it != element.end()) row.ask = parse_book_size(*it);
        ++applied;
    }
    return applied;
}

std::optional<double> parse_book_price(const Json& value) {
    if (value.is_number()) return finiteNumber(value);
    if (!value.is_string()) return std::nullopt;
    std::string_view text = value.get_ref<const std::string&>();
    if (const auto at = text.rfind('@'); at != std::string_view::npos) text.remove_prefix(at + 1);
    char buffer[kMaxNumberText];
    const auto digits = withoutCommas(trimmed(text), buffer);
    if (!digits) return std::nullopt;
    return readDecimal(*digits);
}

std::optional<double> parse_book_size(const Json& value) {
    if (value.is_number()) return finiteNumber(value);
    if (!value.is_string()) return std::nullopt;
    std::string_view text = trimmed(value.get_ref<const std::string&>());
    if (const auto colon = text.rfind(':'); colon != std::string_view::npos) text.remove_prefix(colon + 1);
    text = trimmed(text);
    // Commas go before the suffix is looked at, so "1,5,K" still ends in K.
    char buffer[kMaxNumberText];
    const auto stripped = withoutCommas(text, buffer);
    if (!stripped) return std::nullopt;
    std::string_view digits = *stripped;
    double factor = 1.0;
    if (!digits.empty()) {
        switch (digits.back()) {
        case 'K': case 'k': factor = 1e3; break;
        case 'M': case 'm': factor = 1e6; break;
        case 'B': case 'b': factor = 1e9; break;
        default: break;
        }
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
    out.bids.reserve(kDepthLevelsPerSide + 1);
    out.asks.reserve(kDepthLevelsPerSide + 1);
    for (const auto& [number, row] : book.rows) {
        // Rows are read with finite prices only; a non-finite one set by hand
        // would have no place in the order.
        if (!row.price || !std::isfinite(*row.price)) continue;
        const double price = *row.price;
        if (usableSize(row.bid)) offer(out.bids, price, *row.bid, std::greater<double>());
        if (usableSize(row.ask)) offer(out.asks, price, *row.ask, std::less<double>());
    }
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
