// One batch of prints grouped by instrument, made once for all the panels the batch goes
// to: each then walks its own instruments' prints instead of the whole batch. Twenty charts
// that each scanned a caught-up batch of some ten thousand prints held the GUI thread for
// milliseconds after a sign-in.
#pragma once

#include "marketdata/TradeTick.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <vector>

namespace veltrane {

class TradeBatchSymbols {
public:
    struct Group {
        QString symbol;
        std::vector<qsizetype> prints;  // indices into the batch, in batch order
    };

    explicit TradeBatchSymbols(const QList<TradeTick>& batch);

    const QList<TradeTick>& batch() const { return batch_; }
    // In the order each instrument first appears; one group for each distinct text.
    const std::vector<Group>& groups() const { return groups_; }

    // The batch indices of the prints whose symbol `matches` accepts, in batch order.
    template <typename Matches>
    std::vector<qsizetype> printsWhere(Matches&& matches) const
    {
        std::vector<qsizetype> out;
        int taken = 0;
        for (const Group& group : groups_) {
            if (!matches(group.symbol))
                continue;
            out.insert(out.end(), group.prints.begin(), group.prints.end());
            ++taken;
        }
        if (taken > 1)
            std::sort(out.begin(), out.end());
        return out;
    }

private:
    QList<TradeTick> batch_;
    std::vector<Group> groups_;
};

}  // namespace veltrane
