#pragma once

#include "studies/Study.h"

#include <functional>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

namespace veltrane::studies {

// The process-wide catalogue of study types: id to title, menu category and factory.
class StudyRegistry {
public:
    struct Entry {
        std::string id{};
        std::string title{};
        std::string category{};
        std::function<std::unique_ptr<Study>()> factory{};
        bool plugin = false;
    };

    static StudyRegistry& instance();

    // False for an empty id or factory, and for an id already taken; a plug-in entry may
    // take an earlier plug-in entry's place only with `replace`. Built-ins are never replaced.
    bool registerStudy(Entry entry, bool replace);
    // A copy of every entry in registration order.
    std::vector<Entry> entries() const;
    // A new study of the type with its defaults filled in; null for an unknown id.
    std::unique_ptr<Study> create(const std::string& typeId) const;

private:
    // The 36 built-in entries, in catalogue order.
    void registerBuiltins();

    mutable std::shared_mutex lock_;
    std::vector<Entry> entries_;
};

} // namespace veltrane::studies
