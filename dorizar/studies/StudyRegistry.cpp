/*
 * Keeps the catalogue of study types under one shared mutex: registerStudy takes it exclusively,
 * while entries and create share it for reading. Both readers work on copies, so a later
 * replacement doesn't disturb a list already handed out or a factory already running.
 */
#include "studies/StudyRegistry.h"

#include <algorithm>
#include <mutex>

namespace veltrane::studies {

StudyRegistry& StudyRegistry::instance()
{
    // A function-local static: concurrent first callers wait for the one that builds it.
    static StudyRegistry& registry = []() -> StudyRegistry& {
        static StudyRegistry built;
        // Still inside the outer static's initialiser, so nothing reached from here may call
        // instance() again.
        built.registerBuiltins();
        return built;
    }();
    return registry;
}

bool StudyRegistry::registerStudy(Entry entry, bool replace)
{
    if (entry.id.empty() || !entry.factory)
        return false;
    const std::unique_lock guard(lock_);
    // Search and insertion happen under one exclusive lock, so two threads can't both add the same
    // id.
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const Entry& existing) { return existing.id == entry.id; });
    if (found == entries_.end()) {
        entries_.push_back(std::move(entry));
        return true;
    }
    if (!replace || !found->plugin || !entry.plugin)
        return false;
    // The id and the position stay, so a replaced plug-in keeps its place in registration order.
    found->title = std::move(entry.title);
    found->category = std::move(entry.category);
    found->factory = std::move(entry.factory);
    found->plugin = entry.plugin;
    return true;
}

std::vector<StudyRegistry::Entry> StudyRegistry::entries() const
{
    const std::shared_lock guard(lock_);
    return entries_;
}

std::unique_ptr<Study> StudyRegistry::create(const std::string& typeId) const
{
    std::function<std::unique_ptr<Study>()> factory;
    {
        const std::shared_lock guard(lock_);
        const auto found = std::find_if(entries_.begin(), entries_.end(),
                                        [&](const Entry& existing) { return existing.id == typeId; });
        if (found == entries_.end())
            return nullptr;
        // Copied, since the entry may be replaced or moved once the lock is released.
        factory = found->factory;
    }
    // Outside the lock, so a factory may use the registry itself.
    if (!factory)
        return nullptr;
    std::unique_ptr<Study> study = factory();
    if (study)
        study->fillDefaults();
    return study;
}

} // namespace veltrane::studies
