// Compact JSON objects written member by member, in the order the payload
// declares them: the form of every event payload the engine emits.
#pragma once

#include "veltrane/core/json/Reader.h"
#include "veltrane/core/json/Writer.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <initializer_list>
#include <utility>
#include <vector>

namespace veltrane::json {

// Doubles in the shortest form that reads back the same, null when not finite.
class PayloadWriter {
public:
    explicit PayloadWriter(std::string& out) : out_(out) {}

    void key(std::string_view name) {
        if (needComma_) out_ += ',';
        appendString(out_, name);
        out_ += ':';
        needComma_ = true;
    }
    void number(std::string_view name, double value) {
        key(name);
        appendNumber(out_, value);
    }
    // A bare number value, for arrays written by hand.
    static void appendNumber(std::string& out, double value) {
        if (std::isfinite(value))
            appendPlainDouble(out, value);
        else
            out += "null";
    }
    void integer(std::string_view name, uint64_t value) {
        key(name);
        out_ += std::to_string(value);
    }
    void integer(std::string_view name, int64_t value) {
        key(name);
        out_ += std::to_string(value);
    }
    void text(std::string_view name, std::string_view value) {
        key(name);
        appendString(out_, value);
    }
    void texts(std::string_view name, const std::vector<std::string>& values) {
        key(name);
        out_ += '[';
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i > 0) out_ += ',';
            appendString(out_, values[i]);
        }
        out_ += ']';
    }
    // A whole object of text members, in the order given: {"kind":..,"error":..}.
    static std::string textObject(std::initializer_list<std::pair<std::string_view, std::string_view>> members) {
        std::string out;
        PayloadWriter w(out);
        w.open('{');
        for (const auto& [name, value] : members) w.text(name, value);
        w.close('}');
        return out;
    }
    void open(char bracket) {
        out_ += bracket;
        needComma_ = false;
    }
    void close(char bracket) {
        out_ += bracket;
        needComma_ = true;
    }
    void element() {
        if (needComma_) out_ += ',';
        needComma_ = false;
    }

private:
    std::string& out_;
    bool needComma_ = false;
};

}  // namespace veltrane::json
