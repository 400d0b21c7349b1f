#include "updates/ProductChecker.h"

#ifndef PENDREL_UPDATE_ENDPOINT
#define PENDREL_UPDATE_ENDPOINT ""
#endif

namespace ostrel::updates
{
juce::String productVersion()
{
    return JucePlugin_VersionString;
}

juce::String productEndpoint()
{
    return PENDREL_UPDATE_ENDPOINT;
}

std::shared_ptr<Checker> productChecker()
{
    auto checker = Checker::getShared();
    checker->configure (productEndpoint(), productCode, productVersion());
    return checker;
}
} // namespace ostrel::updates
