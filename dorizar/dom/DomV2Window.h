// The depth ladder as the shell's feeds reach it. Until the ladder itself is built
// it keeps what arrives for its own symbol (the newest book and the recent prints)
// and the armed flag that the trade gates read.
#pragma once

#include "marketdata/DepthBook.h"
#include "marketdata/Symbols.h"

#include <QString>
#include <QWidget>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace veltrane {

class EngineHandle;

class DomV2Window : public QWidget {
public:
    struct Print {
        QString symbol;
        double price = 0.0;
        double size = 0.0;
        bool isBuy = false;
        int64_t timeMs = -1;  // -1: no print time was given
        bool brokerDirect = false;
    };

    // Prints kept for inspection; the older half goes when the list is full.
    static constexpr std::size_t kKeptPrints = 4096;

    explicit DomV2Window(EngineHandle* engine = nullptr, QWidget* parent = nullptr)
        : QWidget(parent), engine_(engine)
    {
        prints_.reserve(kKeptPrints);
    }

    EngineHandle* engine() const { return engine_; }
    const QString& symbol() const { return symbol_; }
    void setSymbol(const QString& symbol) { symbol_ = symbol; }

    bool isArmed() const { return armed_; }
    void setArmed(bool armed) { armed_ = armed; }

    void ingestDepthBook(const QString& symbol, std::shared_ptr<const DepthBook> book, bool brokerDirect)
    {
        if (!book || !acceptsSymbol(symbol))
            return;
        book_ = std::move(book);
        bookBrokerDirect_ = brokerDirect;
        ++bookCount_;
    }

    // `timeMs` -1 stamps nothing; a print without a positive, readable size is no print.
    void ingestTradeAtTime(const QString& symbol, double price, double size, bool isBuy, int64_t timeMs,
                           bool brokerDirect)
    {
        if (!(size > 0) || !std::isfinite(size) || !std::isfinite(price) || !acceptsSymbol(symbol))
            return;
        if (prints_.size() == kKeptPrints)
            prints_.erase(prints_.begin(), prints_.begin() + kKeptPrints / 2);
        prints_.push_back(Print{symbol, price, size, isBuy, timeMs, brokerDirect});
        ++printCount_;
    }

    // What has reached the ladder so far.
    const std::shared_ptr<const DepthBook>& lastBook() const { return book_; }
    bool lastBookBrokerDirect() const { return bookBrokerDirect_; }
    int64_t bookCount() const { return bookCount_; }
    const std::vector<Print>& recentPrints() const { return prints_; }
    int64_t printCount() const { return printCount_; }

private:
    // An empty symbol on either side is taken: the feed or the ladder has not said yet.
    bool acceptsSymbol(const QString& candidate) const
    {
        return symbol_.isEmpty() || candidate.isEmpty() || symbolsMatch(symbol_, candidate);
    }

    EngineHandle* engine_ = nullptr;
    QString symbol_;
    bool armed_ = false;
    std::shared_ptr<const DepthBook> book_;
    bool bookBrokerDirect_ = false;
    int64_t bookCount_ = 0;
    std::vector<Print> prints_;
    int64_t printCount_ = 0;
};

} // namespace veltrane
