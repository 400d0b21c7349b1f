#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace pendrel::test
{
/** A fake `xdg-open` put first on PATH for the object's life: it writes its
    arguments, one a line, to a file, so a test sees exactly what a browser
    would have been asked to open and that no shell took part. PATH is
    restored afterwards. */
class FakeBrowser
{
public:
    /** Makes the launcher in `folder`/bin; the record goes into `folder` too. */
    explicit FakeBrowser (const juce::File& folder);
    ~FakeBrowser();

    /** Whether the launcher is in place. */
    bool isReady() const noexcept { return ready; }

    /** The recorded arguments, once the launcher has written them (waits at most about 5 s). */
    juce::StringArray launchedWith() const;

    /** True once the launcher has run. */
    bool hasRun() const { return record.existsAsFile(); }

    /** The file the launcher writes. */
    const juce::File& recordFile() const noexcept { return record; }

private:
    juce::File record;
    std::string previousPath;
    bool ready = false;

    JUCE_DECLARE_NON_COPYABLE (FakeBrowser)
};
} // namespace pendrel::test
