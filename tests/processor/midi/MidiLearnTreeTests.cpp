// The "Controller" tree: what a stored, possibly damaged or foreign, tree
// yields, and what the engine writes back.

#include "tests/midi/MidiTestSupport.h"

#include "processor/PluginProcessor.h"

#include <cmath>
#include <limits>

namespace pendrel::test
{
namespace
{
// Parsing from text gives every property as a string, as a stored state would. Text that doesn't
// parse becomes an invalid tree, so a typo in a row that expects no mappings would still let that
// row pass.
juce::ValueTree treeFromXml (const juce::String& xml)
{
    auto element = juce::parseXML (xml);
    return element != nullptr ? juce::ValueTree::fromXml (*element) : juce::ValueTree();
}

// Keeps only the parameter names, in reading order. Comparing the result is case sensitive and
// checks order, but says nothing about cc, channel or bounds.
juce::StringArray ids (const std::vector<MidiLearn::Mapping>& mappings)
{
    juce::StringArray result;

    for (auto& m : mappings)
        result.add (m.parameter);

    return result;
}

struct TreeCase
{
    // Becomes the suffix of the generated test's name, so it must be unique and hold only
    // characters an identifier allows.
    const char* name;
    const char* xml;
    juce::StringArray expected;
    // Empty both when the tree has no device and when the whole tree is refused: "noVersion"
    // stores "d" and still expects "".
    const char* device;
};

class ControllerTreeTable : public testing::TestWithParam<TreeCase>
{
};

// Both readers get the same tree, so the version and type checks are shown to guard the device as
// well as the mappings.
TEST_P (ControllerTreeTable, ReadsOnlyWellFormedFirstMappings)
{
    const auto& row = GetParam();
    const auto tree = treeFromXml (row.xml);

    EXPECT_EQ (ids (MidiLearn::readMappings (tree)), row.expected);
    EXPECT_EQ (MidiLearn::readDevice (tree), juce::String (row.device));
}

// Both macros rely on adjacent string literals joining at compile time. Several MAPs are therefore
// written side by side; a comma between them would count as a further argument to TREE.
#define MAP(attrs) "<Mapping " attrs "/>"
#define TREE(attrs, children) "<Controller " attrs ">" children "</Controller>"

// The rows pin the limits from both sides: cc 119 is read and 120 is not, channel 16 is read and
// 17 is not, high resolution works on cc 31 but not on 40. A min above max, as in 0.8 to 0.2, is
// legal. Ill-formed entries drop out before duplicates are judged, so "a" on cc 6 leaves the name
// free for "a" on cc 7.
const TreeCase treeCases[] = {
    {"plain", TREE ("version=\"1\" device=\"d\"", MAP ("parameter=\"a\" cc=\"1\"")), {"a"}, "d"},
    {"noVersion", TREE ("device=\"d\"", MAP ("parameter=\"a\" cc=\"1\"")), {}, ""},
    {"version2", TREE ("version=\"2\" device=\"d\"", MAP ("parameter=\"a\" cc=\"1\"")), {}, ""},
    {"version0", TREE ("version=\"0\"", MAP ("parameter=\"a\" cc=\"1\"")), {}, ""},
    {"otherType", "<Controllers version=\"1\" device=\"d\"><Mapping parameter=\"a\" cc=\"1\"/></Controllers>", {}, ""},
    {"missingParameter", TREE ("version=\"1\"", MAP ("cc=\"1\"")), {}, ""},
    {"missingCc", TREE ("version=\"1\"", MAP ("parameter=\"a\"")), {}, ""},
    {"reservedAndHighCcs",
     TREE ("version=\"1\"",
           MAP ("parameter=\"a\" cc=\"6\"") MAP ("parameter=\"b\" cc=\"38\"") MAP ("parameter=\"c\" cc=\"96\"") MAP (
               "parameter=\"d\" cc=\"101\"") MAP ("parameter=\"e\" cc=\"120\"") MAP ("parameter=\"f\" cc=\"-1\"")
               MAP ("parameter=\"g\" cc=\"0\"") MAP ("parameter=\"h\" cc=\"119\"") MAP ("parameter=\"i\" cc=\"102\"")),
     {"g", "h", "i"},
     ""},
    {"channels",
     TREE ("version=\"1\"",
           MAP ("parameter=\"a\" cc=\"1\" channel=\"17\"") MAP ("parameter=\"b\" cc=\"1\" channel=\"-1\"")
               MAP ("parameter=\"c\" cc=\"1\" channel=\"16\"") MAP ("parameter=\"d\" cc=\"1\" channel=\"0\"")),
     {"c", "d"},
     ""},
    {"ranges",
     TREE ("version=\"1\"", MAP ("parameter=\"a\" cc=\"1\" min=\"1.5\"") MAP ("parameter=\"b\" cc=\"1\" max=\"-0.1\"")
                                MAP ("parameter=\"c\" cc=\"1\" min=\"0.8\" max=\"0.2\"")),
     {"c"},
     ""},
    {"highResolution",
     TREE ("version=\"1\"", MAP ("parameter=\"a\" cc=\"40\" highResolution=\"1\"")
                                MAP ("parameter=\"b\" cc=\"1\" highResolution=\"1\" toggle=\"1\"")
                                    MAP ("parameter=\"c\" cc=\"31\" highResolution=\"1\"")),
     {"c"},
     ""},
    {"firstPerParameterWins",
     TREE ("version=\"1\"",
           MAP ("parameter=\"a\" cc=\"1\"") MAP ("parameter=\"a\" cc=\"2\"") MAP ("parameter=\"A\" cc=\"3\"")),
     {"a", "A"},
     ""},
    {"illFormedDoesNotHideLaterOne",
     TREE ("version=\"1\"", MAP ("parameter=\"a\" cc=\"6\"") MAP ("parameter=\"a\" cc=\"7\"")),
     {"a"},
     ""},
    {"foreignChildrenAndAttributesIgnored",
     TREE ("version=\"1\" colour=\"red\"",
           "<Note parameter=\"x\" cc=\"1\"/>" MAP ("parameter=\"a\" cc=\"1\" weight=\"9\"") "<Mapping/>"),
     {"a"},
     ""},
};

#undef MAP
#undef TREE

INSTANTIATE_TEST_SUITE_P (Rows, ControllerTreeTable, testing::ValuesIn (treeCases),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

TEST (ControllerTree, TextValuesReadLikeTypedOnes)
{
    const auto tree = treeFromXml ("<Controller version=\"1\"><Mapping parameter=\"a\" cc=\"12\" channel=\"3\" "
                                   "min=\"0.25\" max=\"0.75\" highResolution=\"1\" toggle=\"0\"/></Controller>");
    const auto read = MidiLearn::readMappings (tree);

    ASSERT_EQ (read.size(), 1u);
    // 0.25 and 0.75 have exact binary forms, so their conversion from text brings no rounding into
    // this comparison.
    EXPECT_EQ (read[0], mapping ("a", 12, 3, 0.25f, 0.75f, true, false));
}

// NaN compares false with everything, so a range check that only rejects values below 0 or above 1
// would let it through.
TEST (ControllerTree, NonFiniteBoundsAreDropped)
{
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};

    for (float v : bad)
    {
        EXPECT_FALSE (mapping ("a", 1, 0, 0.0f, v).isWellFormed());
        EXPECT_FALSE (mapping ("a", 1, 0, v, 1.0f).isWellFormed());

        // Starts from a well-formed mapping and plants the bad bound in the tree afterwards, so
        // that the reader has to reject it by itself.
        auto tree = MidiLearn::writeMappings ({mapping ("a", 1)});
        tree.getChild (0).setProperty ("max", (double) v, nullptr);
        EXPECT_TRUE (MidiLearn::readMappings (tree).empty());
    }
}

TEST (ControllerTree, CapsAtFirst512MappingChildren)
{
    std::vector<MidiLearn::Mapping> many;

    // All 600 share cc 1 but differ in name. Duplicates are judged by parameter, so only the cap
    // can shorten the list.
    for (int i = 0; i < 600; ++i)
        many.push_back (mapping ("p" + juce::String (i), 1));

    auto tree = MidiLearn::writeMappings (many);
    // Children of other types do not count towards the cap.
    tree.addChild (juce::ValueTree ("Other"), 0, nullptr);

    const auto read = MidiLearn::readMappings (tree);
    // If the "Other" child at index 0 used up a place, 511 mappings would come back and the last
    // would be p510.
    ASSERT_EQ (read.size(), 512u);
    EXPECT_EQ (read.front().parameter, "p0");
    EXPECT_EQ (read.back().parameter, "p511");
}

TEST (ControllerTree, WriteReadRoundTripThroughXmlKeepsEveryField)
{
    const std::vector<MidiLearn::Mapping> written{mapping ("a", 1, 0, 0.0f, 1.0f, true, false),
                                                  mapping ("b", 74, 16, 0.8f, 0.2f),
                                                  mapping ("c", 64, 2, 0.0f, 1.0f, false, true)};
    const auto tree = MidiLearn::writeMappings (written);

    EXPECT_FALSE (tree.hasProperty ("device"));
    // The trip through text also puts bounds such as 0.8 and 0.2, which have no exact binary form,
    // through decimal conversion and back.
    EXPECT_EQ (MidiLearn::readMappings (treeFromXml (tree.toXmlString())), written);
}

TEST (ControllerTree, EngineListsOnlyUsableMappingsAndCleansOnWrite)
{
    MiniProcessor p;
    auto stored = MidiLearn::writeMappings ({mapping ("gain", 1), mapping ("nothere", 2), mapping ("hidden", 3),
                                             mapping ("time", 4, 0, 0.0f, 1.0f, false, true),
                                             mapping ("freeze", 5, 0, 0.0f, 1.0f, false, true)});
    // A second mapping for "gain", added by hand as the sixth child; the first one, on cc 1, takes
    // precedence.
    stored.appendChild (
        juce::ValueTree ("Mapping").setProperty ("parameter", "gain", nullptr).setProperty ("cc", 9, nullptr), nullptr);
    stored.setProperty ("device", "dev", nullptr);
    p.parameters.state.appendChild (stored, nullptr);

    // A toggle on a non-boolean parameter, an unknown or non-automatable
    // parameter: kept in the stored tree, never listed.
    EXPECT_EQ (ids (p.learn.getMappings()), juce::StringArray ({"gain", "freeze"}));
    // Listing the mappings must not alter the stored tree: all five written children and the
    // duplicate are still there.
    EXPECT_EQ (p.parameters.state.getChildWithName ("Controller").getNumChildren(), 6);

    // The first write is what cleans. Of six children, "nothere", "hidden", "time" and the second
    // "gain" go, and "steps" joins "gain" and "freeze", which makes three.
    ASSERT_TRUE (p.learn.setMapping (mapping ("steps", 7)));

    // Looked up again after the write, so the checks hold whether the engine edits the child in
    // place or replaces it.
    const auto child = p.parameters.state.getChildWithName ("Controller");
    EXPECT_EQ (ids (MidiLearn::readMappings (child)), juce::StringArray ({"gain", "freeze", "steps"}));
    EXPECT_EQ (child.getNumChildren(), 3);
    EXPECT_EQ (child["device"].toString(), "dev");
}

TEST (ControllerTree, DuplicateControllerChildrenDoNotShadowWrites)
{
    MiniProcessor p;
    p.parameters.state.appendChild (MidiLearn::writeMappings ({mapping ("gain", 1)}), nullptr);
    p.parameters.state.appendChild (MidiLearn::writeMappings ({mapping ("steps", 2)}), nullptr);

    ASSERT_TRUE (p.learn.setMapping (mapping ("time", 3)));
    ASSERT_TRUE (p.learn.setMapping (mapping ("mode", 4)));

    int controllerChildren = 0;

    for (const auto& child : p.parameters.state)
        controllerChildren += child.hasType ("Controller") ? 1 : 0;

    EXPECT_EQ (controllerChildren, 1);
    // The mappings come from the first child, followed by the two new ones. "steps" stood only in
    // the second child and isn't merged in.
    EXPECT_EQ (ids (p.learn.getMappings()), juce::StringArray ({"gain", "time", "mode"}));
}

TEST (ControllerTree, TravelsWithTheProductsPluginState)
{
    // Outlives the inner scope, where the source processor is destroyed before the second one
    // exists, so the restored mappings and device can come only from this block.
    juce::MemoryBlock blob;

    {
        TolvaneDelayAudioProcessor source;
        ASSERT_TRUE (source.midiLearn.setMapping (mapping ("a_time", 74, 3, 0.1f, 0.9f)));
        ASSERT_TRUE (source.midiLearn.setMapping (mapping ("freeze", 64, 0, 0.0f, 1.0f, false, true)));
        source.midiLearn.chooseDevice ("alsa:Some Controller:Port 1");
        source.getStateInformation (blob);
    }

    TolvaneDelayAudioProcessor restored;
    restored.setStateInformation (blob.getData(), (int) blob.getSize());

    EXPECT_EQ (restored.midiLearn.getMappings(),
               (std::vector<MidiLearn::Mapping>{mapping ("a_time", 74, 3, 0.1f, 0.9f),
                                                mapping ("freeze", 64, 0, 0.0f, 1.0f, false, true)}));
    EXPECT_EQ (restored.midiLearn.getChosenDevice(), "alsa:Some Controller:Port 1");
}
} // namespace
} // namespace pendrel::test

namespace pendrel::test
{
namespace
{
TEST (ControllerTree, SlotSwitchKeepsBindingsDeviceAndHalfValues)
{
    TolvaneDelayAudioProcessor p;
    auto& learn = p.midiLearn;
    ASSERT_TRUE (learn.setMapping (mapping ("mix", 1, 0, 0.0f, 1.0f, true)));
    Access::tick (learn);
    // The coarse half of a high-resolution value: 64 on cc 1. Its fine half belongs on cc 33,
    // which is 32 higher.
    Access::deliver (learn, cc (1, 1, 64));
    Access::tick (learn);

    p.selectSlot (true);
    Access::tick (learn);
    EXPECT_EQ (learn.getMappings(), (std::vector<MidiLearn::Mapping>{mapping ("mix", 1, 0, 0.0f, 1.0f, true)}));

    // The MSB sent before the switch pairs with an LSB sent after it.
    Access::deliver (learn, cc (1, 33, 0));
    Access::tick (learn);

    auto& mix = *p.parameters.getParameter ("mix");
    const auto& range = mix.getNormalisableRange();
    // The halves combine to 64 * 128 + 0 = 8192, about 0.50003 of 16383. The parameter may snap to
    // its own steps, so the expectation takes the same route: to a real value, to the nearest
    // legal one, then back to 0..1.
    const float expected = mix.convertTo0to1 (range.snapToLegalValue (range.convertFrom0to1 (8192.0f / 16383.0f)));
    EXPECT_NEAR (mix.getValue(), expected, 1.0e-6f);

    // Switching back must keep the mapping too, neither dropping it nor adding a second.
    p.selectSlot (false);
    EXPECT_EQ (learn.getMappings().size(), 1u);
}
} // namespace
} // namespace pendrel::test
