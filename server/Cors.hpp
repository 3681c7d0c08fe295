#pragma once

#include <string>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace leaderboard {

// Cross-origin answers for pages on other origins (the browser build, the Android package):
// only the origins the operator names, only the methods and headers the API uses.
class Cors {
  public:
    // Origins as browsers send them: http(s)://host[:port], no path. None: no page may call us.
    explicit Cors(std::vector<std::string> allowedOrigins);

    // An origin as `--allow-origin` may name it; false with the reason.
    static bool ValidOrigin(const std::string& origin, std::string& why);
    bool Allows(const std::string& origin) const;

    // Answers preflights on the API's routes.
    void Install(httplib::Server& server) const;
    void Preflight(const std::string& methods, const httplib::Request& req, httplib::Response& res) const;
    // Marks an answer to an allowed origin; the server's post-routing handler calls it for every answer.
    void Mark(const httplib::Request& req, httplib::Response& res) const;

  private:
    std::vector<std::string> origins_;
};

}  // namespace leaderboard
