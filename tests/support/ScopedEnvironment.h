#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace pendrel::test
{
/** Sets or removes an environment variable for a scope and restores it after. */
class ScopedEnvironment
{
public:
    ScopedEnvironment (const char* variableName, std::optional<std::string> value)
        : name (variableName)
    {
        if (const char* old = std::getenv (name))
            previous = std::string (old);

        if (value)
            ::setenv (name, value->c_str(), 1);
        else
            ::unsetenv (name);
    }

    ~ScopedEnvironment()
    {
        if (previous)
            ::setenv (name, previous->c_str(), 1);
        else
            ::unsetenv (name);
    }

private:
    const char* name;
    std::optional<std::string> previous;
};

/** What a test that talks to a loopback server needs of the environment: no
    proxy between the product and 127.0.0.1. */
struct NoProxyToLoopback
{
    ScopedEnvironment noProxy{"no_proxy", std::string ("127.0.0.1,[::1]")};
    ScopedEnvironment noProxyUpper{"NO_PROXY", std::string ("127.0.0.1,[::1]")};
    ScopedEnvironment noAllProxy{"all_proxy", std::nullopt};
    ScopedEnvironment noHttpProxy{"http_proxy", std::nullopt};
};
} // namespace pendrel::test
