// "/api/panels/security-master" and "/api/panels/fundamentals": the entity master and the
// fundamentals card of the stand-in's listed companies. A symbol it does not list gets an
// answer without a company, which the terminal shows as having no data.
#pragma once

#include "HttpMessage.h"

namespace veltrane::standin {

HttpReply securityMasterReply(const HttpRequest& request);
HttpReply fundamentalsReply(const HttpRequest& request);

}  // namespace veltrane::standin
