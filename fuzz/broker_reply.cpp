// A broker's REST reply body as the engine's clients read it: the IBKR gateway's records
// through the client's own decoding, tastytrade's through its envelope. The first byte
// picks the reply, the rest is the body.

#include "FuzzTarget.h"

#include "veltrane/ibkr/Records.h"
#include "veltrane/ibkr/RestClient.h"
#include "veltrane/tastytrade/TastytradeRecords.h"

#include <array>
#include <string>

namespace {

using namespace veltrane;

template <class T>
void ibkrReply(const std::string& body)
{
    (void)ibkr::decode_answer<T>(body);
}

template <class T>
void tastytradeReply(const std::string& body)
{
    try {
        (void)json::read<tastytrade::Envelope<T>>(body);
    } catch (const json::ReadError&) {
    }
}

using Reader = void (*)(const std::string&);

constexpr std::array<Reader, 11> kReplies = {
    &ibkrReply<ibkr::AuthStatus>,
    &ibkrReply<ibkr::TickleResponse>,
    &ibkrReply<std::vector<ibkr::SecDefInfoEntry>>,
    &ibkrReply<ibkr::StrikesResponse>,
    &ibkrReply<ibkr::StocksResponse>,
    &ibkrReply<ibkr::FuturesResponse>,
    &ibkrReply<json::RawValue>,
    &tastytradeReply<tastytrade::SessionData>,
    &tastytradeReply<tastytrade::QuoteTokenData>,
    &tastytradeReply<tastytrade::ItemsData<tastytrade::CustomerAccount>>,
    &tastytradeReply<tastytrade::NestedChainData>,
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    kReplies[data[0] % kReplies.size()](std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    return 0;
}
