#pragma once

#include "tests/standalone/ChildProgram.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pendrel::test
{
/** Where a top-level window is on the screen. */
struct WindowGeometry
{
    std::string id;
    int x = 0, y = 0, width = 0, height = 0;
};

/** Runs xdotool with these arguments; returns its output, nothing on failure. */
std::optional<std::string> xdotool (const std::vector<std::string>& arguments);

/** The visible window of exactly this name, if there is one. */
std::optional<WindowGeometry> findVisibleWindow (const std::string& name);

/** A picture of the whole screen (xwd, made readable by ImageMagick's
    convert), with its files in `folder`; invalid when it could not be made. */
juce::Image captureScreen (const std::string& folder);

/** How many pixels of the area differ between two pictures by more than a
    twentieth in any channel (eased values settle to within a fraction of a
    pixel, so edges may differ a little). */
int differingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area);

/**
    The built standalone program, started on the test's display with a home
    folder of the test's own (HOME and XDG_CONFIG_HOME inside it) and no
    update check. Its standard output and error go to a file in that folder.
    Stopped by its process id at the end, whatever happened.
*/
class StandaloneProgram
{
public:
    /** The window title. */
    static constexpr const char* windowName = "Pendrel Delay";

    StandaloneProgram (const std::string& homeFolder, const std::vector<std::string>& environment = {});

    /** The settings file the program reads in a home folder. */
    static std::string settingsFileIn (const std::string& homeFolder);

    /** Waits, up to the limit, for the program's window to show at its full
        size. Nothing when the limit passed or the program exited first
        (`failure` then says which). */
    std::optional<WindowGeometry> waitForWindow (int limitMs, std::string& failure);

    /** Clicks the close button of the title bar (which saves the state, as a
        user closing the program does) and waits, up to the limit, for the
        program to exit. */
    bool closeFromTitleBar (const WindowGeometry& window, int limitMs);

    /** What it wrote to standard output and error so far. */
    std::string output() const;

    ChildProgram& process() noexcept { return *program; }

private:
    std::string home;
    std::string outputFile;
    std::unique_ptr<ChildProgram> program;
};
} // namespace pendrel::test
