/*
 * Runs a small HTTP/1.1 server over POSIX IPv4 sockets and hands each parsed request to a Handler.
 * Listen binds and starts an accept thread; each accepted connection gets its own thread running
 * Serve, which reads requests with Content-Length bodies, calls the handler and writes the reply.
 * Write also carries out the fault fields of HttpReplyOut: fill and tail bytes, per-byte pacing, a
 * short body announced long, and silence. SleepFor is the shared interruptible wait used by
 * pacing, holding and the simulator's delays. Stop shuts every socket down, wakes sleepers through
 * stopped_ and joins all threads; finished connection threads are otherwise joined on the next
 * accept.
 */
#include "tools/sim/SimHttpServer.h"
#include "settings/TextCodec.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace od::sim {
namespace {

// A request head larger than this, without its blank line, drops the connection.
constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
// A declared Content-Length above 16 MiB drops the connection without reading the body.
constexpr std::size_t kMaxBodyBytes = 16 * 1024 * 1024;

std::string Trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return std::string(s.substr(b, e - b));
}

bool SendAll(int fd, std::string_view data) {
    while (!data.empty()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE.
        // Partial sends are continued and EINTR is retried.
        const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Reads more bytes into buf; false at end of stream or error.
bool ReadMore(int fd, std::string& buf) {
    // One recv of up to 8 KiB per call. A peer close (0) and an error both return false, and
    // callers end the connection on false.
    char chunk[8192];
    for (;;) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        buf.append(chunk, static_cast<std::size_t>(n));
        return true;
    }
}

std::string FormatHead(const HttpReplyOut& r, bool keepAlive) {
    std::string out = "HTTP/1.1 " + std::to_string(r.status) + " " +
                      (r.reason.empty() ? std::string(ReasonPhrase(r.status)) : r.reason) + "\r\n";
    for (const auto& [name, value] : r.headers) out += name + ": " + value + "\r\n";
    // Counts fill and tail with the body, because Write sends all three though only body and tail
    // are held.
    const std::size_t whole = r.body.size() + r.fillLength + r.tail.size();
    // A cut-short reply always announces at least one byte more than it sends, even if
    // announcedLength was left smaller.
    const std::size_t length = r.cutShort ? std::max(r.announcedLength, whole + 1) : whole;
    out += "Content-Length: " + std::to_string(length) + "\r\n";
    out += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    out += "\r\n";
    return out;
}

// True when the client has closed its end (or the socket failed); data waiting is not a close.
bool PeerGone(int fd) {
    char c;
    // Peeks one byte without blocking or consuming it. 0 means an orderly close, while EAGAIN
    // means the connection is open and simply idle.
    const ssize_t n = ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

}  // namespace

std::string HttpRequestIn::Header(std::string_view name) const {
    for (const auto& [n, v] : headers)
        if (EqualsIgnoreCase(n, name)) return v;
    return {};
}

bool HttpRequestIn::HasHeader(std::string_view name) const {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& h) { return EqualsIgnoreCase(h.first, name); });
}

// Returns the first item whose decoded name matches. "a=1&b" gives "" for b, the same as for a
// name that is absent.
std::string HttpRequestIn::QueryParam(std::string_view name) const {
    std::string_view rest = query;
    while (!rest.empty()) {
        const std::size_t amp = rest.find('&');
        const std::string_view item = rest.substr(0, amp);
        const std::size_t eq = item.find('=');
        if (PercentDecode(item.substr(0, eq)) == name)
            return eq == std::string_view::npos ? std::string() : PercentDecode(item.substr(eq + 1));
        if (amp == std::string_view::npos) break;
        rest.remove_prefix(amp + 1);
    }
    return {};
}

std::string PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A % needs two hex digits after it; otherwise it is copied literally, as in "%zz" or a
        // trailing "%4".
        if (c == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else if (c == '+') {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

std::string_view ReasonPhrase(int status) {
    switch (status) {
        case 100:
            return "Continue";
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 202:
            return "Accepted";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 409:
            return "Conflict";
        case 411:
            return "Length Required";
        case 413:
            return "Payload Too Large";
        case 422:
            return "Unprocessable Entity";
        case 429:
            return "Too Many Requests";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
        default:
            // Any status without a listed phrase is still sent, with the phrase "Unknown".
            return "Unknown";
    }
}

SimHttpServer::SimHttpServer(Handler handler) : handler_(std::move(handler)) {}

SimHttpServer::~SimHttpServer() {
    Stop();
}

// Throws if already running. Port 0 lets the kernel choose, and the port actually bound is
// returned from getsockname, so callers should use the return value.
int SimHttpServer::Listen(const std::string& host, int port) {
    if (running_) throw std::runtime_error("simulator already listening");
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    const int yes = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    // Only dotted IPv4 text is accepted; the socket is closed before throwing so a failed Listen
    // holds no descriptor.
    if (::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) {
        ::close(listenFd_);
        listenFd_ = -1;
        throw std::runtime_error("not an IPv4 address: " + host);
    }
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listenFd_, 64) != 0) {
        const std::string why = std::strerror(errno);
        ::close(listenFd_);
        listenFd_ = -1;
        throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port) + ": " + why);
    }
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    running_ = true;
    // Started only after running_ is set, since AcceptLoop exits as soon as it sees running_
    // false.
    acceptThread_ = std::thread([this] { AcceptLoop(); });
    return ntohs(addr.sin_port);
}

void SimHttpServer::Stop() {
    {
        std::lock_guard lock(mutex_);
        // Repeated calls, and the destructor after an explicit Stop, return here.
        if (!running_ && listenFd_ < 0) return;
        running_ = false;
        // shutdown rather than close makes a blocked accept4 or recv return while the descriptor
        // numbers stay reserved until their owners close them.
        if (listenFd_ >= 0) ::shutdown(listenFd_, SHUT_RDWR);
        for (auto& c : connections_)
            if (c->fd >= 0) ::shutdown(c->fd, SHUT_RDWR);
    }
    // Wakes every SleepFor at once, which ends delays, trickles and holds early.
    stopped_.notify_all();
    // The accept thread is joined first so no connection can be added after the list is taken
    // below.
    if (acceptThread_.joinable()) acceptThread_.join();
    std::list<std::unique_ptr<Connection>> left;
    {
        std::lock_guard lock(mutex_);
        // The connection threads are joined outside the lock, because each Serve takes mutex_ to
        // close its socket before finishing.
        left.swap(connections_);
    }
    for (auto& c : left) {
        if (c->thread.joinable()) c->thread.join();
    }
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
}

// Returns true when the full time passed with the server running, and false as soon as Stop clears
// running_.
bool SimHttpServer::SleepFor(std::chrono::milliseconds d) {
    std::unique_lock lock(mutex_);
    return !stopped_.wait_for(lock, d, [this] { return !running_.load(); });
}

// A gap of zero or less sends everything at once. Otherwise each byte is followed by a sleep, so a
// 100-byte head at 1000 ms takes about 100 seconds.
bool SimHttpServer::SendPaced(int fd, std::string_view data, std::chrono::milliseconds gap) {
    if (gap.count() <= 0) return SendAll(fd, data);
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (!SendAll(fd, data.substr(i, 1))) return false;
        if (!SleepFor(gap)) return false;
    }
    return true;
}

bool SimHttpServer::Write(int fd, const HttpReplyOut& reply, bool keepAlive) {
    if (!SendPaced(fd, FormatHead(reply, keepAlive), reply.trickle) ||
        !SendPaced(fd, reply.body, reply.trickle))
        return false;
    if (reply.fillLength > 0) {
        // One buffer of at most 64 KiB is reused for every piece, so a 4G fill never sits in
        // memory.
        const std::string piece(std::min<std::size_t>(reply.fillLength, 64 * 1024), reply.fill);
        for (std::size_t left = reply.fillLength; left > 0;) {
            const std::size_t n = std::min(left, piece.size());
            // Checks running_ between pieces so Stop can end a large fill without waiting for the
            // whole of it.
            if (!running_ || !SendPaced(fd, std::string_view(piece).substr(0, n), reply.trickle))
                return false;
            left -= n;
        }
    }
    return SendPaced(fd, reply.tail, reply.trickle);
}

// Returns when the limit passes, the client closes, or the server stops; the caller then closes
// the connection without a reply.
void SimHttpServer::Hold(int fd, std::chrono::milliseconds limit) {
    // Short naps so a client that gives up frees its thread; Stop() wakes the nap at once.
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0 || PeerGone(fd)) return;
        if (!SleepFor(std::min(left, std::chrono::milliseconds(100)))) return;
    }
}

// Joins only connections whose Serve has finished. It collects them under the lock and joins
// outside it, so a joining thread never blocks Serve's own locked cleanup.
void SimHttpServer::ReapFinished() {
    std::list<std::unique_ptr<Connection>> finished;
    {
        std::lock_guard lock(mutex_);
        for (auto it = connections_.begin(); it != connections_.end();) {
            if ((*it)->done) {
                finished.push_back(std::move(*it));
                it = connections_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& c : finished) c->thread.join();
}

void SimHttpServer::AcceptLoop() {
    while (running_) {
        // Any error other than EINTR or ECONNABORTED ends the loop; this is what Stop's shutdown
        // of the listener triggers.
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            break;  // the listener was shut down
        }
        const int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        ReapFinished();
        std::lock_guard lock(mutex_);
        // Checked again under the lock, because Stop may have run between accept4 and here; the
        // new socket is closed instead of served.
        if (!running_) {
            ::close(fd);
            break;
        }
        auto conn = std::make_unique<Connection>();
        conn->fd = fd;
        // The list node owns the Connection until it is reaped or Stop joins it, so the raw
        // pointer given to the thread stays valid while Serve runs.
        Connection* raw = conn.get();
        connections_.push_back(std::move(conn));
        raw->thread = std::thread([this, raw] { Serve(*raw); });
    }
}

void SimHttpServer::Serve(Connection& conn) {
    std::string buf;
    bool keepAlive = true;
    while (keepAlive && running_) {
        std::size_t headerEnd;
        // Bytes read past the blank line stay in buf and become the start of the next request on a
        // kept-alive connection.
        while ((headerEnd = buf.find("\r\n\r\n")) == std::string::npos) {
            if (buf.size() > kMaxHeaderBytes || !ReadMore(conn.fd, buf)) {
                keepAlive = false;
                break;
            }
        }
        if (!keepAlive) break;

        HttpRequestIn req;
        const std::string head = buf.substr(0, headerEnd);
        buf.erase(0, headerEnd + 4);
        std::size_t lineEnd = head.find("\r\n");
        const std::string requestLine = head.substr(0, lineEnd);
        const std::size_t sp1 = requestLine.find(' ');
        // Splitting at the first and last space leaves the method, the target and the version; a
        // line with a single space is dropped as malformed.
        const std::size_t sp2 = requestLine.rfind(' ');
        if (sp1 == std::string::npos || sp2 <= sp1) break;
        req.method = requestLine.substr(0, sp1);
        const std::string target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
        const std::string version = requestLine.substr(sp2 + 1);
        const std::size_t q = target.find('?');
        req.path = target.substr(0, q);
        if (q != std::string::npos) req.query = target.substr(q + 1);
        while (lineEnd != std::string::npos) {
            const std::size_t start = lineEnd + 2;
            lineEnd = head.find("\r\n", start);
            const std::string line =
                head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
            const std::size_t colon = line.find(':');
            // Header lines without a colon are skipped rather than failing the request.
            if (colon == std::string::npos) continue;
            req.headers.emplace_back(line.substr(0, colon), Trim(std::string_view(line).substr(colon + 1)));
        }

        // Only Content-Length bodies are read, so a chunked request gets 411 Length Required and
        // the connection is closed.
        if (EqualsIgnoreCase(req.Header("Transfer-Encoding"), "chunked")) {
            HttpReplyOut r;
            r.status = 411;
            SendAll(conn.fd, FormatHead(r, false));
            break;
        }
        std::size_t length = 0;
        if (const std::string cl = req.Header("Content-Length"); !cl.empty()) {
            try {
                length = std::stoul(cl);
            } catch (const std::exception&) {
                // An unparsable Content-Length closes the connection, since the body boundary is
                // unknown.
                break;
            }
        }
        if (length > kMaxBodyBytes) break;
        // Answers an Expect: 100-continue client before reading the body, so it does not pause
        // waiting for permission to send.
        if (length > 0 && EqualsIgnoreCase(req.Header("Expect"), "100-continue"))
            SendAll(conn.fd, "HTTP/1.1 100 Continue\r\n\r\n");
        while (buf.size() < length) {
            if (!ReadMore(conn.fd, buf)) {
                keepAlive = false;
                break;
            }
        }
        if (!keepAlive) break;
        req.body = buf.substr(0, length);
        buf.erase(0, length);

        // HTTP/1.1 stays open unless the client asks for close; any other version stays open only
        // if it asks for keep-alive.
        keepAlive = version == "HTTP/1.1" ? !EqualsIgnoreCase(req.Header("Connection"), "close")
                                          : EqualsIgnoreCase(req.Header("Connection"), "keep-alive");
        HttpReplyOut reply;
        try {
            reply = handler_(req);
        } catch (const std::exception& e) {
            reply = HttpReplyOut{};
            reply.status = 500;
            reply.headers = {{"Content-Type", "text/plain; charset=utf-8"}};
            reply.body = std::string("simulator fault: ") + e.what();
        }
        if (reply.silent) {
            // A silent reply writes nothing, holds the socket for the limit and then closes it.
            Hold(conn.fd, reply.holdFor);
            break;
        }
        // After a short body the connection must close; otherwise the client would keep waiting
        // for the announced bytes.
        if (reply.cutShort) keepAlive = false;
        if (!Write(conn.fd, reply, keepAlive)) break;
    }
    {
        // Closed under mutex_ so Stop never shuts down a descriptor number that has already been
        // closed and reused. done is set afterwards, so the reaper only joins a thread that has
        // finished its cleanup.
        std::lock_guard lock(mutex_);
        ::shutdown(conn.fd, SHUT_RDWR);
        ::close(conn.fd);
        conn.fd = -1;
    }
    conn.done = true;
}

}  // namespace od::sim
