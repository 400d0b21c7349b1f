/*
 * Sets up the shared checker with this product's endpoint, code and version; a test override,
 * while set, takes the place of the built-in endpoint.
 */
#include "updates/ProductChecker.h"

#ifndef PENDREL_UPDATE_ENDPOINT
#define PENDREL_UPDATE_ENDPOINT ""
#endif

namespace ostrel::updates
{
namespace
{
std::optional<juce::String>& endpointForTesting()
{
    static std::optional<juce::String> endpoint;
    return endpoint;
}
} // namespace

void detail::setProductEndpointForTesting (std::optional<juce::String> endpoint)
{
    endpointForTesting() = std::move (endpoint);
}

juce::String productVersion()
{
    return JucePlugin_VersionString;
}

juce::String productEndpoint()
{
    if (const auto& forTesting = endpointForTesting())
        return *forTesting;
    return PENDREL_UPDATE_ENDPOINT;
}

std::shared_ptr<Checker> productChecker()
{
    auto checker = Checker::getShared();
    // Runs on each call, so a changed test endpoint is picked up at the next one.
    checker->configure (productEndpoint(), productCode, productVersion());
    return checker;
}
} // namespace ostrel::updates
