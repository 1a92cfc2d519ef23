// The engine's process-wide store of what the host pushes in and reads out:
// nine documents, status texts, flags, render statistics, quotes and the
// demo-source catalog. Every item has its own lock; no operation holds two.
#pragma once

#include "veltrane/core/PoisonMutex.h"
#include "veltrane/core/state/DocumentSlot.h"
#include "veltrane/core/state/QuoteTable.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrane::core {

enum class StoredDocument {
    Alerts,
    DepthSnapshot,
    Earnings,
    Fundamentals,
    GexLevels,
    MacroIndices,
    OptionsChain,
    VolSurface,
    Workspace,
};
inline constexpr std::size_t kStoredDocumentCount = 9;

struct DocumentRule {
    std::size_t limit = 0;        // inclusive byte limit; 0 = none
    std::string_view eventKey;    // "data_refreshed" payload; empty = no event
};

constexpr DocumentRule documentRule(StoredDocument which) noexcept {
    switch (which) {
    case StoredDocument::Alerts: return {32'000'000, "alerts"};
    case StoredDocument::DepthSnapshot: return {32'000'000, {}};
    case StoredDocument::Earnings: return {0, "earnings"};
    case StoredDocument::Fundamentals: return {0, "fundamentals"};
    case StoredDocument::GexLevels: return {32'000'000, {}};
    case StoredDocument::MacroIndices: return {0, "macro_indices"};
    case StoredDocument::OptionsChain: return {2'000'000, {}};
    case StoredDocument::VolSurface: return {0, "vol_surface"};
    case StoredDocument::Workspace: return {32'000'000, "workspace"};
    }
    return {};
}

class StateStore {
public:
    enum class SetResult { Stored, OverLimit };

    // Replaces the document, then announces it as "data_refreshed" with no
    // lock held. A document over its limit changes nothing.
    SetResult setDocument(StoredDocument which, std::string_view text);
    std::optional<std::string> document(StoredDocument which) const;

    std::string drawingsJson() const;
    std::string frameProfile() const;
    std::string replayStatus() const;
    std::string renderBackend() const;

    bool chartGpuCandles() const noexcept;
    bool heatmapOiMode() const noexcept;
    void toggleHeatmapOiMode() noexcept;
    bool liveZorevavArmed() const;
    bool helpPanelShown() const;
    void toggleHelpPanel();
    bool allChartsRefetchRequested() const;
    void requestAllChartsRefetch();
    bool chartDataCleared() const;
    void clearChartData();
    void resetCandleRenderStats();

    // The quote's mid price, or `price` when the table has no such symbol.
    double liveTagPrice(std::string_view symbol, double price) const;
    // The source text of the first catalog entry named `name` (case counts).
    std::optional<std::string> demoSource(std::string_view name) const;

    QuoteTable& quoteTable() noexcept { return quotes_; }

private:
    // A flag with its own lock; a fault under it leaves the value usable.
    class LockedFlag {
    public:
        explicit LockedFlag(bool initial) : value_(initial) {}
        bool get() const;
        void set(bool value);
        void toggle();

    private:
        mutable std::mutex mutex_;
        bool value_;
    };

    struct DemoSource {
        std::string name;
        std::string description;
        std::string source;
    };

    template <class T>
    struct Locked {
        mutable std::mutex mutex;
        T value{};
    };

    struct RenderTotals {
        uint64_t candlesDrawn = 0;
        uint64_t framesDrawn = 0;
    };

    std::array<DocumentSlot, kStoredDocumentCount> documents_;
    std::array<DocumentSlot, 3> chartData_;
    DocumentSlot drawings_;
    DocumentSlot frameProfile_;
    DocumentSlot replayStatus_;

    // The one slot that treats a lock left by a fault as empty.
    mutable PoisonMutex renderBackendMutex_;
    const char* renderBackend_ = nullptr;

    // Read and written without a lock; a toggle is a load then a store.
    std::atomic<bool> chartGpuCandles_{true};
    std::atomic<bool> heatmapOiMode_{false};

    LockedFlag liveZorevavArmed_{false};
    LockedFlag helpPanel_{false};
    LockedFlag refetchAllRequested_{false};
    LockedFlag chartDataCleared_{false};

    std::array<Locked<std::vector<double>>, 3> renderSamples_;
    Locked<RenderTotals> renderTotals_;

    QuoteTable quotes_;
    Locked<std::optional<std::vector<DemoSource>>> demoCatalog_;
};

StateStore& stateStore();

}  // namespace veltrane::core
