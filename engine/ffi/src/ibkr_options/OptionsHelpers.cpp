/*
 * Stateless helpers for the chain: they choose a month code and the strikes near a price, format
 * an expiry and read snapshot answers. Snapshot JSON passes through readRecord into a
 * SnapshotRecord, a list of named fields, and the snapshot_ functions turn a field number into its
 * key and the field found into a double. JSON that cannot be read gives empty records, and a field
 * that cannot be read gives nothing or 0, so callers of these readers test values and need not
 * catch a ReadError.
 */
#include "ibkr_options/OptionsHelpers.h"

#include "veltrane/core/json/Reader.h"

#include <date/tz.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace veltrane::ffi {

namespace {

constexpr std::array<const char*, 12> kMonthNames{"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                  "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// Values that are not finite must go before the sort, since NaN breaks the ordering std::sort
// relies on. Duplicates stay.
std::vector<double> positiveAscending(const std::vector<double>& values) {
    std::vector<double> kept;
    kept.reserve(values.size());
    for (const double v : values) {
        if (std::isfinite(v) && v > 0.0) kept.push_back(v);
    }
    std::sort(kept.begin(), kept.end());
    return kept;
}

double numberValue(const json::Number& n) {
    switch (n.kind) {
    case json::Number::Kind::Unsigned: return static_cast<double>(n.u);
    case json::Number::Kind::Signed: return static_cast<double>(n.i);
    case json::Number::Kind::Float: return n.f;
    }
    return 0.0;
}

// A Float gives nothing even when it is whole, and so does an unsigned value above
// 9223372036854775807, so an id is never rounded or wrapped.
std::optional<int64_t> integerValue(const json::Number& n) {
    if (n.kind == json::Number::Kind::Signed) return n.i;
    if (n.kind == json::Number::Kind::Unsigned && n.u <= uint64_t(std::numeric_limits<int64_t>::max()))
        return static_cast<int64_t>(n.u);
    return std::nullopt;
}

// Digits, "-" and "." only, read whole; nothing when the rest is unreadable.
std::optional<double> readFilteredText(std::string_view text) {
    // Dropping the other characters lets "1,234.50" read as 1234.5 and "25.3%" as 25.3. A minus
    // sign is kept wherever it stands, so "12-15" stops after 12 and fails the test for a whole
    // read below.
    std::string kept;
    kept.reserve(text.size());
    for (const char c : text) {
        if ((c >= '0' && c <= '9') || c == '-' || c == '.') kept.push_back(c);
    }
    double value = 0.0;
    const char* end = kept.data() + kept.size();
    const auto [ptr, ec] = std::from_chars(kept.data(), end, value);
    // Text with no usable character ends here too, as from_chars reports an error for an empty
    // range.
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

double parseFilteredText(std::string_view text) { return readFilteredText(text).value_or(0.0); }

// Keeps "no value" apart from 0: a missing field, a number that is not finite, unreadable text and
// other kinds of value all give nothing. fieldNumber flattens these to 0.
std::optional<double> fieldValue(const SnapshotField* f) {
    if (!f) return std::nullopt;
    if (f->kind == SnapshotField::Kind::Number) {
        if (!std::isfinite(f->number)) return std::nullopt;
        return f->number;
    }
    if (f->kind == SnapshotField::Kind::Text) return readFilteredText(f->text);
    return std::nullopt;
}

double fieldNumber(const SnapshotField* f) { return fieldValue(f).value_or(0.0); }

// The longest int32_t, -2147483648, takes 11 characters, so to_chars cannot run out of room. view
// points into the key itself, which must stay alive while the view is used.
struct FieldKey {
    char text[12];
    std::size_t size;
    std::string_view view() const { return {text, size}; }
};

FieldKey fieldKey(int32_t field) {
    FieldKey key{};
    key.size = static_cast<std::size_t>(std::to_chars(key.text, key.text + sizeof key.text, field).ptr - key.text);
    return key;
}

// At '{': reads every member; `conid` is set when the last `conid` member is
// a JSON integer that fits 64 signed bits.
void readRecord(json::Reader& r, SnapshotRecord& record, std::optional<int64_t>& conid) {
    r.enterNested();
    r.eat();
    record.members.reserve(16);  // a chain snapshot record holds about 14 members
    bool first = true;
    std::string scratch;
    while (r.hasNextKey(first)) {
        // Copied because the record keeps the key while scratch serves the next one.
        std::string key(r.parseKey(scratch));
        r.parseColon();
        SnapshotField field;
        const int c = r.peek();
        // Stays empty for text and skipped values, so a quoted conid counts as none.
        std::optional<int64_t> integer;
        if (c == '"') {
            field.kind = SnapshotField::Kind::Text;
            r.parseString(field.text);
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            const json::Number n = r.parseNumber();
            field.kind = SnapshotField::Kind::Number;
            field.number = numberValue(n);
            integer = integerValue(n);
        } else {
            // The value is stepped over but its member is still stored, without text or number.
            r.skipValue();
        }
        if (key == "conid") conid = integer;
        // A repeated key overwrites the earlier field, so the last value wins and names stay
        // unique; SnapshotRecord::find can therefore return its first match.
        auto same = std::find_if(record.members.begin(), record.members.end(),
                                 [&](const auto& m) { return m.first == key; });
        if (same != record.members.end()) {
            same->second = std::move(field);
        } else {
            record.members.emplace_back(std::move(key), std::move(field));
        }
    }
    r.endMap();
    r.leaveNested();
}

}  // namespace

// Through the 14th the code names the current month, from the 15th the next one: 14 March 2025
// gives MAR25, 15 March gives APR25, and 20 December 2025 rolls over to JAN26. The date is New
// York's, so late in the evening there it can still be the day before the UTC date.
std::string options_month_code(std::chrono::system_clock::time_point now) {
    const date::zoned_time<std::chrono::system_clock::duration> zoned("America/New_York", now);
    const date::year_month_day ymd{date::floor<date::days>(zoned.get_local_time())};
    unsigned month = static_cast<unsigned>(ymd.month());
    int year = static_cast<int>(ymd.year());
    if (static_cast<unsigned>(ymd.day()) > 14) {
        if (++month > 12) {
            month = 1;
            ++year;
        }
    }
    // The second modulo keeps the result within 0 to 99 even for a negative year. Both digits are
    // written, so 2005 ends in "05".
    const int yy = ((year % 100) + 100) % 100;
    std::string code = kMonthNames[month - 1];
    code += static_cast<char>('0' + yy / 10);
    code += static_cast<char>('0' + yy % 10);
    return code;
}

std::string options_month_code() { return options_month_code(std::chrono::system_clock::now()); }

// Takes the strike nearest to the price and up to halfWidth neighbours on each side, cut off at
// the ends of the list. For strikes 90, 95, 100, 105, 110 and a halfWidth of 1, price 101 gives
// 95, 100, 105 and price 89 gives 90, 95.
std::vector<double> atm_strike_window(const std::vector<double>& strikes, double price, std::size_t halfWidth) {
    const std::vector<double> sorted = positiveAscending(strikes);
    if (sorted.empty()) return {};
    std::size_t centre = 0;
    double best = std::abs(sorted[0] - price);
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        const double distance = std::abs(sorted[i] - price);
        // Strictly less, so a tie keeps the lower strike: 97.5 between 95 and 100 stays with 95.
        if (distance < best) {
            best = distance;
            centre = i;
        }
    }
    // Compared before subtracting, because an unsigned difference below zero would wrap to a huge
    // index.
    const std::size_t from = centre > halfWidth ? centre - halfWidth : 0;
    const std::size_t to = std::min(centre + halfWidth + 1, sorted.size());
    return {sorted.begin() + static_cast<std::ptrdiff_t>(from), sorted.begin() + static_cast<std::ptrdiff_t>(to)};
}

// "20250321" becomes "2025-03-21". Text of another shape is returned unchanged, and eight digits
// are not checked for being a real date.
std::string format_expiry_date(std::string_view text) {
    const bool eightDigits =
        text.size() == 8 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!eightDigits) return std::string(text);
    std::string out;
    out.reserve(10);
    out.append(text.substr(0, 4)).append("-").append(text.substr(4, 2)).append("-").append(text.substr(6, 2));
    return out;
}

// The middle of both lists taken together, where a strike listed as call and put counts twice.
// With an even count the upper middle is used: 90, 95, 100, 105 gives index 2, so 100. A result of
// 0.0 means no usable strike.
double estimate_atm_price(const std::vector<double>& calls, const std::vector<double>& puts) {
    std::vector<double> all(calls);
    all.insert(all.end(), puts.begin(), puts.end());
    const std::vector<double> sorted = positiveAscending(all);
    return sorted.empty() ? 0.0 : sorted[sorted.size() / 2];
}

const SnapshotField* SnapshotRecord::find(std::string_view key) const {
    for (const auto& [name, field] : members) {
        if (name == key) return &field;
    }
    return nullptr;
}

// A record without an integer conid is left out, and a later record with the same conid replaces
// the earlier one. An answer that is not an array gives an empty index, and a read error late in
// the text also discards the records already read.
SnapshotIndex index_snapshot(std::string_view answer) {
    SnapshotIndex index;
    try {
        json::Reader r(answer);
        if (r.peek() != '[') return index;
        r.enterNested();
        r.eat();
        bool first = true;
        while (r.hasNextElement(first)) {
            if (r.peek() != '{') {
                r.skipValue();
                continue;
            }
            SnapshotRecord record;
            std::optional<int64_t> conid;
            readRecord(r, record, conid);
            if (conid) index[*conid] = std::move(record);
        }
        r.endSeq();
        r.leaveNested();
        r.finish();
    } catch (const json::ReadError&) {
        index.clear();  // the client hands over checked JSON; anything else reads as no records
    }
    return index;
}

SnapshotRecord parse_snapshot_record(std::string_view object) {
    SnapshotRecord record;
    try {
        json::Reader r(object);
        if (r.peek() != '{') return record;
        std::optional<int64_t> conid;
        readRecord(r, record, conid);
        r.finish();
    } catch (const json::ReadError&) {
        // A half-read record would look like one with absent fields, so nothing of it is returned.
        record.members.clear();
    }
    return record;
}

// Reads the first element and stops, so the text behind it is not checked. An empty array, or a
// first element that is not an object, gives an empty record.
SnapshotRecord first_snapshot_record(std::string_view answer) {
    SnapshotRecord record;
    try {
        json::Reader r(answer);
        if (r.peek() != '[') return record;
        r.enterNested();
        r.eat();
        bool first = true;
        if (r.hasNextElement(first) && r.peek() == '{') {
            std::optional<int64_t> conid;
            readRecord(r, record, conid);
        }
    } catch (const json::ReadError&) {
        record.members.clear();
    }
    return record;
}

// For callers that must tell an absent field from a real 0, which snapshot_number cannot show.
std::optional<double> snapshot_field(const SnapshotRecord& record, int32_t field) {
    return fieldValue(record.find(fieldKey(field).view()));
}

double snapshot_number(const SnapshotRecord& record, uint16_t field) {
    return fieldNumber(record.find(fieldKey(field).view()));
}

// A JSON number is taken as it is; only text can carry a scale. "3.4M" gives 3400000 and "850"
// gives 850, and trailing blanks are trimmed first so that the letter is the last character.
double snapshot_volume(const SnapshotRecord& record, uint16_t field) {
    const SnapshotField* f = record.find(fieldKey(field).view());
    if (!f || f->kind != SnapshotField::Kind::Text) return fieldNumber(f);
    std::string_view text = f->text;
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    double scale = 1.0;
    if (!text.empty() && (text.back() == 'K' || text.back() == 'k')) scale = 1e3;
    if (!text.empty() && (text.back() == 'M' || text.back() == 'm')) scale = 1e6;
    if (scale == 1.0) return parseFilteredText(text);
    // Rounded: "1.2K" is 1200 shares, not 1199.999...
    return std::round(parseFilteredText(text.substr(0, text.size() - 1)) * scale);
}

}  // namespace veltrane::ffi
