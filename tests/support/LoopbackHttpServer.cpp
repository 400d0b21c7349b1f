/*
 * Serves scripted HTTP replies from a plain IPv4 socket. The constructor binds, listens and starts
 * the thread that runs serve(); each connection passes through handle(), which reads the request,
 * records it, asks the script for a reply and plays out that reply's kind. The script therefore
 * runs on the server's thread, and what it shares with the test needs its own synchronisation.
 * Accepting and reading poll in short slices, so that keepGoing() is asked again between them.
 * Other threads see the recorded requests through `recordLock` and the connection count through an
 * atomic.
 */
#include "tests/support/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace pendrel::test
{
namespace
{
constexpr int mostConnections = 48;
constexpr long long serverLifetimeMs = 60'000;
constexpr long long connectionLifetimeMs = 20'000;
constexpr long long requestReadMs = 3'000;
constexpr int pollSliceMs = 20;
constexpr size_t largestRequest = 16 * 1024;
constexpr int trickleBytes = 20;
constexpr int trickleEveryMs = 50; // 400 bytes a second: fast enough for curl's low-speed rule
constexpr size_t endlessChunk = 64 * 1024;

long long nowMs()
{
    using namespace std::chrono;
    // The steady clock keeps deadlines unaffected by changes to the system time.
    return duration_cast<milliseconds> (steady_clock::now().time_since_epoch()).count();
}

const char* reasonFor (int status)
{
    switch (status)
    {
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 304:
            return "Not Modified";
        case 307:
            return "Temporary Redirect";
        case 308:
            return "Permanent Redirect";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

int hexValue (char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Turns '+' into a space and %XX into one byte; a '%' without two hex digits after it stays as it
// is. So "a%2Bb+c" becomes "a+b c", and "100%" is unchanged.
std::string percentDecode (const std::string& text)
{
    std::string out;

    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '+')
            out += ' ';
        else if (text[i] == '%' && i + 2 < text.size() && hexValue (text[i + 1]) >= 0 && hexValue (text[i + 2]) >= 0)
        {
            out += (char) (hexValue (text[i + 1]) * 16 + hexValue (text[i + 2]));
            i += 2;
        }
        else
            out += text[i];
    }

    return out;
}

std::string lowerCase (std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char above 127 can be.
    std::transform (text.begin(), text.end(), text.begin(), [] (unsigned char c) { return (char) std::tolower (c); });
    return text;
}
} // namespace

std::string HttpRequest::header (const std::string& name) const
{
    // The colon is part of the comparison, so asking for "Host" does not match a line starting
    // "Hostname:". The first matching line wins, and a header with a blank value looks the same as
    // a missing one.
    const std::string wanted = lowerCase (name) + ":";

    for (const auto& line : headerLines)
        if (lowerCase (line.substr (0, wanted.size())) == wanted)
        {
            const auto start = line.find_first_not_of (' ', wanted.size());
            return start == std::string::npos ? std::string() : line.substr (start);
        }

    return {};
}

HttpReply HttpReply::ok (std::string body)
{
    HttpReply reply;
    reply.body = std::move (body);
    return reply;
}

HttpReply HttpReply::withStatus (int status, std::string body)
{
    HttpReply reply;
    reply.status = status;
    reply.body = std::move (body);
    return reply;
}

HttpReply HttpReply::redirect (int status, std::string location)
{
    HttpReply reply;
    reply.status = status;
    reply.headers.push_back ("Location: " + location);
    return reply;
}

HttpReply HttpReply::of (Kind kind)
{
    HttpReply reply;
    reply.kind = kind;
    return reply;
}

//==============================================================================
LoopbackHttpServer::LoopbackHttpServer (Script scriptToUse)
    : script (std::move (scriptToUse))
{
    // Close-on-exec stops a child process from inheriting the listener and keeping the port open
    // after stop().
    listener = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);

    if (listener < 0)
        return;

    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port 0 lets the system pick a free port; getsockname below reads back which one it was.
    address.sin_port = 0;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);

    socklen_t length = sizeof (address);

    if (::bind (listener, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0 ||
        ::listen (listener, 8) != 0 || ::getsockname (listener, reinterpret_cast<sockaddr*> (&address), &length) != 0)
    {
        ::close (listener);
        // Back to -1 so that stop() does not close the descriptor a second time; `boundPort` is
        // still 0, which reports the failure.
        listener = -1;
        return;
    }

    // Both members are plain values that the thread reads without a lock, so they must be set
    // before it starts. With `startedAtMs` still 0, keepGoing() could find the lifetime already
    // used up.
    boundPort = ntohs (address.sin_port);
    startedAtMs = nowMs();
    thread = std::thread ([this] { serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // Destroying a std::thread that is still joinable would end the program, so the thread is
    // joined here at the latest.
    stop();
}

std::string LoopbackHttpServer::url (const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string (boundPort) + path;
}

std::vector<HttpRequest> LoopbackHttpServer::requests() const
{
    const std::lock_guard<std::mutex> hold (recordLock);
    return received;
}

void LoopbackHttpServer::stop()
{
    // The order matters: raise the flag, join, then close, since the thread may be polling the
    // listener until it has ended. A second call finds nothing to join and no listener to close.
    // The script must not call this, as the thread would then be joining itself.
    stopping = true;

    if (thread.joinable())
        thread.join();

    if (listener >= 0)
    {
        ::close (listener);
        listener = -1;
    }
}

bool LoopbackHttpServer::keepGoing() const
{
    return !stopping && nowMs() - startedAtMs < serverLifetimeMs;
}

void LoopbackHttpServer::serve()
{
    // A poll that times out or an accept that fails does not use up one of the permitted
    // connections; it only leads back to the loop's condition.
    for (int served = 0; served < mostConnections && keepGoing();)
    {
        pollfd waiting{listener, POLLIN, 0};

        if (::poll (&waiting, 1, pollSliceMs) <= 0)
            continue;

        const int connection = ::accept4 (listener, nullptr, nullptr, SOCK_CLOEXEC);

        if (connection < 0)
            continue;

        ++served;
        ++accepted;
        handle (connection);
        ::close (connection);
    }
}

bool LoopbackHttpServer::readRequest (int connection, HttpRequest& request)
{
    std::string raw;
    // The deadline covers the whole request head, not each read, so a client sending a byte at a
    // time cannot extend it.
    const long long deadline = nowMs() + requestReadMs;

    while (raw.find ("\r\n\r\n") == std::string::npos)
    {
        // The size is tested before the next read, so `raw` can pass the 16384 byte limit by one
        // buffer, up to 18432 bytes.
        if (raw.size() > largestRequest || nowMs() > deadline || !keepGoing())
            return false;

        pollfd waiting{connection, POLLIN, 0};

        if (::poll (&waiting, 1, pollSliceMs) <= 0)
            continue;

        char buffer[2048];
        const ssize_t got = ::recv (connection, buffer, sizeof (buffer), 0);

        if (got <= 0)
            return false;

        raw.append (buffer, (size_t) got);
    }

    const size_t headEnd = raw.find ("\r\n\r\n");
    std::vector<std::string> lines;

    for (size_t start = 0; start < headEnd;)
    {
        const size_t end = std::min (raw.find ("\r\n", start), headEnd);
        lines.push_back (raw.substr (start, end - start));
        start = end + 2;
    }

    // Input that starts with the blank line has its head end at 0 and yields no lines; front()
    // below needs at least one.
    if (lines.empty())
        return false;

    const std::string& requestLine = lines.front();
    const size_t firstSpace = requestLine.find (' ');
    // Without any space, `firstSpace + 1` wraps round to 0 and this search fails too; both results
    // are tested together below. "GET /a?x=1 HTTP/1.1" gives the method "GET" and the target
    // "/a?x=1".
    const size_t secondSpace = requestLine.find (' ', firstSpace + 1);

    if (firstSpace == std::string::npos || secondSpace == std::string::npos)
        return false;

    request.method = requestLine.substr (0, firstSpace);
    request.target = requestLine.substr (firstSpace + 1, secondSpace - firstSpace - 1);
    request.headerLines.assign (lines.begin() + 1, lines.end());
    // The body is not collected, only inferred: from bytes beyond the four-character terminator
    // that arrived along with the head, or from a Content-Length header of any value, 0 included.
    request.hadBody = raw.size() > headEnd + 4 || !request.header ("Content-Length").empty();
    request.serverPort = boundPort;

    const size_t question = request.target.find ('?');
    // Without a '?' the count is npos, and the path is the whole target.
    request.path = request.target.substr (0, question);

    if (question != std::string::npos)
    {
        const std::string query = request.target.substr (question + 1);

        // The <= keeps empty entries: "a=1&" yields "a=1" and "", and a target ending in '?'
        // yields one empty string.
        for (size_t start = 0; start <= query.size();)
        {
            size_t end = query.find ('&', start);

            if (end == std::string::npos)
                end = query.size();

            // Splitting comes before decoding, so an encoded %26 stays inside its value instead of
            // separating two pairs.
            request.query.push_back (percentDecode (query.substr (start, end - start)));
            start = end + 1;
        }
    }

    return true;
}

bool LoopbackHttpServer::sendAll (int connection, const std::string& bytes)
{
    for (size_t sent = 0; sent < bytes.size();)
    {
        if (!keepGoing())
            return false;

        pollfd waiting{connection, POLLOUT, 0};

        if (::poll (&waiting, 1, pollSliceMs) <= 0)
            continue;

        // MSG_NOSIGNAL turns a write to a closed connection into an error return; the default
        // SIGPIPE would end the whole test program. A partial write advances `sent`, and the loop
        // carries on from there.
        const ssize_t wrote = ::send (connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);

        if (wrote <= 0)
            return false;

        sent += (size_t) wrote;
    }

    return true;
}

bool LoopbackHttpServer::peerStillThere (int connection)
{
    pollfd waiting{connection, POLLIN, 0};

    // Nothing to read means the client is still connected. When the socket is readable, recv tells
    // the cases apart: 0 is a close, a negative result an error, and more than 0 is further client
    // data, which is thrown away.
    if (::poll (&waiting, 1, 0) <= 0)
        return true;

    char buffer[256];
    return ::recv (connection, buffer, sizeof (buffer), MSG_DONTWAIT) > 0;
}

void LoopbackHttpServer::handle (int connection)
{
    HttpRequest request;

    if (!readRequest (connection, request))
        return;

    {
        // Recording comes before the reply, so a client that has its answer can already find its
        // request in requests(). The lock is released before the script runs, which lets the
        // script call requests() without deadlocking.
        const std::lock_guard<std::mutex> hold (recordLock);
        received.push_back (request);
    }

    // An empty script answers 404 to everything. The connection's deadline starts only once the
    // script has returned.
    const HttpReply reply = script ? script (request) : HttpReply::withStatus (404);
    const long long deadline = nowMs() + connectionLifetimeMs;

    switch (reply.kind)
    {
        case HttpReply::Kind::respond:
        {
            // A header ahead of the script's own, as real servers send (the
            // framework's curl transport loses the first header line).
            std::string head = "HTTP/1.1 " + std::to_string (reply.status) + " " + reasonFor (reply.status) + "\r\n" +
                               "Server: loopback-test\r\n";

            for (const auto& line : reply.headers)
                head += line + "\r\n";

            // HTTP gives these two statuses no body, so no length is announced.
            if (reply.status != 204 && reply.status != 304)
                head += "Content-Length: " + std::to_string (reply.body.size()) + "\r\n";

            head += "Connection: close\r\n\r\n";
            sendAll (connection, head + reply.body);
            ::shutdown (connection, SHUT_WR);
            return;
        }

        case HttpReply::Kind::silent:
            // Holds the connection until the client leaves, the server stops or 20 seconds pass.
            // Other clients wait in the listen queue meanwhile, as connections are handled one by
            // one.
            while (keepGoing() && nowMs() < deadline && peerStillThere (connection))
                std::this_thread::sleep_for (std::chrono::milliseconds (pollSliceMs));
            return;

        case HttpReply::Kind::trickleHeader:
        {
            // No line end follows this text, so the client never sees the header finish. One drip
            // every 50 ms over 20 seconds makes about 400 drips, or 8000 bytes.
            if (!sendAll (connection, "HTTP/1.1 200 OK\r\nX-Slow: "))
                return;

            const std::string drip (trickleBytes, 'a');

            while (keepGoing() && nowMs() < deadline && peerStillThere (connection))
            {
                if (::send (connection, drip.data(), drip.size(), MSG_NOSIGNAL) <= 0)
                    return;

                std::this_thread::sleep_for (std::chrono::milliseconds (trickleEveryMs));
            }

            return;
        }

        case HttpReply::Kind::endlessBody:
        {
            // No length is given, so the client has to read until the connection closes; the JSON
            // string opened here is never closed.
            if (!sendAll (
                    connection,
                    "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n{\"latest\":\""))
                return;

            const std::string chunk (endlessChunk, '9');

            // The total is rounded up to whole chunks: the default 10 MiB takes 160 chunks of 64
            // KiB, while `endlessBytes` of 1 still sends a full chunk.
            for (size_t sent = 0; sent < reply.endlessBytes && nowMs() < deadline; sent += chunk.size())
                if (!sendAll (connection, chunk))
                    return;

            return;
        }
    }
}

ClosedLoopbackPort::ClosedLoopbackPort()
{
    socketHandle = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);

    if (socketHandle < 0)
        return;

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    socklen_t length = sizeof (address);

    // The zeroed address leaves the port at 0, so the system picks one. If either call fails,
    // `boundPort` stays 0 and the destructor still closes the socket.
    if (::bind (socketHandle, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0 &&
        ::getsockname (socketHandle, reinterpret_cast<sockaddr*> (&address), &length) == 0)
        boundPort = ntohs (address.sin_port);
}

ClosedLoopbackPort::~ClosedLoopbackPort()
{
    if (socketHandle >= 0)
        ::close (socketHandle);
}
} // namespace pendrel::test
