/*
 * Keeps shared state in one process-wide store: text documents, flags, render statistics, quotes
 * and demo sources. The parts are guarded separately, so there is no consistent snapshot across
 * them. A document write checks the size limit, replaces the slot and then tells the installed
 * event sink which key changed.
 */
#include "veltrane/core/state/StateStore.h"

#include "veltrane/core/state/EventSink.h"

namespace veltrane::core {

namespace {

// The size is 15: 14 characters and the terminator.
constexpr std::string_view kDataRefreshed{"data_refreshed", sizeof "data_refreshed"};  // NUL counted

void announceDataRefreshed(std::string_view key) {
    // Loaded once, so the null check and the call use the same pointer even if another thread
    // installs a new sink in between.
    const EventSink sink = installedEventSink();
    if (!sink) return;
    sink(kDataRefreshed.data(), kDataRefreshed.size(), reinterpret_cast<const uint8_t*>(key.data()), key.size());
}

// The enumerator's value is the position in documents_, so the enum and the array must change
// together.
std::size_t indexOf(StoredDocument which) noexcept { return static_cast<std::size_t>(which); }

}  // namespace

bool StateStore::LockedFlag::get() const {
    const std::lock_guard lock(mutex_);
    return value_;
}

void StateStore::LockedFlag::set(bool value) {
    const std::lock_guard lock(mutex_);
    value_ = value;
}

// Flips under a single lock; a get followed by a set could lose a concurrent toggle.
void StateStore::LockedFlag::toggle() {
    const std::lock_guard lock(mutex_);
    value_ = !value_;
}

StateStore::SetResult StateStore::setDocument(StoredDocument which, std::string_view text) {
    const DocumentRule rule = documentRule(which);
    // A limit of 0 means no limit, and a text of exactly the limit still fits. A refused text
    // leaves the old document in place and raises no event.
    if (rule.limit != 0 && text.size() > rule.limit) return SetResult::OverLimit;
    documents_[indexOf(which)].replace(text);
    // Sent after replace has released the slot's lock, so a sink may read the document back
    // without deadlock.
    if (!rule.eventKey.empty()) announceDataRefreshed(rule.eventKey);
    return SetResult::Stored;
}

std::optional<std::string> StateStore::document(StoredDocument which) const {
    return documents_[indexOf(which)].read();
}

std::string StateStore::drawingsJson() const { return drawings_.read().value_or(""); }

// Until a profile is stored, readers get an empty JSON object rather than an empty string.
std::string StateStore::frameProfile() const { return frameProfile_.read().value_or("{}"); }

std::string StateStore::replayStatus() const { return replayStatus_.read().value_or(""); }

std::string StateStore::renderBackend() const {
    const PoisonGuard guard(renderBackendMutex_);
    // The null check also keeps std::string from being built from a null pointer.
    if (guard.poisoned() || !renderBackend_) return "unknown";
    return renderBackend_;
}

bool StateStore::chartGpuCandles() const noexcept { return chartGpuCandles_.load(std::memory_order_relaxed); }

bool StateStore::heatmapOiMode() const noexcept { return heatmapOiMode_.load(std::memory_order_relaxed); }

void StateStore::toggleHeatmapOiMode() noexcept {
    heatmapOiMode_.store(!heatmapOiMode_.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

bool StateStore::liveZorevavArmed() const { return liveZorevavArmed_.get(); }

bool StateStore::helpPanelShown() const { return helpPanel_.get(); }

void StateStore::toggleHelpPanel() { helpPanel_.toggle(); }

bool StateStore::allChartsRefetchRequested() const { return refetchAllRequested_.get(); }

void StateStore::requestAllChartsRefetch() { refetchAllRequested_.set(true); }

bool StateStore::chartDataCleared() const { return chartDataCleared_.get(); }

void StateStore::clearChartData() {
    for (DocumentSlot& slot : chartData_) slot.clear();
    // Raised last, so whoever sees the flag knows that every slot has been through its clear.
    chartDataCleared_.set(true);
}

void StateStore::resetCandleRenderStats() {
    for (auto& samples : renderSamples_) {
        const std::lock_guard lock(samples.mutex);
        samples.value.clear();
    }
    const std::lock_guard lock(renderTotals_.mutex);
    renderTotals_.value = {};
}

double StateStore::liveTagPrice(std::string_view symbol, double price) const {
    return quotes_.midPrice(symbol).value_or(price);
}

std::optional<std::string> StateStore::demoSource(std::string_view name) const {
    const std::lock_guard lock(demoCatalog_.mutex);
    if (!demoCatalog_.value) return std::nullopt;
    for (const DemoSource& entry : *demoCatalog_.value) {
        // The first entry wins if two share a name.
        if (entry.name == name) return entry.source;
    }
    return std::nullopt;
}

StateStore& stateStore() {
    // Built on the first call; the language makes that initialisation happen once even with
    // several threads.
    static StateStore store;
    return store;
}

}  // namespace veltrane::core
