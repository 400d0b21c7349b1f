#pragma once

#include "updates/Checker.h"

namespace ostrel::updates
{
/** This product's code in update requests and settings keys. */
constexpr const char* productCode = "Tvd1";

/** The version of this build ("1.1.19"). */
juce::String productVersion();

/** The update service of this build: the build setting PENDREL_UPDATE_ENDPOINT
    (a CMake cache variable). Empty by default, and then no check ever reaches
    the network. */
juce::String productEndpoint();

/** The shared checker, configured for this product. Whoever shows update
    notices keeps the pointer and calls maybeCheck() when it suits it. */
std::shared_ptr<Checker> productChecker();
} // namespace ostrel::updates
