#pragma once

// VELTRANE_GEXLIVE: a real shell signed in with VELTRANE_GEXLIVE_TOKEN (its length printed,
// never the token) refreshes its symbol context and waits about ten seconds for the
// dealer-gamma levels of the backend. Exit code: 0 when the ES cache holds a level, else 1.

class QApplication;

namespace veltrane {

inline constexpr char kGexLiveSelector[] = "VELTRANE_GEXLIVE";

int runGexLiveMode(QApplication* app);

} // namespace veltrane
