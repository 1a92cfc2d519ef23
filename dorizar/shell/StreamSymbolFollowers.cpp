#include "shell/StreamSymbolFollowers.h"

namespace veltrane {

void StreamSymbolFollowers::follow(const QString& follower, const QString& symbol)
{
    const QString old = held_.value(follower);
    if (old == symbol)
        return;
    if (symbol.isEmpty())
        held_.remove(follower);
    else
        held_.insert(follower, symbol);

    if (!symbol.isEmpty() && ++counts_[symbol] == 1)
        emit firstFollowerJoined(symbol);
    if (old.isEmpty())
        return;
    if (--counts_[old] > 0)
        return;
    counts_.remove(old);
    emit lastFollowerLeft(old);
}

} // namespace veltrane
