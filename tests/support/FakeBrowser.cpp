#include "tests/support/FakeBrowser.h"

#include "tests/support/TestSupport.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace pendrel::test
{
FakeBrowser::FakeBrowser (const juce::File& folder)
    : record (folder.getChildFile ("launched.txt"))
{
    if (const char* path = std::getenv ("PATH"))
        previousPath = path;

    const auto bin = folder.getChildFile ("bin");
    const auto script = bin.getChildFile ("xdg-open");
    // Written under another name and moved, so a reader never sees half a record.
    const auto part = record.getFullPathName() + ".part";
    ready = bin.createDirectory().wasOk() &&
            script.replaceWithText ("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + part +
                                        "\"\nmv \"" + part + "\" \"" + record.getFullPathName() + "\"\n",
                                    false, false, "\n") &&
            script.setExecutePermission (true);

    if (ready)
        ::setenv ("PATH", (bin.getFullPathName().toStdString() + ":" + previousPath).c_str(), 1);
}

FakeBrowser::~FakeBrowser()
{
    if (ready)
        ::setenv ("PATH", previousPath.c_str(), 1);
}

juce::StringArray FakeBrowser::launchedWith() const
{
    // The browser runs as a process of its own, which a busy machine starts late.
    for (int waitedMs = 0; waitedMs < eventLimitMs && !record.existsAsFile(); waitedMs += 10)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));

    juce::StringArray lines;
    record.readLines (lines);
    lines.removeEmptyStrings();
    return lines;
}
} // namespace pendrel::test
