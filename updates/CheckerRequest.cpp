#include "updates/Checker.h"

#include "platform/WebAddress.h"
#include "toolkit/ui/SharedSettingsFile.h"
#include "updates/AnswerChecks.h"
#include "updates/CheckerInternals.h"
#include "updates/VersionOrder.h"
#include "updates/WatchdogThread.h"

#include <memory>

namespace ostrel::updates
{
namespace
{
constexpr int httpOk = 200;

/** Redirects followed before the check gives up. */
constexpr int mostRedirects = 2;

/** The body is collected up to this size; a real answer is a few hundred
    bytes, so a body that reaches it is refused rather than cut. */
constexpr size_t largestBody = 16'384;
constexpr size_t firstBodyBlock = 256;
constexpr int readChunk = 1'024;

bool isRedirectStatus (int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool isSecureAddress (const juce::String& address)
{
    const auto parts = platform::parseWebAddress (address);
    return parts && parts->scheme == "https";
}

/** A redirect may lead only where the checker may ask in the first place, and
    never from https down to plain http. */
bool mayFollowRedirect (const juce::String& from, const juce::String& to)
{
    if (!answer::isServiceAddress (to))
        return false;

    return isSecureAddress (to) || !isSecureAddress (from);
}

/** Clears the checker's view of a stream when the stream's scope ends, however
    it ends, so that cancel() never reaches a destroyed stream. */
class PublishedStream
{
public:
    PublishedStream (juce::CriticalSection& guard, juce::WebInputStream*& slot, juce::WebInputStream& stream)
        : streamLock (guard)
        , liveStream (slot)
    {
        const juce::ScopedLock hold (streamLock);
        liveStream = &stream;
    }

    ~PublishedStream()
    {
        const juce::ScopedLock hold (streamLock);
        liveStream = nullptr;
    }

private:
    juce::CriticalSection& streamLock;
    juce::WebInputStream*& liveStream;

    JUCE_DECLARE_NON_COPYABLE (PublishedStream)
};
} // namespace

namespace detail
{
void dropUntrustedValues (Checker::Notice& notice)
{
    if (!isPlausibleVersion (notice.latest))
        notice.latest = {};

    if (!answer::isNoticeAddress (notice.page))
        notice.page = {};

    if (!answer::isNoticeAddress (notice.download))
        notice.download = {};
}
} // namespace detail

//==============================================================================
bool Checker::run (WorkerThread& self)
{
    juce::String code, version, address;
    TestHooks hooks;

    {
        const juce::ScopedLock hold (lock);
        code = productCode;
        version = currentVersion;
        address = endpoint;
        hooks = testHooks;
    }

    // No service configured, or one the checker must not ask (another scheme,
    // plain http to a remote host): no request at all, the check just fails.
    if (!answer::isServiceAddress (address))
        return false;

    const auto request = juce::URL (address)
                             .withParameter ("product", code)
                             .withParameter ("platform", platformToken())
                             .withParameter ("version", version);

    juce::String body;

    if (!fetchBody (self, request, hooks, body) || self.exitRequested)
        return false;

    Notice fresh = parseResponse (body, code, version);

    if (fresh.latest.isEmpty())
        return false;

    fresh.checkedAt = wallNowMs();

    if (settings != nullptr)
    {
        using Keys = tovik2::ui::detail::SharedSettingsFile::Keys;

        // One transaction, so that another process never reads a half-written
        // notice. A failed write loses only the copy on disk; the notice is
        // still kept and announced below.
        juce::NamedValueSet stored;
        stored.set (Keys::updates (code, "latest"), fresh.latest);
        stored.set (Keys::updates (code, "page"), fresh.page);
        stored.set (Keys::updates (code, "download"), fresh.download);
        stored.set (Keys::updates (code, "checkedAt"), juce::String (fresh.checkedAt));
        settings->setValues (stored);
    }

    {
        const juce::ScopedLock hold (lock);
        current = fresh;
    }

    sendChangeMessage();
    return true;
}

bool Checker::fetchBody (WorkerThread& self, const juce::URL& address, const TestHooks& hooks, juce::String& body)
{
    ExitListener exitListener (self);
    WatchdogThread watchdog;
    bool watchdogStarted = false;
    bool received = false;
    juce::URL next = address;

    // Redirects are followed here rather than by the transport, which would
    // follow them to any scheme it knows (plain http, ftp, ...).
    for (int hop = 0; hop <= mostRedirects; ++hop)
    {
        const juce::String currentAddress = next.toString (true);
        juce::String location;

        {
            auto stream = std::make_unique<juce::WebInputStream> (next, false);
            stream->withExtraHeaders ("Accept: application/json")
                .withConnectionTimeout (hooks.connectTimeoutMs)
                .withNumRedirectsToFollow (0);

            {
                const juce::ScopedLock hold (streamLock);

                if (self.exitRequested)
                    break;
            }

            const PublishedStream published (streamLock, liveStream, *stream);

            if (!watchdogStarted)
            {
                watchdog.start (hooks.watchdogMs, [this] { cancel(); });
                watchdogStarted = true;
            }

            if (self.exitRequested || !stream->connect (&exitListener))
                break;

            const int status = stream->getStatusCode();

            if (status == httpOk)
            {
                juce::MemoryOutputStream collected (firstBodyBlock);
                char chunk[readChunk];

                while (!self.exitRequested && collected.getDataSize() < largestBody)
                {
                    const int got = stream->read (chunk, readChunk);

                    if (got <= 0)
                        break;

                    collected.write (chunk, (size_t) got);
                }

                body = collected.toString();
                received = !self.exitRequested && collected.getDataSize() < largestBody && body.isNotEmpty();
                break;
            }

            if (!isRedirectStatus (status))
                break;

            // The framework's curl transport drops the first header line of an
            // answer; a Location sent first is not seen, and the check fails
            // rather than going anywhere unchecked.
            location = stream->getResponseHeaders()["Location"].trim();
        }

        if (location.isEmpty() || !mayFollowRedirect (currentAddress, location))
            break;

        next = juce::URL (location);
    }

    watchdog.stop();
    return received && !self.exitRequested;
}

//==============================================================================
Checker::Notice Checker::parseResponse (const juce::String& text, const juce::String& code, const juce::String& version)
{
    Notice parsed;
    parsed.productCode = code;
    parsed.currentVersion = version;

    if (!answer::isSafeToParse (text))
        return parsed;

    juce::var answerValue;

    if (juce::JSON::parse (text, answerValue).failed())
        return parsed;

    const auto* object = answerValue.getDynamicObject();

    if (object == nullptr)
        return parsed;

    const juce::String token = platformToken();
    juce::String latest = answer::textOf (object->getProperty ("latest"));

    if (latest.isEmpty())
        latest = answer::textOf (object->getProperty (juce::Identifier (token + "Version")));

    if (latest.isEmpty())
        latest = answer::textOf (object->getProperty ("version"));

    parsed.latest = latest.trim();
    parsed.page = answer::textOf (object->getProperty ("page")).trim();

    if (const auto* downloads = object->getProperty ("download").getDynamicObject())
        parsed.download = answer::textOf (downloads->getProperty (juce::Identifier (token))).trim();

    detail::dropUntrustedValues (parsed);
    return parsed;
}
} // namespace ostrel::updates
