#pragma once

#include <QString>

namespace veltrane {

// The process-wide access token that backend requests carry; empty means signed out.
// Any thread; readers take a copy per request.
void setSessionToken(const QString& token);
QString sessionToken();

} // namespace veltrane
