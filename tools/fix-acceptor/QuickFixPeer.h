#pragma once

// The QuickFIX acceptor program beside a test program, when the build has it: the
// target that runs it is given VELTRANE_QUICKFIX_PEER by tools/fix-acceptor/quickfix once
// libquickfix is found. A test that needs it skips without it, with kNoQuickFixPeer as its
// reason, so the skip check of a test run reports the missing peer.

namespace veltrane::testing {

inline constexpr char kNoQuickFixPeer[] =
    "the QuickFIX peer is not built: libquickfix-dev is missing (scripts/setup installs it)";

// The program's file name; nullptr when the build has no QuickFIX peer.
inline const char* quickFixPeerProgram()
{
#ifdef VELTRANE_QUICKFIX_PEER
    return VELTRANE_QUICKFIX_PEER;
#else
    return nullptr;
#endif
}

} // namespace veltrane::testing
