// Argument checks and the document read shared by the _v2 computations; every
// failure text starts with the function's prefix ("chart_v2: ").
#pragma once

#include "Guard.h"
#include "Text.h"
#include "veltrane/core/json/Reader.h"

#include <string>
#include <string_view>

namespace veltrane::ffi {

// A NUL-terminated UTF-8 argument; `name` is the parameter ("symbol", "chart_json").
inline std::string_view requireText(std::string_view prefix, const char* text, std::string_view name) {
    std::string_view out;
    const TextCheck check = checkCString(text, out);
    if (check == TextCheck::Ok) return out;
    fail(check == TextCheck::Null ? kNullPointer : kInvalidUtf8,
         std::string(prefix) + std::string(name) + " pointer is null or not UTF-8");
}

// `read`: the general reader, or a road of its own that reads every document as it does.
template <class Root>
Root readDocument(std::string_view prefix, std::string_view json, Root (*read)(std::string_view) = &json::read<Root>) {
    try {
        return read(json);
    } catch (const json::ReadError& e) {
        fail(kDeserializeError, std::string(prefix) + "JSON parse failed: " + e.what());
    }
}

// A label handed out as a C string must not end early at an escaped NUL.
inline void refuseInteriorNul(std::string_view label, std::string_view prefix) {
    if (label.find('\0') != std::string_view::npos)
        fail(kInvalidArgument, std::string(prefix) + "symbol contains an interior NUL byte");
}

}  // namespace veltrane::ffi
