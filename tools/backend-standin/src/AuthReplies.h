// Sign-in: the browser page "/dorizar-auth" approves at once and sends the browser on to
// the terminal's loopback listener with the tokens; POST "/api/auth/refresh" trades the
// "refresh_token" cookie for a new access token and rotates the cookie.
#pragma once

#include "HttpMessage.h"

namespace veltrane::standin {

class TokenIssuer;

HttpReply signInPageReply(TokenIssuer& tokens, const HttpRequest& request);
HttpReply refreshReply(TokenIssuer& tokens, const HttpRequest& request);

}  // namespace veltrane::standin
