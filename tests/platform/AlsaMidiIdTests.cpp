// Stable identifiers of MIDI input ports.

#include "platform/AlsaMidi.h"

#include <gtest/gtest.h>

namespace
{
using Names = std::vector<std::pair<juce::String, juce::String>>;

struct IdCase
{
    // Becomes part of the generated test name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    Names ports;
    juce::StringArray expected;
};

class StableMidiIds : public testing::TestWithParam<IdCase>
{
};

TEST_P (StableMidiIds, FollowNamesNotNumbers)
{
    EXPECT_EQ (ostrel::platform::makeStableMidiIds (GetParam().ports), GetParam().expected);
}

// The suffix goes by the finished id, not by the pair of names: "A:B" with "C" and "A" with "B:C"
// both join to alsa:A:B:C, so the second becomes alsa:A:B:C#2. The first holder of an id stays
// unnumbered.
const IdCase idCases[] = {
    {"none", {}, {}},
    {"distinct",
     {{"Keys", "Port 1"}, {"Keys", "Port 2"}, {"Pads", "Port 1"}},
     {"alsa:Keys:Port 1", "alsa:Keys:Port 2", "alsa:Pads:Port 1"}},
    {"duplicatesNumberedInListOrder",
     {{"Keys", "Port 1"}, {"Pads", "Port 1"}, {"Keys", "Port 1"}, {"Keys", "Port 1"}},
     {"alsa:Keys:Port 1", "alsa:Pads:Port 1", "alsa:Keys:Port 1#2", "alsa:Keys:Port 1#3"}},
    {"namesWithSeparators", {{"A:B", "C"}, {"A", "B:C"}}, {"alsa:A:B:C", "alsa:A:B:C#2"}},
};

INSTANTIATE_TEST_SUITE_P (Rows, StableMidiIds, testing::ValuesIn (idCases),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });
} // namespace
