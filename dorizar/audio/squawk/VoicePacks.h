#pragma once

// Spoken-clip packs per language. English clips ship with the program; other languages
// have no packs yet, so asking for one starts nothing and downloads nothing.

#include <QString>

namespace veltrane::voicepacks {

class Manager {
public:
    static Manager& instance()
    {
        static Manager manager;
        return manager;
    }

    void ensurePack(const QString&) {}
};

} // namespace veltrane::voicepacks
