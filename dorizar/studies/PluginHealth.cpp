/*
 * Keeps a process-wide list of plug-in health records and turns off plug-ins whose compute runs
 * too long. Loads register a record, the watchdog takes a snapshot and passes it to
 * faultWedgedStudies, which works on the atomics without the list's lock.
 */
#include "studies/PluginHealth.h"

#include <mutex>

namespace veltrane::studies {

namespace {

struct HealthList {
    std::mutex lock;
    std::vector<std::weak_ptr<PluginHealth>> records;
};

HealthList& healthList()
{
    // Built on first call, so registration does not depend on the order in which static objects
    // are initialised.
    static HealthList list;
    return list;
}

} // namespace

void registerPluginHealth(const std::shared_ptr<PluginHealth>& health)
{
    if (!health)
        return;
    HealthList& list = healthList();
    const std::lock_guard guard(list.lock);
    list.records.push_back(health);
}

std::vector<std::shared_ptr<PluginHealth>> pluginHealthSnapshot()
{
    HealthList& list = healthList();
    const std::lock_guard guard(list.lock);
    std::vector<std::shared_ptr<PluginHealth>> live;
    live.reserve(list.records.size());
    std::vector<std::weak_ptr<PluginHealth>> kept;
    kept.reserve(list.records.size());
    for (const auto& record : list.records) {
        if (auto strong = record.lock()) {
            live.push_back(std::move(strong));
            kept.push_back(record);
        }
    }
    list.records.swap(kept);
    return live;
}

std::vector<std::string> faultWedgedStudies(const std::vector<std::shared_ptr<PluginHealth>>& snapshot,
                                            int64_t nowMs)
{
    std::vector<std::string> disabled;
    for (const auto& health : snapshot) {
        if (!health)
            continue;
        const int64_t since = health->busySince.load();
        // The limit itself still passes: a compute started at 1000 is left alone at 11000 and
        // turned off at 11001.
        if (since == 0 || nowMs - since <= kWedgedComputeMs)
            continue;
        if (health->faulted.exchange(1) == 0)
            disabled.push_back(health->typeId);
    }
    return disabled;
}

} // namespace veltrane::studies
