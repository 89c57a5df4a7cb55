#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// The one Tomcat a test run starts (tests/support/tomcat.sh, as a CTest fixture), where
// scripts are deployed as users deploy them and fetched over HTTP.
namespace tarnwick {

struct HttpResponse {
    int status = 0;  // 0: no answer
    std::string headers;
    std::string body;
};

// A tiny HTTP/1.0 GET of http://127.0.0.1:port/path.
HttpResponse HttpGet(int port, std::string_view path);

class TomcatServer {
  public:
    // The server the fixture started, or nothing with the reason in `why`: the fixture found no
    // Tomcat, or the test runs outside ctest.
    static std::optional<TomcatServer> Running(std::string& why);

    // Deploys the script as a .jsp of the ROOT application under a name no other run takes,
    // fetches it once (Jasper compiles it then) and removes it.
    HttpResponse Serve(std::string_view script) const;

  private:
    TomcatServer(int port, std::filesystem::path base) : port_(port), base_(std::move(base)) {}

    int port_;
    std::filesystem::path base_;
};

}  // namespace tarnwick
