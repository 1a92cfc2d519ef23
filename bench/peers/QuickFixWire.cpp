#include "QuickFixWire.h"

#include <quickfix/Message.h>

namespace veltrane::bench_peers {

std::string quickFixNewOrderSingle(const QuickFixOrder& order)
{
    FIX::Message message;
    FIX::Header& header = message.getHeader();
    header.setField(8, "FIX.4.4");
    header.setField(35, "D");
    header.setField(49, order.sender);
    header.setField(56, order.target);
    header.setField(34, std::to_string(order.seqNum));
    header.setField(52, order.sendingTime);
    message.setField(11, order.clOrdId);
    message.setField(55, order.symbol);
    message.setField(54, std::string(1, order.side));
    message.setField(38, std::to_string(order.quantity));
    message.setField(40, std::string(1, order.orderType));
    message.setField(44, order.price);
    message.setField(59, std::string(1, order.timeInForce));
    message.setField(60, order.transactTime);
    return message.toString();
}

std::size_t quickFixClOrdIdLength(const std::string& raw)
{
    const FIX::Message message(raw, false);
    return message.getField(11).size();
}

} // namespace veltrane::bench_peers
