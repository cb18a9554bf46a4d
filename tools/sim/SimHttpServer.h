#pragma once
// A small HTTP/1.1 server on loopback for the platform simulator. It reads the
// body of every request whatever the method (the Getir Yemek relay is sent
// GET requests with JSON bodies) and can answer with a reply cut short.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace od::sim {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// One request as it arrived.
struct HttpRequestIn {
    std::string method;
    std::string path;    // percent-escapes kept as sent
    std::string query;   // the text after '?', without it
    HeaderList headers;  // in the order sent, names as sent
    std::string body;

    // First header of that name, compared without regard to case; empty when missing.
    std::string Header(std::string_view name) const;
    bool HasHeader(std::string_view name) const;
    // Value of a query parameter, percent-decoded; empty when missing.
    std::string QueryParam(std::string_view name) const;
};

// The answer to one request.
struct HttpReplyOut {
    int status = 200;
    std::string reason;  // empty = the usual phrase of the status
    HeaderList headers;  // Content-Length and Connection are added by the server
    std::string body;
    // Content-Length to announce when it differs from the body: the body is written and the
    // connection closed, so the client sees a reply cut short.
    std::size_t announcedLength = 0;
    bool cutShort = false;
    // `fillLength` copies of `fill` after the body, then `tail`: written piece by piece, so a
    // reply of many megabytes is never held whole.
    std::size_t fillLength = 0;
    char fill = ' ';
    std::string tail;
    // Every byte of the reply, status line included, this long after the one before; 0 = at once.
    std::chrono::milliseconds trickle{0};
    // No reply at all: the connection is held silent until the client leaves, the server stops
    // or `holdFor` passes, and then closed.
    bool silent = false;
    std::chrono::milliseconds holdFor{0};
};

// The usual reason phrase of a status code ("Not Found"); "Unknown" for others.
std::string_view ReasonPhrase(int status);
std::string PercentDecode(std::string_view text);

class SimHttpServer {
public:
    using Handler = std::function<HttpReplyOut(const HttpRequestIn&)>;

    explicit SimHttpServer(Handler handler);
    ~SimHttpServer();
    SimHttpServer(const SimHttpServer&) = delete;
    SimHttpServer& operator=(const SimHttpServer&) = delete;

    // Binds host:port (0 = a free port) and starts serving. Returns the port.
    // Throws std::runtime_error when the address cannot be bound.
    int Listen(const std::string& host, int port);
    // Closes the listener and every open connection and waits for their threads.
    void Stop();
    bool Running() const { return running_; }
    // Waits for d; returns early (false) when the server stops meanwhile.
    bool SleepFor(std::chrono::milliseconds d);

private:
    struct Connection {
        int fd = -1;
        std::thread thread;
        std::atomic<bool> done{false};
    };
    void AcceptLoop();
    void Serve(Connection& conn);
    bool Write(int fd, const HttpReplyOut& reply, bool keepAlive);
    bool SendPaced(int fd, std::string_view data, std::chrono::milliseconds gap);
    void Hold(int fd, std::chrono::milliseconds limit);
    void ReapFinished();

    Handler handler_;
    int listenFd_ = -1;
    std::atomic<bool> running_{false};
    std::thread acceptThread_;
    std::mutex mutex_;
    std::condition_variable stopped_;
    std::list<std::unique_ptr<Connection>> connections_;
};

}  // namespace od::sim
