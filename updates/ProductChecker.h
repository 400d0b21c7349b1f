#pragma once

#include "processor/dsp/SavedNames.h"
#include "updates/Checker.h"

#include <optional>

namespace ostrel::updates
{
/** This product's code in update requests and settings keys. */
constexpr const char* productCode = savednames::productCode;

/** The version of this build ("1.1.19"). */
juce::String productVersion();

/** The update service of this build: the build setting PENDREL_UPDATE_ENDPOINT
    (a CMake cache variable). Empty by default, and then no check ever reaches
    the network. */
juce::String productEndpoint();

namespace detail
{
/** Tests only, on the message thread: while set, productEndpoint() returns
    this instead of the build setting (a loopback server's address); an empty
    optional goes back to the build setting. */
void setProductEndpointForTesting (std::optional<juce::String> endpoint);
} // namespace detail

/** The shared checker, configured for this product. Whoever shows update
    notices keeps the pointer and calls maybeCheck() when it suits it. */
std::shared_ptr<Checker> productChecker();
} // namespace ostrel::updates
