/*
 * Answers cross-origin requests for a fixed list of origins. Install registers one OPTIONS handler
 * per entry of the route table, and each handler calls Preflight with that route's methods.
 * Preflight sets the status and the allowed methods and headers, but not the allowed origin: Mark
 * adds that, so a browser accepts a preflight only when Mark also runs on the response. Both
 * decide through Allows, which reads the list given at construction and never changed here.
 */
#include "Cors.hpp"

#include <httplib.h>

#include <algorithm>

namespace leaderboard {
namespace {

// The API's routes and the methods each takes; a preflight names nothing else.
struct Route {
    const char* pattern;
    const char* methods;
};
constexpr Route kRoutes[] = {
    {"/v1/health", "GET"},
    {"/v1/players", "POST"},
    {"/v1/players/me", "PATCH"},
    {"/v1/runs", "POST"},
    {R"(/v1/runs/[0-9a-f-]{16,64})", "GET"},
    {R"(/v1/runs/[0-9a-f-]{16,64}/path)", "GET"},
    {"/v1/leaderboard", "GET"},
    {"/v1/daily", "GET"},
};
// The token travels in Authorization, so no cookies and no credentials mode are needed.
constexpr const char* kAllowedHeaders = "Authorization, Content-Type";
// A page may read how long to wait after a 429 or 503.
constexpr const char* kExposedHeaders = "Retry-After";
constexpr const char* kMaxAgeSeconds = "600";

bool IsHostChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

}  // namespace

Cors::Cors(std::vector<std::string> allowedOrigins) : origins_(std::move(allowedOrigins)) {}

bool Cors::ValidOrigin(const std::string& origin, std::string& why) {
    // Set before parsing, so every false return below already carries its reason; it stays set on
    // success too, so the result decides, not the text.
    why = "needs http://HOST or https://HOST (with :PORT if needed), in lower case and without a path";
    size_t at = 0;
    if (origin.rfind("https://", 0) == 0)
        at = 8;
    else if (origin.rfind("http://", 0) == 0)
        at = 7;
    else
        return false;
    size_t hostEnd = at;
    if (hostEnd < origin.size() && origin[hostEnd] == '[') {
        size_t close = origin.find(']', hostEnd);
        if (close == std::string::npos || close == hostEnd + 1) return false;
        for (size_t i = hostEnd + 1; i < close; ++i) {
            char c = origin[i];
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == ':' || c == '.')) return false;
        }
        hostEnd = close + 1;
    } else {
        while (hostEnd < origin.size() && IsHostChar(origin[hostEnd])) ++hostEnd;
        if (hostEnd == at) return false;
    }
    if (hostEnd == origin.size()) return true;
    if (origin[hostEnd] != ':') return false;
    std::string port = origin.substr(hostEnd + 1);
    // Five digits at most keep std::stoi within int, and the digit test turns away signs, spaces
    // and a trailing slash.
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return false;
    int n = std::stoi(port);
    // Five digits can still be too many: "70000" gets this far and is refused here, as is "0".
    return n >= 1 && n <= 65535;
}

bool Cors::Allows(const std::string& origin) const {
    return !origin.empty() && std::find(origins_.begin(), origins_.end(), origin) != origins_.end();
}

void Cors::Preflight(const std::string& methods, const httplib::Request& req, httplib::Response& res) const {
    const std::string origin = req.get_header_value("Origin");
    if (origin.empty()) {
        // Not a browser's preflight: say what the route takes.
        res.status = 204;
        res.set_header("Allow", methods + ", OPTIONS");
        return;
    }
    if (!Allows(origin)) {
        res.status = 403;
        res.set_content(R"json({"error":"this origin is not allowed (see --allow-origin)"})json", "application/json");
        return;
    }
    res.status = 204;
    res.set_header("Access-Control-Allow-Methods", methods);
    res.set_header("Access-Control-Allow-Headers", kAllowedHeaders);
    res.set_header("Access-Control-Max-Age", kMaxAgeSeconds);
}

void Cors::Mark(const httplib::Request& req, httplib::Response& res) const {
    if (origins_.empty()) return;
    // The answer depends on the Origin header, so a cache must not hand it to another origin.
    if (!res.has_header("Vary")) res.set_header("Vary", "Origin");
    const std::string origin = req.get_header_value("Origin");
    if (!Allows(origin) || res.has_header("Access-Control-Allow-Origin")) return;
    // set_header adds to a multimap rather than replacing, hence the has_header tests above: a
    // second value would make browsers refuse the response.
    res.set_header("Access-Control-Allow-Origin", origin);
    if (req.method != "OPTIONS") res.set_header("Access-Control-Expose-Headers", kExposedHeaders);
}

void Cors::Install(httplib::Server& server) const {
    for (const Route& r : kRoutes) {
        std::string methods = r.methods;
        // The handler holds its own copy of this object and of the methods, so the Cors that
        // installed it may go away first.
        server.Options(r.pattern, [cors = *this, methods](const httplib::Request& req, httplib::Response& res) {
            cors.Preflight(methods, req, res);
        });
    }
}

}  // namespace leaderboard
