// Order-book messages of a crypto venue as its session's handler takes them. The first byte
// picks the venue (in the session's own order); each line after it is one message to the
// same session, so a snapshot and the deltas on it (or a subscription and its data) meet.

#include "FuzzQt.h"

#include "brokers/CryptoDepthSession.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>

namespace {

using veltrane::CryptoDepthSession;
using Handler = void (CryptoDepthSession::*)(const QJsonObject&);

// Null where the venue's messages are not one JSON object (Bitfinex's arrays).
constexpr std::array<Handler, veltrane::kCryptoDepthVenueCount> kHandlers = {
    &CryptoDepthSession::handleBinanceMessage,   &CryptoDepthSession::handleBybitMessage,
    &CryptoDepthSession::handleOkxMessage,       &CryptoDepthSession::handleKrakenMessage,
    &CryptoDepthSession::handleHyperliquidMessage, &CryptoDepthSession::handleDeribitMessage,
    &CryptoDepthSession::handleBitgetMessage,    &CryptoDepthSession::handleExchangeV1Message,
    &CryptoDepthSession::handleBitstampMessage,  &CryptoDepthSession::handleGeminiMessage,
    &CryptoDepthSession::handleCoinbaseMessage,  &CryptoDepthSession::handleKrakenFuturesMessage,
    &CryptoDepthSession::handleDydxMessage,      nullptr,
    &CryptoDepthSession::handleGateMessage,      &CryptoDepthSession::handleMexcMessage,
    &CryptoDepthSession::handleKucoinMessage,    &CryptoDepthSession::handleHtxMessage,
    &CryptoDepthSession::handleBackpackMessage,  &CryptoDepthSession::handleWooxMessage,
    &CryptoDepthSession::handleBitmexMessage,
};
static_assert(int(veltrane::CryptoDepthVenue::Bitfinex) == 13 && int(veltrane::CryptoDepthVenue::Bitmex) == 20);

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace veltrane;
    fuzz::ensureCoreApplication();
    if (size == 0)
        return 0;
    const std::size_t venue = data[0] % kHandlers.size();
    const QByteArray messages = fuzz::bytesOf(data + 1, size - 1);
    {
        CryptoDepthSession session;
        for (const QByteArray& message : messages.split('\n')) {
            if (const Handler handler = kHandlers[venue])
                (session.*handler)(QJsonDocument::fromJson(message).object());
            else
                session.handleBitfinexMessage(QString::fromUtf8(message));
        }
    }
    QCoreApplication::sendPostedEvents();
    return 0;
}
