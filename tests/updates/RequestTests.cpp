/*
 * Runs whole checks against a server on the loopback address and compares the requests that
 * arrived, the notice held by the checker and the values in the settings. A test first starts the
 * server with a script that picks the reply, since the endpoint is built from the server's port,
 * and then runs a check through the fixture. Checks that hang are started by hand, so that the
 * test can end them midway. On teardown the checker goes before the server, because a check may
 * still be using the connection.
 */
#include "tests/updates/CheckerFixture.h"
#include "tests/support/LoopbackHttpServer.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace pendrel::test
{
namespace
{
// The spaces around the version are intended: the tests expect "1.2.0", so they also cover
// trimming.
constexpr const char* goodAnswer = R"({"latest":" 1.2.0 ","page":"https://p/","download":{"linux":"https://d/"}})";

/** A hanging check ended by the test ends before this: the loopback server
    itself ends a connection after 20 s, and a busy machine may be slow. */
constexpr double hangingCheckEndedBeforeS = 15.0;

// Uses the steady clock, so an adjustment of the system time during a test cannot distort the
// result.
double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

struct CountingListener : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override
    {
        ++count;
        onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
    }

    int count = 0;
    // Stays false once a single call came from another thread. It starts as true, so it says
    // something only when count is above 0.
    bool onMessageThread = true;
};

class RequestTest : public CheckerTest
{
protected:
    void serve (LoopbackHttpServer::Script script)
    {
        server = std::make_unique<LoopbackHttpServer> (std::move (script));
        ASSERT_NE (server->port(), 0);
    }

    void serveAlways (HttpReply reply)
    {
        // The reply is copied into the script, which is called after this function has returned.
        serve ([reply] (const HttpRequest&) { return reply; });
    }

    /** Starts a check against a server that never finishes its answer and
        waits until the request has arrived. */
    /** A check whose answer never ends. Its watchdog is set beyond the
        server's own limit on a connection, so only what the test does ends the
        check before the server does. */
    void startHangingCheck()
    {
        serveAlways (HttpReply::of (HttpReply::Kind::trickleHeader));
        // No runOverride is set, so the check makes a real request.
        auto hooks = Checker::TestHooks();
        // Ten minutes, against the server's limit of 20 s.
        hooks.watchdogMs = 10 * 60'000;
        checker->setTestHooks (hooks);
        checker->configure (endpoint(), code, version);

        ASSERT_TRUE (checker->maybeCheck());
        // Waiting for the request ensures that the caller ends an exchange in flight and not a
        // check that has yet to connect.
        ASSERT_TRUE (pumpUntil ([this] { return server->requests().size() == 1; }));
    }

    juce::String endpoint (const std::string& path = "/api/updates") const { return server->url (path); }

    // The order has to be explicit. Left to the destructors, the server would go first, as members
    // of the derived class are destroyed before those of the base.
    void TearDown() override
    {
        CheckerTest::TearDown();
        server.reset();
    }

    std::unique_ptr<LoopbackHttpServer> server;
};

//==============================================================================
TEST_F (RequestTest, GoodAnswerIsStoredAnnouncedOnceAndAskedForAsAgreed)
{
    serveAlways (HttpReply::ok (goodAnswer));

    CountingListener listener;
    checker->addChangeListener (&listener);

    const auto before = juce::Time::currentTimeMillis();
    EXPECT_TRUE (checkOnce (endpoint()));
    // JUCE delivers change messages asynchronously through the message loop, so the listener may
    // not have been called yet when the check has ended.
    EXPECT_TRUE (pumpUntil ([&] { return listener.count > 0; }));
    // Leaves time for a second announcement to arrive; without it the count of 1 below could be
    // read too early.
    pumpMessages (50);
    // The listener lives on the stack and must be taken off before it goes out of scope.
    checker->removeChangeListener (&listener);

    EXPECT_EQ (listener.count, 1);
    EXPECT_TRUE (listener.onMessageThread);

    const auto notice = checker->notice();
    EXPECT_EQ (notice.latest, "1.2.0");
    EXPECT_EQ (notice.page, "https://p/");
    EXPECT_EQ (notice.download, "https://d/");
    EXPECT_GE (notice.checkedAt, before);
    EXPECT_TRUE (checker->isNewer());

    EXPECT_EQ (stored ("latest"), "1.2.0");
    EXPECT_EQ (stored ("page"), "https://p/");
    EXPECT_EQ (stored ("download"), "https://d/");
    EXPECT_EQ (stored ("checkedAt"), juce::String (notice.checkedAt));

    const auto requests = server->requests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].method, "GET");
    EXPECT_EQ (requests[0].path, "/api/updates");
    // The comparison covers the order of the parameters too, and that there are no others.
    EXPECT_EQ (requests[0].query, (std::vector<std::string>{"product=Tvd1", "platform=linux", "version=1.1.19"}));
    EXPECT_EQ (requests[0].header ("Accept"), "application/json");
    EXPECT_FALSE (requests[0].hadBody);

    // The next check is a day away.
    EXPECT_FALSE (checker->maybeCheck());
}

TEST_F (RequestTest, StoredNoticeReachesTheNextInstance)
{
    serveAlways (HttpReply::ok (goodAnswer));
    ASSERT_TRUE (checkOnce (endpoint()));

    // Both shared objects are released, so what the new ones find has to come from the settings
    // file and not from memory.
    checker.reset();
    settings.reset();
    settings = Settings::getShared();
    checker = Checker::getShared();
    // Settings keys contain the product code, so the stored notice cannot be found before
    // configure() names the product.
    EXPECT_EQ (checker->notice().latest, "");

    checker->configure (endpoint(), code, version);
    EXPECT_EQ (checker->notice().latest, "1.2.0");
    EXPECT_EQ (checker->notice().download, "https://d/");
    EXPECT_GT (checker->notice().checkedAt, 0);
}

TEST_F (RequestTest, ProductCodeIsEscapedInTheQuery)
{
    serveAlways (HttpReply::ok (R"({"latest":"2"})"));
    // Holds a space, a letter outside ASCII, "&" and "=". If it were sent unescaped, "&x=1" would
    // arrive as a fourth parameter instead of as part of the product.
    const juce::String product = juce::String::fromUTF8 ("T v \xc3\xa9&x=1");

    EXPECT_TRUE (checkOnce (endpoint(), product));

    const auto requests = server->requests();
    ASSERT_EQ (requests.size(), 1u);
    ASSERT_EQ (requests[0].query.size(), 3u);
    EXPECT_EQ (requests[0].query[0], "product=T v \xc3\xa9&x=1");
    // The settings key takes the product code as it is, without the escaping used in the query.
    EXPECT_EQ (stored ("latest", product), "2");
}

class ByteOrderMarks : public RequestTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P (ByteOrderMarks, AreHonoured)
{
    const std::string json = R"({"latest":"2.5"})";
    std::string body;

    if (GetParam())
    {
        body = "\xff\xfe"; // UTF-16, little-endian

        // The JSON is plain ASCII, so each character becomes its own byte followed by a zero: '{'
        // turns into 7b 00. The 16 characters and the mark make 34 bytes.
        for (char c : json)
            body += std::string{c, '\0'};
    }
    else
    {
        body = "\xef\xbb\xbf" + json;
    }

    serveAlways (HttpReply::ok (body));
    EXPECT_TRUE (checkOnce (endpoint()));
    EXPECT_EQ (checker->notice().latest, "2.5");
}

INSTANTIATE_TEST_SUITE_P (Utf8AndUtf16, ByteOrderMarks, ::testing::Bool());

//==============================================================================
struct FailingAnswer
{
    const char* name;
    HttpReply reply;
};

// Fills the middle so that the result is exactly size bytes long. size must be at least the length
// of start and end together, as the unsigned subtraction would wrap otherwise. For "cutShort" that
// is 20,000 - 21 - 2 = 19,977 fill characters.
std::string padded (const std::string& start, size_t size, char fill, const std::string& end)
{
    return start + std::string (size - start.size() - end.size(), fill) + end;
}

class FailingAnswers : public RequestTest, public ::testing::WithParamInterface<FailingAnswer>
{
};

TEST_P (FailingAnswers, CountAsAFailedCheckAndStoreNothing)
{
    serveAlways (GetParam().reply);

    auto hooks = Checker::TestHooks();
    hooks.connectTimeoutMs = 1'000; // the silent server is given up on after a second
    checker->setTestHooks (hooks);

    EXPECT_FALSE (checkOnce (endpoint())) << GetParam().name;
    EXPECT_EQ (checker->backoffState().failures, 1);
    EXPECT_EQ (checker->notice().latest, "");
    // This includes "checkedAt": a failed check must not count as the day's check, since its retry
    // is paced by the back-off instead.
    EXPECT_TRUE (nothingStored());
}

// Several cases carry content that would pass otherwise, so that only one thing can fail them. The
// 404 and 500 replies have a good body, which leaves the status. "cutShort" is valid JSON as a
// whole, which leaves its size, and the first 14 bytes of "tooBigEvenIfItsStartParses" are a
// complete answer followed only by spaces. The names become test names and may therefore contain
// only letters and digits.
INSTANTIATE_TEST_SUITE_P (
    Table, FailingAnswers,
    ::testing::Values (
        FailingAnswer{"status204", HttpReply::withStatus (204)},
        FailingAnswer{"status304", HttpReply::withStatus (304)},
        FailingAnswer{"status404", HttpReply::withStatus (404, R"({"latest":"2"})")},
        FailingAnswer{"status500", HttpReply::withStatus (500, R"({"latest":"2"})")},
        FailingAnswer{"empty200", HttpReply::ok ("")}, FailingAnswer{"array", HttpReply::ok ("[1]")},
        FailingAnswer{"string", HttpReply::ok (R"("2")")}, FailingAnswer{"garbage", HttpReply::ok ("garbage")},
        FailingAnswer{"noVersion", HttpReply::ok (R"({"page":"https://p/"})")},
        FailingAnswer{"objectVersion", HttpReply::ok (R"({"latest":{}})")},
        FailingAnswer{"arrayVersion", HttpReply::ok (R"({"latest":[1]})")},
        FailingAnswer{"implausibleVersion", HttpReply::ok (R"({"latest":"<script>"})")},
        FailingAnswer{"cutShort", HttpReply::ok (padded (R"({"latest":"2","pad":")", 20'000, 'x', R"("})"))},
        FailingAnswer{"tooBigEvenIfItsStartParses", HttpReply::ok (padded (R"({"latest":"2"})", 20'000, ' ', ""))},
        FailingAnswer{"deepNesting", HttpReply::ok (std::string (10'000, '['))},
        FailingAnswer{"endlessBody", HttpReply::of (HttpReply::Kind::endlessBody)},
        FailingAnswer{"silent", HttpReply::of (HttpReply::Kind::silent)},
        FailingAnswer{"redirectWithoutLocation", HttpReply::withStatus (302)},
        FailingAnswer{"redirectToFile", HttpReply::redirect (302, "file:///etc/hostname")},
        FailingAnswer{"redirectToRemotePlainHttp", HttpReply::redirect (301, "http://h/api/updates")}),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

TEST_F (RequestTest, ClosedPortFails)
{
    const ClosedLoopbackPort closed;
    ASSERT_NE (closed.port(), 0);
    EXPECT_FALSE (checkOnce ("http://127.0.0.1:" + juce::String (closed.port()) + "/api/updates"));
    EXPECT_TRUE (nothingStored());
}

TEST_F (RequestTest, EndpointOfAnotherSchemeIsNeverAsked)
{
    // The server would give a good answer, so an endpoint that was asked after all would show up
    // as a success.
    serveAlways (HttpReply::ok (R"({"latest":"2"})"));
    const juce::String port (server->port());

    for (const juce::String& other : {"ftp://127.0.0.1:" + port + "/", "dict://127.0.0.1:" + port + "/",
                                      "gopher://127.0.0.1:" + port + "/", "127.0.0.1:" + port + "/api/updates"})
    {
        // A failure starts the back-off, which would refuse the next endpoint's check. A new
        // instance begins without it, but also without the override, which is set again.
        checker = nullptr;
        checker = Checker::getShared();
        checker->setEnabledOverride (1);
        EXPECT_FALSE (checkOnce (other)) << other;
    }

    // Gives a late connection time to be counted before the test claims that there was none.
    pumpMessages (200);
    EXPECT_EQ (server->connectionsAccepted(), 0);
    EXPECT_TRUE (nothingStored());
}

//==============================================================================
class RedirectChain : public RequestTest, public ::testing::WithParamInterface<int>
{
protected:
    /** "/hop<n>" redirects to "/hop<n-1>"; "/hop0" answers. */
    void serveChain()
    {
        serve (
            [] (const HttpRequest& request)
            {
                // Skips the four characters of "/hop", so "/hop3" gives 3.
                const int hopsLeft = std::stoi (request.path.substr (4));

                if (hopsLeft == 0)
                    return HttpReply::ok (R"({"latest":"3.0"})");

                // Alternates the status so that both kinds are followed: 3 answers 307, 2 answers
                // 302 and 1 answers 307. The port is taken from the request because the script has
                // no access to the server object.
                return HttpReply::redirect (hopsLeft % 2 == 0 ? 302 : 307,
                                            "http://127.0.0.1:" + std::to_string (request.serverPort) + "/hop" +
                                                std::to_string (hopsLeft - 1));
            });
    }
};

TEST_P (RedirectChain, UpToTwoLoopbackHopsAreFollowed)
{
    const int hops = GetParam();
    serveChain();

    EXPECT_EQ (checkOnce (endpoint ("/hop" + std::to_string (hops))), hops <= 2);
    // One hop takes two requests and two hops take three. Three hops also stop at three requests:
    // the third redirect is received but not followed.
    EXPECT_EQ (server->requests().size(), (size_t) juce::jmin (hops + 1, 3));
    EXPECT_EQ (checker->notice().latest, hops <= 2 ? "3.0" : "");
}

INSTANTIATE_TEST_SUITE_P (Hops, RedirectChain, ::testing::Values (1, 2, 3));

TEST_F (RequestTest, RedirectToAnotherSchemeOnLoopbackIsNotFollowed)
{
    serve ([] (const HttpRequest& request)
           { return HttpReply::redirect (302, "ftp://127.0.0.1:" + std::to_string (request.serverPort) + "/x"); });

    EXPECT_FALSE (checkOnce (endpoint()));
    pumpMessages (200);
    // Connections are counted rather than requests, so an FTP client that never sends an HTTP
    // request would be noticed too.
    EXPECT_EQ (server->connectionsAccepted(), 1);
}

//==============================================================================
TEST_F (RequestTest, WatchdogEndsAnExchangeThatNeverFinishes)
{
    serveAlways (HttpReply::of (HttpReply::Kind::trickleHeader));

    auto hooks = Checker::TestHooks();
    // The lower bound on the time below shows that this limit ended the check, and not some
    // earlier failure.
    hooks.watchdogMs = 1'500;
    checker->setTestHooks (hooks);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE (checkOnce (endpoint()));
    const double took = secondsSince (start);

    // Ended by the watchdog's limit, not the default one of 12 s, however busy the machine.
    EXPECT_GE (took, 1.4);
    EXPECT_LT (took, 11.0);
    EXPECT_TRUE (nothingStored());
}

TEST_F (RequestTest, CancelEndsARequestInFlight)
{
    // An ASSERT inside the helper returns only from the helper; this wrapper ends the test as
    // well.
    ASSERT_NO_FATAL_FAILURE (startHangingCheck());

    const auto start = std::chrono::steady_clock::now();
    checker->cancel();
    waitForEnd();

    // Well before the server itself would have ended the connection.
    EXPECT_LT (secondsSince (start), hangingCheckEndedBeforeS);
    // A cancelled check counts as a failure, so the back-off applies to the next one.
    EXPECT_EQ (checker->backoffState().failures, 1);
    EXPECT_TRUE (nothingStored());
}

TEST_F (RequestTest, ReleasingTheLastOwnerEndsAHangingRequest)
{
    ASSERT_NO_FATAL_FAILURE (startHangingCheck());

    const auto start = std::chrono::steady_clock::now();
    // The destructor runs here, so the time measured is how long it takes to end the check. The
    // checker is null from now on, and nothingStored() reads only the settings.
    checker.reset();

    // Well before the server itself would have ended the connection.
    EXPECT_LT (secondsSince (start), hangingCheckEndedBeforeS);
    EXPECT_TRUE (nothingStored());
}

//==============================================================================
/** A TLS server with a certificate no authority signed: the check must fail,
    which shows that certificates are verified. */
TEST_F (RequestTest, SelfSignedCertificateIsRefused)
{
    const juce::File openssl ("/usr/bin/openssl");

    if (!openssl.existsAsFile())
        GTEST_SKIP() << "openssl is not installed";

    const juce::File folder = home.home().getChildFile ("tls");
    ASSERT_TRUE (folder.createDirectory());
    const auto cert = folder.getChildFile ("c.pem").getFullPathName();
    const auto key = folder.getChildFile ("k.pem").getFullPathName();

    juce::ChildProcess makeCertificate;
    ASSERT_TRUE (makeCertificate.start (juce::StringArray{
        openssl.getFullPathName(), "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
        "-nodes", "-subj", "/CN=127.0.0.1", "-days", "1", "-keyout", key, "-out", cert}));
    ASSERT_TRUE (makeCertificate.waitForProcessToFinish (20'000));
    ASSERT_TRUE (juce::File (cert).existsAsFile());

    // The server serves files below its working folder, the query being part of
    // the file name.
    const auto answerFile =
        folder.getChildFile ("api").getChildFile ("updates?product=Tvd1&platform=linux&version=1.1.19");
    ASSERT_TRUE (answerFile.getParentDirectory().createDirectory());
    // Version 9.9 is newer than the fixture's, so an accepted answer would be visible in the
    // notice and in the settings.
    ASSERT_TRUE (answerFile.replaceWithText (R"({"latest":"9.9"})"));

    // Port 0: the server binds a free port itself and names it on its output
    // ("ACCEPT 127.0.0.1:<port>"), so no other program can take the port
    // between choosing it and listening on it.
    const juce::File previousFolder = juce::File::getCurrentWorkingDirectory();
    // The child process inherits the working folder when it starts. The old one is restored before
    // the start is asserted, so a failure does not leave the other tests in this folder.
    folder.setAsCurrentWorkingDirectory();

    juce::ChildProcess tlsServer;
    const bool started =
        tlsServer.start (juce::StringArray{openssl.getFullPathName(), "s_server", "-accept", "127.0.0.1:0", "-cert",
                                           cert, "-key", key, "-WWW", "-naccept", "4"});
    previousFolder.setAsCurrentWorkingDirectory();
    ASSERT_TRUE (started);

    std::atomic<int> announcedPort{0};
    // Reading blocks until the server writes something, so it has its own thread while the test
    // waits with a time limit. Destroying a thread that was not joined ends the program, so no
    // ASSERT may stand between here and the join.
    std::thread outputReader (
        [&tlsServer, &announcedPort]
        {
            // One byte at a time: a larger read waits for more output than
            // the server writes before its first client.
            std::string line;
            char c = 0;

            while (tlsServer.readProcessOutput (&c, 1) == 1)
            {
                if (c != '\n')
                {
                    line += c;
                    continue;
                }

                const std::string prefix = "ACCEPT 127.0.0.1:";

                if (line.rfind (prefix, 0) == 0)
                {
                    announcedPort = std::atoi (line.c_str() + prefix.size());
                    return;
                }

                line.clear();
            }
        });

    const bool listening = pumpUntil ([&announcedPort] { return announcedPort.load() > 0; });
    const int port = announcedPort.load();

    if (!listening)
        tlsServer.kill(); // ends the reader's wait for output

    outputReader.join();

    if (listening)
    {
        // With verification turned off, the curl tool gets the answer: so the
        // checker's failure below is the refused certificate and nothing else.
        const juce::File curlTool ("/usr/bin/curl");

        if (curlTool.existsAsFile())
        {
            juce::ChildProcess insecure;
            ASSERT_TRUE (
                insecure.start (juce::StringArray{curlTool.getFullPathName(), "-sk", "--max-time", "10",
                                                  "https://127.0.0.1:" + juce::String (port) +
                                                      "/api/updates?product=Tvd1&platform=linux&version=1.1.19"}));
            EXPECT_EQ (insecure.readAllProcessOutput().trim(), R"({"latest":"9.9"})");
        }

        EXPECT_FALSE (checkOnce ("https://127.0.0.1:" + juce::String (port) + "/api/updates"));
        EXPECT_EQ (checker->notice().latest, "");
        EXPECT_TRUE (nothingStored());
    }

    // Stops the server before the assertion below can leave the test. That assertion waits until
    // here so that the thread and the process are dealt with first.
    tlsServer.kill();
    ASSERT_TRUE (listening) << "the TLS server did not start";
}
} // namespace
} // namespace pendrel::test
