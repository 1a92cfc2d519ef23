// The overlay state's C functions.
#include "veltrane/overlay.h"

#include "Guard.h"
#include "Memory.h"
#include "Text.h"
#include "state/OverlayState.h"
#include "veltrane/core/json/Reader.h"

#include <string>
#include <string_view>

using namespace veltrane;

namespace {

constexpr std::string_view kRestorePrefix = "restore_chrome_state: ";

}  // namespace

extern "C" {

char* veltrane_get_chrome_state_json(void) {
    return ffi::guarded(static_cast<char*>(nullptr),
                        [] { return ffi::handOutString(overlay::overlayMap().json()); },
                        "get_chrome_state_json: ");
}

// A refused document keeps the map and says why: a bare Ok would look the same
// as restoring "{}".
int32_t veltrane_restore_chrome_state(const uint8_t* json, size_t len, uint64_t* count) {
    return ffi::guarded(ffi::kInternalError, [&] {
        const std::string_view text = ffi::requireBytes(json, len);
        // Cleared before the size and parse checks, so a caller that ignores their error code
        // still reads 0 restored elements.
        if (count) *count = 0;
        // Tested before parsing, so an oversized document costs no parse; one of exactly the limit
        // passes.
        if (len > overlay::kMaxDocumentBytes) {
            ffi::fail(ffi::kInvalidArgument, std::string(kRestorePrefix) + "document of " + std::to_string(len) +
                                                 " bytes exceeds " + std::to_string(overlay::kMaxDocumentBytes));
        }
        // Parsing fills this local set, and the shared map is untouched until the whole document
        // has been read.
        overlay::OverlayElements elements;
        try {
            elements = overlay::parseOverlayDocument(text);
        } catch (const json::ReadError& e) {
            ffi::fail(ffi::kDeserializeError, std::string(kRestorePrefix) + "JSON parse failed: " + e.what());
        } catch (const overlay::OutOfRange& e) {
            ffi::fail(ffi::kInvalidArgument, std::string(kRestorePrefix) + e.what());
        }
        // Replaces the map and does not merge: elements missing from the document are gone
        // afterwards. The count is of distinct keys, so a key given twice counts once.
        const std::size_t restored = overlay::overlayMap().replace(std::move(elements));
        if (count) *count = restored;
        return ffi::kOk;
    }, kRestorePrefix);
}

}  // extern "C"
