// Small pieces of the main shell that other parts lean on: the build stamp, the
// developer-mode switch, the title of a symbol-bound dock and the move of the old
// Chart Classic dock slot to Chart V3 in saved dock states.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

class QMainWindow;
class QObject;
class QWidget;

namespace ads {
class CDockWidget;
}

namespace veltrane {

class MainShellWindow;

// The look chosen ("light" or "dark"), kept in a store of its own that start-up reads
// before the default store's identity is settled.
inline constexpr char kThemeStoreOrganisation[] = "Veltrane";
inline constexpr char kThemeStoreApplication[] = "Terminal";
inline constexpr char kThemeSettingKey[] = "ui/theme";

// Whether the status strip's alive layer shows (on unless switched off in the menu).
inline constexpr char kAliveLayerKey[] = "ui/alive_layer";
// Whether the terminal may raise desktop notifications of its own (on unless switched off).
inline constexpr char kOsNotificationsKey[] = "notifications/os_enabled";

inline constexpr char kChartClassicSlot[] = "chart-canvas-skia-spike";
inline constexpr char kChartV3Slot[] = "chartCanvasV3";
inline constexpr char kChartClassicMigratedLog[] = "layout: Chart Classic's slot restored as Chart V3";

// The source the journal records simulated fills under; the ladder stats leave them out.
inline constexpr char kTheoFillSource[] = "SIM_THEO";

// The date and time of the build, in the form of the compiler's date and time macros
// ("Dec  6 2026 22:58:01"): new with every build that changed a source or the commit.
// The macros are not named here: ccache would preprocess every file that includes this.
QString buildStamp();
// The commit the build was made from (12 hex digits), "unknown" outside a git clone.
QString buildCommit();

// Whether VELTRANE_DEV is set, to any value the empty one included; read once per
// process, so a later change of the variable has no effect.
bool devModeEnabled();

// The uncached reading behind `devModeEnabled`.
bool devModeFromEnvironment();

// "Chart · ES": the title, a middle dot and the trimmed symbol; the title alone for a
// blank symbol.
QString dockTitleWithSymbol(const QString& title, const QString& symbol);

// Re-applies the style sheet the widget was authored with (in the dark colours), adapted to
// the current theme; a widget without a sheet and null are left alone.
void retintAuthoredStyleSheet(QWidget* widget);
// The same for the widget and every descendant.
void retintWidgetTree(QWidget* root);

// Whether the paper book took an order: it rests under a non-zero id, or it filled at once
// (id 0), which always moves the symbol's position. A refused order does neither.
bool paperOrderTaken(uint64_t restingId, int positionBefore, int positionAfter);

// The orders panel's key of a paper order ("PAPER-17"), and back: 0 for a broker row's key.
QString paperOrderRowId(uint64_t paperId);
uint64_t paperIdOfOrderRow(const QString& rowId);

// Deletes the object on its own thread: at once when called there, else through its
// event loop.
void deleteOnOwnThread(QObject* object);

// A parentless object shared with another thread; the last owner to let go may be that
// thread, and the object is still deleted on its own.
template <typename T>
std::shared_ptr<T> shareAcrossThreads(T* object)
{
    return std::shared_ptr<T>(object, [](T* gone) { deleteOnOwnThread(gone); });
}

// Whether the widget sits inside the replay window: a ladder there shows the past, and
// arming it must never send a live order.
bool insideReplayWindow(const QWidget* widget);

// A text constant of the shell, written in UTF-8, as a QString.
QString utf8(const char* text);

// A price with two decimals, as toasts and status lines show it ("4512.25").
QString price2(double price);

// The shell's singleton dock kept under `dockKey`, or null.
ads::CDockWidget* dockOf(const MainShellWindow& shell, const char* dockKey);

// Opens the dock and brings it to the front of its tab area.
void showDock(ads::CDockWidget* dock);

// A transient message on the window's status line.
void showStatus(QMainWindow& window, const QString& text, int ms);

// A saved dock state with the old Chart Classic slot handed to Chart V3, so a layout
// saved with the old chart opens the new one in the same place.
QByteArray migrateChartClassicSlot(const QByteArray& dockState);

// "HH:mm:ss" of that moment in the display time zone.
QString clockTextInDisplayZone(int64_t epochMs);

} // namespace veltrane
