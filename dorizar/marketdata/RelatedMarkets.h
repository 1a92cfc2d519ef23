// The markets each root is read against: its complex (the index futures with their funds
// and leaders, the energies, metals, currencies, coins and European futures). The
// correlation board quotes a root's list; the cross-market vocabulary reduces symbols to
// the roots it names.
#pragma once

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <span>

namespace veltrane {

struct RelatedMarkets {
    const char* root;
    std::initializer_list<const char*> related;
};

// Every root with its related markets, in the order they are listed.
std::span<const RelatedMarkets> relatedMarketsTable();

// The related markets of `root`; empty for a root the table does not list.
QStringList relatedMarketsOf(const QString& root);

} // namespace veltrane
