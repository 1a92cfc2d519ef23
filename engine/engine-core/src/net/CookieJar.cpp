/*
 * Keeps cookies in memory and picks the ones that go with a request. Each Set-Cookie value is
 * split at semicolons into a name and value pair plus attributes, checked against the host that
 * sent it, and then replaces or removes a held cookie with the same name, domain and path.
 * Building a header filters the held list by expiry, scheme, host and path, and joins what
 * remains. Both directions take the same mutex, since they share the one list.
 */
#include "NetCommon.h"

#include <algorithm>
#include <ctime>
#include <iomanip>
#include <sstream>

namespace veltrane::net {

namespace {

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool domainMatches(const std::string& host, const std::string& domain, bool hostIsAddress) {
    if (host == domain) return true;
    if (hostIsAddress) return false;
    return host.size() > domain.size() && host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
           host[host.size() - domain.size() - 1] == '.';
}

// A prefix counts only at a segment border: "/docs" covers "/docs/a" but not "/docsx".
// `cookiePath` must not be empty because of back(); store() keeps only paths that begin with '/'.
// Once the first two tests are past, the request path is longer than the cookie path, so the index
// is in range.
bool pathMatches(std::string_view requestPath, const std::string& cookiePath) {
    if (requestPath == cookiePath) return true;
    if (requestPath.substr(0, cookiePath.size()) != cookiePath) return false;
    return cookiePath.back() == '/' || requestPath[cookiePath.size()] == '/';
}

// The request path up to, but without, its last slash: "/a/b" gives "/a", and "/a" gives "/".
std::string defaultPath(std::string_view requestPath) {
    if (requestPath.empty() || requestPath.front() != '/') return "/";
    const auto last = requestPath.rfind('/');
    return last == 0 ? "/" : std::string(requestPath.substr(0, last));
}

// RFC 1123 dates ("Wed, 21 Oct 2015 07:28:00 GMT") and the older dashed form.
std::optional<std::chrono::system_clock::time_point> parseCookieDate(std::string_view text) {
    for (const char* format : {"%a, %d %b %Y %H:%M:%S", "%a, %d-%b-%Y %H:%M:%S", "%A, %d-%b-%y %H:%M:%S"}) {
        // Each format gets a fresh tm and stream, so a failed attempt leaves nothing behind for
        // the next.
        std::tm tm{};
        std::istringstream in{std::string(text)};
        // Day and month names in cookies are English, whatever locale the process runs in.
        in.imbue(std::locale::classic());
        in >> std::get_time(&tm, format);
        // The zone text after the seconds is not read; timegm takes the fields as UTC.
        if (!in.fail()) return std::chrono::system_clock::from_time_t(timegm(&tm));
    }
    return std::nullopt;
}

}  // namespace

void CookieJar::store(const Url& from, const std::vector<std::string>& setCookieValues) {
    const auto now = std::chrono::system_clock::now();
    const std::string_view requestPath = detail::pathOf(from.target);
    std::lock_guard lock(mutex_);
    for (const std::string& line : setCookieValues) {
        std::string_view rest = line;
        const auto firstSemi = rest.find(';');
        const std::string_view pair = rest.substr(0, firstSemi);
        rest = firstSemi == std::string_view::npos ? std::string_view{} : rest.substr(firstSemi + 1);
        // Only the first '=' separates, so "id=a=b" is the name "id" with the value "a=b".
        const auto eq = pair.find('=');
        if (eq == std::string_view::npos) continue;
        Cookie cookie;
        cookie.name = std::string(trim(pair.substr(0, eq)));
        cookie.value = std::string(trim(pair.substr(eq + 1)));
        if (cookie.name.empty()) continue;
        cookie.domain = from.host;
        cookie.path = defaultPath(requestPath);

        bool expired = false;
        bool haveMaxAge = false;
        bool refused = false;
        while (!rest.empty()) {
            const auto semi = rest.find(';');
            const std::string_view attribute = trim(rest.substr(0, semi));
            rest = semi == std::string_view::npos ? std::string_view{} : rest.substr(semi + 1);
            const auto attrEq = attribute.find('=');
            const std::string key = detail::lower(trim(attribute.substr(0, attrEq)));
            const std::string_view value = attrEq == std::string_view::npos ? std::string_view{}
                                                                              : trim(attribute.substr(attrEq + 1));
            if (key == "domain" && !value.empty()) {
                std::string domain = detail::lower(value);
                if (domain.front() == '.') domain.erase(0, 1);
                if (!domainMatches(from.host, domain, from.hostIsAddress())) {
                    refused = true;  // a host may not set cookies for another
                    break;
                }
                cookie.domain = domain;
                cookie.hostOnly = false;
            } else if (key == "path") {
                cookie.path = (!value.empty() && value.front() == '/') ? std::string(value) : defaultPath(requestPath);
            } else if (key == "secure") {
                cookie.secure = true;
            } else if (key == "max-age") {
                try {
                    // stoll throws on text that is no number. That leaves haveMaxAge false, so an
                    // Expires attribute can still apply.
                    const long long seconds = std::min(std::stoll(std::string(value)), 315360000LL);  // ten years at most
                    haveMaxAge = true;
                    expired = seconds <= 0;
                    cookie.expires = now + std::chrono::seconds(seconds);
                } catch (const std::exception&) {
                }
            } else if (key == "expires" && !haveMaxAge) {
                if (const auto when = parseCookieDate(value)) {
                    cookie.expires = *when;
                    expired = *when <= now;
                }
            }
        }
        if (refused) continue;
        // The old cookie goes even when the new one has expired, which is how a server deletes a
        // cookie, for example with Max-Age=0.
        std::erase_if(cookies_, [&](const Cookie& held) {
            return held.name == cookie.name && held.domain == cookie.domain && held.path == cookie.path;
        });
        if (!expired) cookies_.push_back(std::move(cookie));
    }
}

std::string CookieJar::headerFor(const Url& to) const {
    const auto now = std::chrono::system_clock::now();
    const std::string_view requestPath = detail::pathOf(to.target);
    const bool address = to.hostIsAddress();
    // These point into cookies_, so the lock must be held until the header text is built.
    std::vector<const Cookie*> matching;
    std::lock_guard lock(mutex_);
    for (const Cookie& cookie : cookies_) {
        // Expired cookies are passed over but stay in the list, as this method is const.
        if (cookie.expires && *cookie.expires <= now) continue;
        if (cookie.secure && !to.secure()) continue;
        const bool domainOk = cookie.hostOnly ? to.host == cookie.domain : domainMatches(to.host, cookie.domain, address);
        if (!domainOk || !pathMatches(requestPath, cookie.path)) continue;
        matching.push_back(&cookie);
    }
    // Longer paths first, as browsers send them.
    std::stable_sort(matching.begin(), matching.end(),
                     [](const Cookie* a, const Cookie* b) { return a->path.size() > b->path.size(); });
    std::string header;
    for (const Cookie* cookie : matching) {
        if (!header.empty()) header += "; ";
        header += cookie->name + "=" + cookie->value;
    }
    return header;
}

}  // namespace veltrane::net
