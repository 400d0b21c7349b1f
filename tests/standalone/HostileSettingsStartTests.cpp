// The standalone program reads its own settings file before anything else:
// a damaged one (a full disk, a crash while it was saved, a bad copy) must
// neither crash, hang nor stall the start, and what was there is kept
// aside for the user. Each case starts the built program on such a file.

#include "tests/standalone/StandaloneProgram.h"
#include "toolkit/ui/StandaloneSettingsFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

using pendrel::test::StandaloneProgram;

namespace
{
/** Generous: the program shows its window in about half a second. */
constexpr int windowLimitMs = 60000;
constexpr int exitLimitMs = 30000;

std::string repeat (const std::string& piece, int times)
{
    std::string out;
    out.reserve (piece.size() * (size_t) times);

    for (int i = 0; i < times; ++i)
        out += piece;

    return out;
}

std::string propertiesFile (const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>" + body + "</PROPERTIES>\n";
}

std::string nested (int depth)
{
    return repeat ("<a>", depth) + repeat ("</a>", depth);
}

std::string valueEntry (const std::string& name, const std::string& value)
{
    return "<VALUE name=\"" + name + "\" val=\"" + value + "\"/>";
}

/** A state the framework's base64 decoding would size from this count. */
std::string stateWithCount (const std::string& count)
{
    return propertiesFile (valueEntry ("filterState", count + ".VMjLgrCF") + valueEntry ("windowX", "10"));
}

struct HostileFile
{
    const char* name;
    /** The file's bytes; none for a FIFO. */
    std::function<std::string()> text;
};

void PrintTo (const HostileFile& f, std::ostream* os)
{
    *os << f.name;
}

const HostileFile hostileFiles[] = {
    {"HundredThousandNestedElements", [] { return propertiesFile (nested (100000)); }},
    {"MillionNestedElements", [] { return propertiesFile (nested (1000000)); }},
    {"HundredThousandNestedInAudioSetup",
     [] {
         return propertiesFile ("<VALUE name=\"audioSetup\"><DEVICESETUP>" + nested (100000) +
                                "</DEVICESETUP></VALUE>");
     }},
    {"NestedTagsAsEscapedTextInAudioSetup",
     [] {
         return propertiesFile (
             valueEntry ("audioSetup", repeat ("&lt;a&gt;", 100000) + repeat ("&lt;/a&gt;", 100000)));
     }},
    {"Fifo", nullptr},
    {"HundredThousandKeys",
     []
     {
         std::string keys;

         for (int i = 0; i < 100000; ++i)
             keys += valueEntry ("k" + std::to_string (i), "1");

         return propertiesFile (keys);
     }},
    {"StateCountOf4294967295", [] { return stateWithCount ("4294967295"); }},
    {"StateCountOfTwentyNines", [] { return stateWithCount ("99999999999999999999"); }},
    {"StateCountOfMinusOne", [] { return stateWithCount ("-1"); }},
};

class HostileSettingsStart : public ::testing::TestWithParam<HostileFile>
{
};

int occurrences (const std::string& text, const std::string& piece)
{
    int count = 0;

    for (auto at = text.find (piece); at != std::string::npos; at = text.find (piece, at + 1))
        ++count;

    return count;
}
} // namespace

TEST_P (HostileSettingsStart, StartsWithDefaultsAndKeepsTheFileAside)
{
    const auto& hostile = GetParam();
    const pendrel::test::TempFolder home ("pendrel-standalone-home-");
    ASSERT_EQ (::mkdir ((home.path() + "/.config").c_str(), 0755), 0);
    const auto path = StandaloneProgram::settingsFileIn (home.path());
    std::string bytes;

    if (hostile.text == nullptr)
    {
        ASSERT_EQ (::mkfifo (path.c_str(), 0600), 0);
    }
    else
    {
        bytes = hostile.text();
        ASSERT_TRUE (juce::File (path).replaceWithData (bytes.data(), bytes.size()));
    }

    StandaloneProgram program (home.path());
    ASSERT_TRUE (program.process().started());

    std::string failure;
    const auto window = program.waitForWindow (windowLimitMs, failure);
    ASSERT_TRUE (window.has_value()) << failure;

    // What stood at the path is kept as it was, under the first free name.
    struct stat aside
    {
    };
    ASSERT_EQ (::lstat ((path + ".bad").c_str(), &aside), 0) << "nothing was moved aside\n" << program.output();

    if (hostile.text == nullptr)
        EXPECT_TRUE (S_ISFIFO (aside.st_mode));
    else
        EXPECT_EQ (pendrel::test::readWholeFile (path + ".bad"), bytes);

    const auto output = program.output();
    EXPECT_EQ (occurrences (output, "could not be read"), 1) << output;
    EXPECT_EQ (occurrences (output, path + ".bad"), 1) << output;

    ASSERT_TRUE (program.closeFromTitleBar (*window, exitLimitMs)) << "the program did not close";
    EXPECT_EQ (program.process().describeExit(), "exit 0") << program.output();

    // A fresh file of the program's own, with the state saved on closing.
    std::map<juce::String, juce::String> values;
    EXPECT_EQ (tovik2::ui::readStandaloneSettings (juce::File (path), values),
               tovik2::ui::detail::SettingsFileRead::loaded);
    EXPECT_TRUE (values.count (tovik2::ui::StandaloneSettingsFile::Keys::filterState) == 1);
}

INSTANTIATE_TEST_SUITE_P (IssueTable, HostileSettingsStart, ::testing::ValuesIn (hostileFiles),
                          [] (const auto& row) { return std::string (row.param.name); });
