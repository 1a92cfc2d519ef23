// The overlay (chrome) state map: element key to displacement and hidden flag.
// No part of the engine interprets it; the host reads and restores it whole.
#pragma once

#include <cstddef>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

namespace veltrane::overlay {

struct OverlayState {
    float dx = 0.0f;
    float dy = 0.0f;
    bool hidden = false;
    bool operator==(const OverlayState&) const = default;
};

using OverlayElements = std::unordered_map<std::string, OverlayState>;

// Larger restore documents are refused before they are read.
inline constexpr std::size_t kMaxDocumentBytes = std::size_t{16} << 20;

// A dx or dy that no 32-bit float holds: refused rather than kept as an
// infinity the writer could only give back as null.
class OutOfRange : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a whole overlay document; throws json::ReadError for a document that
// is not one, OutOfRange for a number no float holds. A key given twice keeps
// its later element whole.
OverlayElements parseOverlayDocument(std::string_view document);

// The compact JSON form, elements in the map's iteration order.
std::string writeOverlayDocument(const OverlayElements& elements);

// The JSON text of one float: shortest round-trip digits, plain notation
// (with a fractional digit) from 1e-6 up to 1e13, exponent notation outside;
// null for an infinity or NaN.
void appendOverlayFloat(std::string& out, float value);

class OverlayMap {
public:
    std::string json() const;
    // Swaps in the new elements; returns how many there are.
    std::size_t replace(OverlayElements elements);

private:
    mutable std::mutex mutex_;
    OverlayElements elements_;
};

// Created on first use; lives until the process ends.
OverlayMap& overlayMap();

}  // namespace veltrane::overlay
