#pragma once

// The maker's backend as the sign-in code sees it: the bases that are not the backend
// address itself. The backend address, the built-in site address and the token-destination
// rule live in BackendAddress.h.

#include <QString>

namespace veltrane {

inline constexpr char kRefreshPath[] = "/api/auth/refresh";
inline constexpr char kSignInPagePath[] = "/dorizar-auth";

// Base of "/api/auth/refresh": VELTRANE_API_URL when set and not empty, else the site.
QString apiBaseUrl();

// Base of the browser sign-in page: VELTRANE_WEB_URL when set and not empty, else the site.
QString webBaseUrl();

} // namespace veltrane
