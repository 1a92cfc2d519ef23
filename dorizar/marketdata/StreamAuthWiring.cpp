/*
 * Makes three signal connections that form a loop between the two objects; Qt drops them when
 * either object is destroyed, so nobody has to disconnect them.
 */
#include "marketdata/StreamAuthWiring.h"

#include "marketdata/WsStreamClient.h"
#include "services/AuthManager.h"

namespace veltrane {

void wireStreamAuth(WsStreamClient& client, AuthManager& auth)
{
    QObject::connect(&client, &WsStreamClient::authRejected, &auth, &AuthManager::refreshNow);
    QObject::connect(&client, &WsStreamClient::roleChanged, &auth, &AuthManager::refreshNow);
    QObject::connect(&auth, &AuthManager::tokenChanged, &client, &WsStreamClient::setAuthToken);
}

} // namespace veltrane
