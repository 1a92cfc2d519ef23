#include "marketdata/TradeBatchSymbols.h"

namespace veltrane {

TradeBatchSymbols::TradeBatchSymbols(const QList<TradeTick>& batch) : batch_(batch)
{
    std::size_t last = 0;
    for (qsizetype i = 0; i < batch.size(); ++i) {
        const QString& symbol = batch.at(i).symbol;
        // The bus hands out one shared string per instrument, and prints of one instrument
        // come in runs: the same memory is found without comparing a character.
        const auto same = [&symbol](const Group& group) {
            return group.symbol.constData() == symbol.constData() && group.symbol.size() == symbol.size();
        };
        std::size_t found = groups_.size();
        if (last < groups_.size() && same(groups_[last])) {
            found = last;
        } else {
            for (std::size_t g = 0; g < groups_.size() && found == groups_.size(); ++g) {
                if (same(groups_[g]))
                    found = g;
            }
            for (std::size_t g = 0; g < groups_.size() && found == groups_.size(); ++g) {
                if (groups_[g].symbol == symbol)
                    found = g;
            }
        }
        if (found == groups_.size())
            groups_.push_back(Group{symbol, {}});
        groups_[found].prints.push_back(i);
        last = found;
    }
}

}  // namespace veltrane
