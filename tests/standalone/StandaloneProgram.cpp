/*
 * Runs the built program in a home folder of its own and operates it from outside, through
 * command-line tools acting on the X display. The constructor launches the process, so settings
 * meant for its start must be on disk before that. waitForWindow() then polls until a usable
 * window shows, and its geometry serves later clicks and closeFromTitleBar(). Screen captures and
 * pixel counts let a test judge what was drawn.
 */
#include "tests/standalone/StandaloneProgram.h"

#include <chrono>
#include <sstream>
#include <thread>

namespace pendrel::test
{
namespace
{
constexpr int xdotoolLimitMs = 30000;
constexpr int pollMs = 50;

/** Smaller than any window of the program: the window first maps at a
    placeholder size and is then given the editor's. */
constexpr int minimumProgramWindowWidth = 400;

/** The close button's centre from the title bar's top-right corner: the
    framework draws the buttons at the right end of a title bar 26 px high. */
constexpr int closeButtonFromRight = 18;
constexpr int closeButtonFromTop = 14;
constexpr int closeRetryMs = 3000;
} // namespace

std::optional<std::string> xdotool (const std::vector<std::string>& arguments)
{
    std::vector<std::string> command{"xdotool"};
    command.insert (command.end(), arguments.begin(), arguments.end());
    return runForOutput (command, xdotoolLimitMs);
}

// Returns the first match whose geometry can be read; a window that disappears between the search
// and the query is skipped. The name is placed in an anchored regular expression, so longer titles
// don't match, but special characters in it keep their regex meaning.
std::optional<WindowGeometry> findVisibleWindow (const std::string& name)
{
    const auto ids = xdotool ({"search", "--onlyvisible", "--name", "^" + name + "$"});

    if (!ids)
        return std::nullopt;

    std::stringstream lines (*ids);
    std::string id;

    while (std::getline (lines, id))
    {
        const auto shell = xdotool ({"getwindowgeometry", "--shell", id});

        if (!shell)
            continue;

        WindowGeometry g;
        g.id = id;
        std::stringstream entries (*shell);
        std::string entry;

        while (std::getline (entries, entry))
        {
            // The shell format gives one KEY=value per line: "WIDTH=1248" splits into the key
            // WIDTH and the number 1248. Keys not listed below are ignored.
            const auto equals = entry.find ('=');

            if (equals == std::string::npos)
                continue;

            const auto key = entry.substr (0, equals);
            const int value = std::atoi (entry.c_str() + equals + 1);

            if (key == "X")
                g.x = value;
            else if (key == "Y")
                g.y = value;
            else if (key == "WIDTH")
                g.width = value;
            else if (key == "HEIGHT")
                g.height = value;
        }

        return g;
    }

    return std::nullopt;
}

// An invalid image means that a tool failed or the picture could not be read, so callers check
// isValid(). The file names are fixed, so a second capture in the same folder overwrites the first
// one's files, while the image already loaded stays usable.
juce::Image captureScreen (const std::string& folder)
{
    const auto xwd = folder + "/screen.xwd", png = folder + "/screen.png";

    if (!runForOutput ({"xwd", "-root", "-silent", "-out", xwd}, xdotoolLimitMs) ||
        !runForOutput ({"convert", "xwd:" + xwd, "png:" + png}, xdotoolLimitMs))
        return {};

    return juce::ImageFileFormat::loadFrom (juce::File (png));
}

int differingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    // Integer division gives 12: a channel differing by 12 still counts as equal, one differing by
    // 13 marks the pixel as changed. One such channel is enough.
    constexpr int tolerance = 255 / 20;
    // Clipping to both images keeps the pixel reads in bounds; an area wholly outside them yields
    // 0.
    area = area.getIntersection (a.getBounds()).getIntersection (b.getBounds());
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly), pb (b, juce::Image::BitmapData::readOnly);
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto ca = pa.getPixelColour (x, y), cb = pb.getPixelColour (x, y);

            if (std::abs (ca.getRed() - cb.getRed()) > tolerance ||
                std::abs (ca.getGreen() - cb.getGreen()) > tolerance ||
                std::abs (ca.getBlue() - cb.getBlue()) > tolerance)
                ++count;
        }

    return count;
}

//==============================================================================
StandaloneProgram::StandaloneProgram (const std::string& homeFolder, const std::vector<std::string>& environment)
    : home (homeFolder)
    , outputFile (homeFolder + "/program-output.txt")
{
    // Both variables lead the program's configuration into the given folder, away from the user's
    // own. The .config part must agree with settingsFileIn(), or a test would write and read a
    // different file from the program's.
    std::vector<std::string> variables{"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
                                       "OSTREL_NO_UPDATE_CHECK=1"};
    variables.insert (variables.end(), environment.begin(), environment.end());
    program =
        std::make_unique<ChildProgram> (std::vector<std::string>{PENDREL_STANDALONE_PROGRAM}, variables, outputFile);
}

std::string StandaloneProgram::settingsFileIn (const std::string& homeFolder)
{
    return homeFolder + "/.config/Pendrel Delay.settings";
}

std::optional<WindowGeometry> StandaloneProgram::waitForWindow (int limitMs, std::string& failure)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (limitMs);

    while (std::chrono::steady_clock::now() < deadline)
    {
        // Checked on every round, so a program that dies early is reported at once with its exit
        // and output, not after the whole limit.
        if (!program->running())
        {
            failure = "the program ended before its window showed: " + program->describeExit() + "\n" + output();
            return std::nullopt;
        }

        // A window narrower than 400 px is still the placeholder; returning it would give later
        // clicks the wrong coordinates.
        if (auto window = findVisibleWindow (windowName); window && window->width >= minimumProgramWindowWidth)
            return window;

        std::this_thread::sleep_for (std::chrono::milliseconds (pollMs));
    }

    failure = "no window within " + std::to_string (limitMs / 1000) + " s\n" + output();
    return std::nullopt;
}

bool StandaloneProgram::closeFromTitleBar (const WindowGeometry& window, int limitMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (limitMs);

    // A click that arrives while the program is still busy starting may be
    // lost; another click on the close button does no harm.
    while (std::chrono::steady_clock::now() < deadline)
    {
        // The window is looked up afresh for each attempt in case it has moved, with the caller's
        // geometry as fallback. For a window at (100, 50) that is 1248 px wide, the click lands at
        // (1330, 64).
        const auto now = findVisibleWindow (windowName).value_or (window);
        xdotool ({"mousemove", std::to_string (now.x + now.width - closeButtonFromRight),
                  std::to_string (now.y + closeButtonFromTop), "click", "1"});
        // Under Xvfb the last event of a burst sometimes waits for the next one.
        xdotool ({"mousemove_relative", "1", "0"});

        // This wait also paces the retries. The deadline is tested only between attempts, so the
        // last one may run past the limit.
        if (program->waitForExit (closeRetryMs))
            return true;
    }

    return false;
}

std::string StandaloneProgram::output() const
{
    return readWholeFile (outputFile).value_or ("");
}
} // namespace pendrel::test
