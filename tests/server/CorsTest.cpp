/*
 * Starts the service with sqlite storage and a chosen list of allowed origins, then checks over
 * HTTP which cross-origin headers its preflight and ordinary answers carry. Allowing makes the
 * configuration, With puts an origin on a request, and One turns a header of the answer into a
 * plain string, so that a missing or doubled header shows up as text in a failed comparison. The
 * last test needs no server: it calls the check of configured origins directly.
 */
#include <gtest/gtest.h>

#include "Cors.hpp"
#include "ServerFixture.hpp"

namespace {

using gulpo::test::ServiceUnderTest;

const std::string kPage = "https://appassets.androidplatform.net";
const std::string kLocalPage = "http://127.0.0.1:8080";

// Other settings keep their defaults, and the result is returned by value, so a test can change
// more of it before it starts the service.
leaderboard::LeaderboardService::Config Allowing(std::vector<std::string> origins) {
    leaderboard::LeaderboardService::Config c;
    c.allowedOrigins = std::move(origins);
    return c;
}

// An empty origin adds no header at all instead of an empty one, so "" in the tables below means a
// request without Origin. The headers are taken by value, so the caller's own set, such as the
// token's, can be used again.
httplib::Headers With(const std::string& origin, httplib::Headers h = {}) {
    if (!origin.empty()) h.emplace("Origin", origin);
    return h;
}

// A header's single value, or "(none)"; two copies of one header are a fault of their own.
std::string One(const httplib::Result& r, const char* name) {
    // A request that got no response has nothing to read headers from, so this must come before
    // any use of r->.
    if (!r) return "(no answer)";
    if (r->get_header_value_count(name) > 1) return "(twice)";
    return r->has_header(name) ? r->get_header_value(name) : "(none)";
}

struct RouteCase {
    const char* method;
    std::string path;
    const char* methods;  // what its preflight allows
};

TEST(CorsTest, PreflightsOfEveryRouteAnswerOnlyAnAllowedOriginWithOnlyWhatTheRouteTakes) {
    ServiceUnderTest s("sqlite", Allowing({kPage, kLocalPage}));
    ASSERT_TRUE(s.ready);
    const RouteCase routes[] = {
        {"GET", "/v1/health", "GET"},
        {"POST", "/v1/players", "POST"},
        {"PATCH", "/v1/players/me", "PATCH"},
        {"POST", "/v1/runs", "POST"},
        {"GET", "/v1/runs/0123456789abcdef0123", "GET"},
        {"GET", "/v1/leaderboard?limit=3", "GET"},
        {"GET", "/v1/daily?day=2026-12-25", "GET"},
    };
    struct OriginCase {
        std::string origin;
        int status;
        bool allowed;
    };
    // The fourth origin begins with the whole of an allowed one, so a comparison by prefix would
    // wrongly let it in.
    const OriginCase origins[] = {
        {kPage, 204, true},
        {kLocalPage, 204, true},
        {"https://elsewhere.example", 403, false},
        {"https://appassets.androidplatform.net.example", 403, false},
        {"null", 403, false},  // a page from file://
        {"", 204, false},      // not a browser's preflight
    };
    for (const RouteCase& route : routes) {
        for (const OriginCase& o : origins) {
            SCOPED_TRACE(std::string(route.method) + " " + route.path + " from '" + o.origin + "'");
            httplib::Headers h = With(o.origin, {{"Access-Control-Request-Method", route.method},
                                                 {"Access-Control-Request-Headers", "authorization,content-type"}});
            // The query is cut off, so "/v1/daily?day=2026-12-25" is asked as "/v1/daily". Without
            // a '?', find gives npos and substr keeps the whole path.
            auto r = s.client->Options(route.path.substr(0, route.path.find('?')).c_str(), h);
            ASSERT_TRUE(r);
            EXPECT_EQ(r->status, o.status);
            // An allowed origin comes back exactly as sent, never as "*", and a refused one is not
            // named at all.
            EXPECT_EQ(One(r, "Access-Control-Allow-Origin"), o.allowed ? o.origin : "(none)");
            EXPECT_EQ(One(r, "Access-Control-Allow-Methods"), o.allowed ? route.methods : "(none)");
            EXPECT_EQ(One(r, "Access-Control-Allow-Headers"), o.allowed ? "Authorization, Content-Type" : "(none)");
            EXPECT_EQ(One(r, "Access-Control-Allow-Credentials"), "(none)");
            // Expected on refusals and on requests without Origin too: the answer depends on that
            // header, and a cache must not hand one origin's answer to another.
            EXPECT_EQ(One(r, "Vary"), "Origin");
            // Without an origin this is a plain OPTIONS request, answered by Allow, for example
            // "PATCH, OPTIONS" for /v1/players/me.
            if (o.origin.empty()) {
                EXPECT_EQ(One(r, "Allow"), std::string(route.methods) + ", OPTIONS");
            }
        }
    }
    // Paths that are not the API's get no preflight answer.
    auto r = s.client->Options("/v1/runs/NOT-A-RUN", With(kPage, {{"Access-Control-Request-Method", "GET"}}));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404);
    EXPECT_EQ(One(r, "Access-Control-Allow-Methods"), "(none)");
}

TEST(CorsTest, AnswersCarryTheAllowedOriginAndLetThePageReadRetryAfter) {
    auto config = Allowing({kPage});
    // Register below uses up the single registration of the minute, so the POST to /v1/players in
    // the loop is over the limit in all three rounds.
    config.registrationsPerMinutePerAddress = 1;
    ServiceUnderTest s("sqlite", config);
    ASSERT_TRUE(s.ready);
    auto me = s.Register();
    ASSERT_FALSE(me.token.empty());
    httplib::Headers auth = s.Auth(me.token);
    // The braced list needs elements of one type, hence the std::string around the literal and the
    // empty entry.
    for (const std::string& origin : {kPage, std::string("https://elsewhere.example"), std::string()}) {
        SCOPED_TRACE("from '" + origin + "'");
        const bool allowed = origin == kPage;
        const std::string acao = allowed ? origin : "(none)";
        struct Answer {
            const char* what;
            httplib::Result r;
            int status;
        };
        // The requests are sent while this array is being filled, from top to bottom. Errors are
        // included because a browser hides an answer without the allowed origin from the page,
        // which then could not tell a 401 from a 429.
        Answer answers[] = {
            {"health", s.client->Get("/v1/health", With(origin)), 200},
            {"board", s.client->Get("/v1/leaderboard?limit=3", With(origin)), 200},
            {"name", s.client->Patch("/v1/players/me", With(origin, auth), R"({"name":"Hamo"})", "application/json"),
             200},
            {"bad run", s.client->Post("/v1/runs", With(origin, auth), "{", "application/json"), 400},
            {"unknown run", s.client->Get("/v1/runs/0123456789abcdef0123", With(origin, auth)), 404},
            {"no token", s.client->Get("/v1/runs/0123456789abcdef0123", With(origin)), 401},
            // The second registration from this address within the minute.
            {"too many", s.client->Post("/v1/players", With(origin), "", "application/json"), 429},
        };
        for (Answer& a : answers) {
            SCOPED_TRACE(a.what);
            ASSERT_TRUE(a.r);
            EXPECT_EQ(a.r->status, a.status);
            EXPECT_EQ(One(a.r, "Access-Control-Allow-Origin"), acao);
            // Retry-After is not among the headers a page may read across origins by default, so
            // it has to be exposed by name.
            EXPECT_EQ(One(a.r, "Access-Control-Expose-Headers"), allowed ? "Retry-After" : "(none)");
            EXPECT_EQ(One(a.r, "Access-Control-Allow-Credentials"), "(none)");
            EXPECT_EQ(One(a.r, "Vary"), "Origin");
        }
        // Index 6 is the "too many" row; a row added above it moves this index.
        EXPECT_TRUE(answers[6].r->has_header("Retry-After"));
    }
}

TEST(CorsTest, WithNoOriginAllowedNoPageMayCall) {
    ServiceUnderTest s("sqlite");
    ASSERT_TRUE(s.ready);
    auto get = s.client->Get("/v1/health", With(kPage));
    ASSERT_TRUE(get);
    // The request is still served. Withholding the header is what makes the browser keep the
    // answer from the page.
    EXPECT_EQ(get->status, 200);
    EXPECT_EQ(One(get, "Access-Control-Allow-Origin"), "(none)");
    // With no origin allowed the answer is the same for every caller, so it need not vary.
    EXPECT_EQ(One(get, "Vary"), "(none)");
    auto pre = s.client->Options("/v1/runs", With(kPage, {{"Access-Control-Request-Method", "POST"}}));
    ASSERT_TRUE(pre);
    EXPECT_EQ(pre->status, 403);
}

TEST(CorsTest, OriginsAreTakenOnlyInTheFormBrowsersSendThem) {
    struct Case {
        const char* origin;
        bool valid;
    };
    // The ports probe both ends of the range: 65535 passes, 0 and 65536 do not, and 99999999999 is
    // too large even for 32 bits, so parsing must not wrap or throw.
    const Case cases[] = {
        {"https://appassets.androidplatform.net", true},
        {"http://127.0.0.1:8080", true},
        {"http://localhost", true},
        {"https://[::1]:8443", true},
        {"http://a:65535", true},
        {"https://gulpo.example/", false},  // a trailing slash never matches
        {"https://gulpo.example/play", false},
        {"https://Gulpo.example", false},  // browsers send lower case
        {"*", false},
        {"null", false},
        {"gulpo.example", false},
        {"ftp://gulpo.example", false},
        {"https://", false},
        {"https://gulpo.example:", false},
        {"https://gulpo.example:0", false},
        {"https://gulpo.example:65536", false},
        {"https://gulpo.example:99999999999", false},
        {"https://[]", false},
        {"https://gulpo.example:80x", false},
        {"", false},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so a reason left by an earlier refusal cannot satisfy the check
        // below.
        std::string why;
        EXPECT_EQ(leaderboard::Cors::ValidOrigin(c.origin, why), c.valid) << c.origin;
        if (!c.valid) {
            EXPECT_FALSE(why.empty());
        }
    }
}

}  // namespace
