// Where the watchlist panel keeps its lists in the default settings store; other panels
// only read them.
#pragma once

namespace veltrane {

// The name of the active list (string).
inline constexpr char kWatchlistActiveListKey[] = "watchlist/active_list";
// The names of the saved lists in order (string list).
inline constexpr char kWatchlistListNamesKey[] = "watchlist/list_names";
// The symbols of the list named %1 (string list).
inline constexpr char kWatchlistListKey[] = "watchlist/list/%1";
// The single list of earlier versions; read once, when no list names are stored.
inline constexpr char kWatchlistLegacySymbolsKey[] = "watchlist/symbols";

} // namespace veltrane
