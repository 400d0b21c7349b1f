#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pendrel::test
{
/** One request as the server received it. */
struct HttpRequest
{
    std::string method;
    std::string target;             // path and query as sent
    std::string path;               // before "?"
    std::vector<std::string> query; // decoded "name=value" pairs, in order
    std::vector<std::string> headerLines;
    bool hadBody = false;
    int serverPort = 0;

    /** The value of a header (name compared without letter case), or empty. */
    std::string header (const std::string& name) const;
};

/** What the server does with one request. */
struct HttpReply
{
    enum class Kind
    {
        respond,       // status line, headers, body, then close
        silent,        // read the request, then never answer
        trickleHeader, // start a header line and keep it growing slowly, forever
        endlessBody    // a 200 whose body goes on for `endlessBytes`
    };

    Kind kind = Kind::respond;
    int status = 200;
    std::vector<std::string> headers;
    std::string body;
    size_t endlessBytes = 10u * 1024u * 1024u;

    static HttpReply ok (std::string body);
    static HttpReply withStatus (int status, std::string body = {});
    static HttpReply redirect (int status, std::string location);
    static HttpReply of (Kind kind);
};

/** A small HTTP/1.1 server on 127.0.0.1 and a free port, for tests only.

    It handles one connection at a time on its own thread, answers each
    request as the script says, and records what it received. Everything is
    bounded: it accepts at most a few dozen connections, stops by itself after
    a minute, and every wait inside it is limited and watches for stop(). */
class LoopbackHttpServer
{
public:
    using Script = std::function<HttpReply (const HttpRequest&)>;

    explicit LoopbackHttpServer (Script script);
    ~LoopbackHttpServer();

    /** The port it listens on; 0 when it could not be started. */
    int port() const noexcept { return boundPort; }

    /** "http://127.0.0.1:<port>" + path. */
    std::string url (const std::string& path) const;

    /** Connections accepted so far, whether or not a request followed. */
    int connectionsAccepted() const noexcept { return accepted; }

    /** The requests received so far. */
    std::vector<HttpRequest> requests() const;

    /** Ends the server and waits for its thread. */
    void stop();

private:
    void serve();
    void handle (int connection);
    bool readRequest (int connection, HttpRequest& request);
    bool sendAll (int connection, const std::string& bytes);
    bool peerStillThere (int connection);
    bool keepGoing() const;

    Script script;
    int listener = -1;
    int boundPort = 0;
    std::atomic<bool> stopping{false};
    std::atomic<int> accepted{0};
    mutable std::mutex recordLock;
    std::vector<HttpRequest> received;
    std::thread thread;
    long long startedAtMs = 0;
};

/** A loopback port that nothing listens on for as long as this lives: the
    port stays bound but never listens, so a connection is refused and no
    other program (a server of another test running beside this one) can
    take the port meanwhile. */
class ClosedLoopbackPort
{
public:
    ClosedLoopbackPort();
    ~ClosedLoopbackPort();
    ClosedLoopbackPort (const ClosedLoopbackPort&) = delete;
    ClosedLoopbackPort& operator= (const ClosedLoopbackPort&) = delete;

    /** 0 when no port could be bound. */
    int port() const { return boundPort; }

private:
    int socketHandle = -1;
    int boundPort = 0;
};
} // namespace pendrel::test
