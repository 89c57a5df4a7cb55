#include "support/tomcat_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

// Jasper compiles a page the first time it is asked for: a long one takes a while on a busy
// machine, but no answer at all in this long is a hung server.
constexpr int kAnswerSeconds = 240;

class Socket {
  public:
    Socket() : fd_(socket(AF_INET, SOCK_STREAM, 0)) {}
    ~Socket() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int Fd() const { return fd_; }

  private:
    int fd_;
};

bool SendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

}  // namespace

HttpResponse HttpGet(int port, std::string_view path) {
    HttpResponse response;
    const Socket socket;
    if (socket.Fd() < 0) {
        return response;
    }
    const timeval timeout{.tv_sec = kAnswerSeconds, .tv_usec = 0};
    setsockopt(socket.Fd(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(socket.Fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        !SendAll(socket.Fd(), "GET /" + std::string(path) +
                                  " HTTP/1.0\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")) {
        return response;
    }
    std::string answer;
    char buffer[65536];
    for (ssize_t n; (n = recv(socket.Fd(), buffer, sizeof buffer, 0)) != 0;) {
        if (n < 0) {
            return response;  // timed out, or the connection broke: no whole answer
        }
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    const std::size_t end = answer.find("\r\n\r\n");
    const std::size_t space = answer.find(' ');
    if (!answer.starts_with("HTTP/1.") || end == std::string::npos || space > end) {
        return response;
    }
    response.status = std::atoi(answer.c_str() + space);
    response.headers = answer.substr(0, end);
    response.body = answer.substr(end + 4);
    return response;
}

std::optional<TomcatServer> TomcatServer::Running(std::string& why) {
    const char* state = std::getenv("TARNWICK_TOMCAT");
    if (state == nullptr) {
        why = "TARNWICK_TOMCAT names no fixture: run the test under ctest";
        return std::nullopt;
    }
    std::ifstream in(state);
    if (!in) {
        why = std::string("no Tomcat is running for this test run (") + state +
              " is missing: is tomcat10 installed?)";
        return std::nullopt;
    }
    int port = 0;
    fs::path base;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("port=")) {
            port = std::atoi(line.c_str() + 5);
        } else if (line.starts_with("base=")) {
            base = line.substr(5);
        }
    }
    if (port <= 0 || base.empty()) {
        why = std::string(state) + " names no port and base";
        return std::nullopt;
    }
    return TomcatServer(port, base);
}

HttpResponse TomcatServer::Serve(std::string_view script) const {
    static std::atomic<int> served = 0;
    const std::string name =
        "tarnwick_" + std::to_string(getpid()) + "_" + std::to_string(++served) + ".jsp";
    const fs::path file = base_ / "webapps" / "ROOT" / name;
    {
        std::ofstream out(file, std::ios::binary);
        out.write(script.data(), std::ssize(script));
        if (!out.flush()) {
            return {};
        }
    }
    HttpResponse response = HttpGet(port_, name);
    std::error_code ignored;
    fs::remove(file, ignored);
    return response;
}

}  // namespace tarnwick
