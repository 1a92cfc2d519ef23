#pragma once

// The journal window's parts under test: a home of their own, the shared journal.db and
// an emptied store, and a builder for closed round trips put into the book as they stand.

#include "journal/JournalRecords.h"
#include "journal/TradeStore.h"

#include "IsolatedHomeFixture.h"
#include "JournalTestSupport.h"

#include <QDateTime>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

namespace veltrane::testing_support {

// A closed trade; tests change the fields their case is about.
inline JournalTrade closedTradeFixture(int64_t id, double net, int64_t closeMs = 0)
{
    JournalTrade trade;
    trade.id = id;
    trade.account = QStringLiteral("PAPER");
    trade.symbol = QStringLiteral("ES");
    trade.direction = 1;
    trade.qtyMax = 1;
    const int64_t close = closeMs > 0 ? closeMs : QDateTime::currentMSecsSinceEpoch() - 60'000 * (100 - id % 100);
    trade.openMs = close - 90'000;
    trade.closeMs = close;
    trade.entryFills = {JournalFill{trade.openMs, 5000.0, 1, 1.0, {}, 0.0, {}, {}, int32_t(FeeSource::Reported)}};
    trade.exitFills = {JournalFill{trade.closeMs, 5001.0, -1, 1.0, {}, 0.0, {}, {}, int32_t(FeeSource::Reported)}};
    trade.grossPnl = net + 2.0;
    trade.fees = 2.0;
    trade.netPnl = net;
    return trade;
}

class JournalViewsTest : public IsolatedHomeFixture {
protected:
    JournalViewsTest() { journalApp(); }

    void SetUp() override
    {
        IsolatedHomeFixture::SetUp();
        store = &journalTestStore();
    }
    void TearDown() override
    {
        store->clearTradesForTests();
        IsolatedHomeFixture::TearDown();
    }

    // The widget as it paints at its size.
    static QImage render(QWidget& widget)
    {
        QImage image(widget.size(), QImage::Format_ARGB32);
        image.fill(Qt::black);
        widget.render(&image);
        return image;
    }

    TradeStore* store = nullptr;
};

} // namespace veltrane::testing_support
