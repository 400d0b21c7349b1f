/*
 * Checks what the processor writes when a host saves it and what it accepts when a host restores
 * it. Most tests save one processor, turn the blob into XML, edit that tree, pack it again and
 * load it into another processor. They then compare parameters, slots, program, revision and shown
 * preset. The helpers convert between blob, XML and text, and read or set parameters in plain
 * units. stateLoadedCount tells an accepted blob from a refused one: 1 after a single successful
 * load, 0 when the blob was ignored.
 */
#include "StateTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using pendrel::test::loadState;
using pendrel::test::saveState;

// Returns null when the wrapper or the XML inside it cannot be read. Callers that use the result
// unchecked rely on the block coming from saveState.
std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

// Writes the same wrapper that the processor's own blobs have, so an edited tree gets past the
// header checks and the test exercises the loading of its contents.
juce::MemoryBlock blobOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

// Builds the wrapper by hand so that text which is no valid XML still reaches the parser; blobOf
// can only pack a well-formed tree. The length field counts the closing zero byte too: "this is
// not xml at all" has 22 bytes and is announced as 23.
juce::MemoryBlock blobOfText (const juce::String& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) text.getNumBytesAsUTF8() + 1);
    out << text;
    out.writeByte (0);
    return block;
}

// The value in the parameter's own units, not the 0 to 1 that getValue gives. The id must exist,
// because the pointer for an unknown one is null.
float plain (TolvaneDelayAudioProcessor& p, const juce::String& id)
{
    return p.parameters.getRawParameterValue (id)->load();
}

void setPlain (TolvaneDelayAudioProcessor& p, const juce::String& id, float value)
{
    // Hosts speak in normalised values, so the plain value is converted to 0 to 1 first. As in
    // plain, an unknown id would give a null pointer here.
    auto* param = p.parameters.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

/** Every parameter set to a random value, as a fuzzing host would; switches
    get exactly 0 or 1, as hosts send them. */
void randomise (TolvaneDelayAudioProcessor& p, int seed)
{
    // The fixed seed makes a failing run repeatable; different seeds give the tests states that
    // can be told apart.
    juce::Random random (seed);
    for (auto* param : p.getParameters())
    {
        const float r = random.nextFloat();
        param->setValueNotifyingHost (param->isBoolean() ? std::round (r) : r);
    }
}

/** The blob's tree without the slot and program labels that a loaded live
    tree keeps and carries into its slot wrapper. */
std::unique_ptr<juce::XmlElement> withoutCarriedLabels (std::unique_ptr<juce::XmlElement> xml)
{
    // A missing slotIsB reads as false and picks slot A. Only the slot tree inside the wrapper
    // loses its labels: the root keeps slotIsB and program, so a comparison still covers them.
    const auto* liveWrapper = xml->getBoolAttribute ("slotIsB") ? "tvnSlotB" : "tvnSlotA";
    if (auto* wrapper = xml->getChildByName (liveWrapper))
        if (auto* slot = wrapper->getFirstChildElement())
        {
            slot->removeAttribute ("slotIsB");
            slot->removeAttribute ("program");
        }
    return xml;
}

// Compares normalised values by position. The size check comes first because the loop indexes both
// lists; when it fails it leaves this helper only, and the calling test goes on.
void expectSameParameters (TolvaneDelayAudioProcessor& a, TolvaneDelayAudioProcessor& b)
{
    const auto& pa = a.getParameters();
    const auto& pb = b.getParameters();
    ASSERT_EQ (pa.size(), pb.size());

    for (int i = 0; i < pa.size(); ++i)
        EXPECT_FLOAT_EQ (pa[i]->getValue(), pb[i]->getValue()) << pa[i]->getName (64);
}

juce::XmlElement* paramElement (juce::XmlElement& root, const juce::String& id)
{
    // Looks at direct children only, so the parameters of the live state are found and the ones
    // with the same id inside the slot wrappers are not. The element still belongs to root, and
    // the result is null for an unknown id.
    for (auto* child : root.getChildWithTagNameIterator ("PARAM"))
        if (child->getStringAttribute ("id") == id)
            return child;
    return nullptr;
}
} // namespace

TEST (State, BlobHasTheFrameworkWrapperAndOurAttributes)
{
    TolvaneDelayAudioProcessor p;
    const auto block = saveState (p);
    const auto* bytes = static_cast<const char*> (block.getData());

    // Four bytes of magic, four of length and the closing zero make nine, so a larger block holds
    // at least one byte of text and the reads below stay inside it.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (juce::String (bytes, 4), "VC2!");
    // The length covers the text alone: a block of 1009 bytes must announce 1000.
    EXPECT_EQ ((size_t) juce::ByteOrder::littleEndianInt (bytes + 4), block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    auto xml = xmlOf (block);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PARAMETERS"));
    EXPECT_EQ (xml->getStringAttribute ("slotIsB"), "0");
    EXPECT_EQ (xml->getStringAttribute ("program"), "0");
    EXPECT_EQ (xml->getStringAttribute ("tvnDspRev"), "2");
    // Nothing is shown in a new processor, and then the two attributes are left out altogether.
    EXPECT_FALSE (xml->hasAttribute ("ostlShownPreset"));
    EXPECT_FALSE (xml->hasAttribute ("ostlShownPresetCheck"));

    const int n = xml->getNumChildElements();
    // Guards the two lookups from the end. The slot wrappers must come last, with one child per
    // parameter before them.
    ASSERT_GE (n, 2);
    EXPECT_TRUE (xml->getChildElement (n - 2)->hasTagName ("tvnSlotA"));
    EXPECT_TRUE (xml->getChildElement (n - 1)->hasTagName ("tvnSlotB"));
    EXPECT_EQ (xml->getNumChildElements() - 2, numParameters);
}

TEST (State, RoundTripBetweenTwoInstancesKeepsEverything)
{
    TolvaneDelayAudioProcessor a;
    // Slot A ends up with the values of seed 7 and the live slot B with those of seed 9, so a load
    // that mixed up the slots or filled both from one would show.
    randomise (a, 7);
    a.copyActiveSlotToOther();
    a.selectSlot (true);
    randomise (a, 8);
    a.setCurrentProgram (5);
    // Moves the values away from program 5 without changing the program number, so the number and
    // the values must each be restored from the blob.
    randomise (a, 9);
    a.shownPreset.setUserPresetName ("Verse");

    const auto block = saveState (a);
    TolvaneDelayAudioProcessor b;
    loadState (b, block);

    expectSameParameters (a, b);
    EXPECT_TRUE (b.slotIsB.load());
    EXPECT_EQ (b.getCurrentProgram(), 5);
    EXPECT_EQ (b.dspRevision.load(), 2);
    EXPECT_EQ (b.stateLoadedCount.load(), 1);
    EXPECT_EQ (b.shownPreset.snapshot().index, 5);
    EXPECT_EQ (b.shownPreset.snapshot().userPresetName, "Verse");
    EXPECT_TRUE (b.slotA.isEquivalentTo (a.slotA)) << b.slotA.toXmlString() << a.slotA.toXmlString();

    // Saving again gives the same tree.
    auto again = withoutCarriedLabels (xmlOf (saveState (b)));
    auto first = withoutCarriedLabels (xmlOf (block));
    // Passing false makes the order of attributes count as well.
    EXPECT_TRUE (again->isEquivalentTo (first.get(), false));

    // Back on slot A, b has a's slot A.
    b.selectSlot (false);
    // Both processors have to switch, since expectSameParameters sees only the live slot of each.
    a.selectSlot (false);
    expectSameParameters (a, b);
}

TEST (State, NewInstanceRoundTripGivesDefaultsOnSlotA)
{
    TolvaneDelayAudioProcessor a, b;
    loadState (b, saveState (a));
    expectSameParameters (a, b);
    EXPECT_FALSE (b.slotIsB.load());
    EXPECT_EQ (b.getCurrentProgram(), 0);
    EXPECT_EQ (b.shownPreset.snapshot().index, -1);

    const auto live = b.parameters.copyState();
    // A ValueTree is a handle to shared data, so removing properties here changes the very tree
    // that was passed in. The calls below hand over copies to leave the slots untouched.
    auto withoutAttributes = [] (juce::ValueTree t)
    {
        t.removeProperty ("program", nullptr);
        t.removeProperty ("slotIsB", nullptr);
        return t;
    };
    EXPECT_TRUE (withoutAttributes (b.slotA.createCopy()).isEquivalentTo (withoutAttributes (live.createCopy())));
    EXPECT_TRUE (withoutAttributes (b.slotB.createCopy()).isEquivalentTo (withoutAttributes (live.createCopy())));
}

// Each blob is loaded over a random state with slot B live. A refusal must change nothing, so a
// partial load is a failure even if only one field moved.
TEST (State, HostileBlobsLeaveTheStateAsItWas)
{
    TolvaneDelayAudioProcessor good;
    const auto goodXml = xmlOf (saveState (good));

    // 5000 opening tags and no closing one, which makes a parser that recurses go 5000 levels
    // down.
    juce::String deep;
    for (int i = 0; i < 5000; ++i)
        deep << "<PARAMETERS>";

    // Entities that multiply: a is 10 characters, b is ten times a or 100, and c is eight times b,
    // so the program attribute would expand to 800.
    const juce::String entities =
        "<?xml version=\"1.0\"?><!DOCTYPE PARAMETERS [<!ENTITY a \"aaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
        "<PARAMETERS program=\"&c;\"/>";

    // Announces 16 bytes of text but ends after the eighth byte of the header.
    juce::MemoryBlock headerOnly;
    headerOnly.append ("VC2!", 4);
    headerOnly.append ("\x10\0\0\0", 4);

    struct Case
    {
        const char* name;
        juce::MemoryBlock blob;
    };

    // Overwrites bytes 4 to 7 only. The magic and the XML stay valid, so the length is the one
    // thing wrong with the blob.
    auto withLength = [&] (int length)
    {
        auto b = blobOf (*goodXml);
        auto* bytes = static_cast<char*> (b.getData());
        juce::ByteOrder::littleEndianInt (bytes + 4);
        const auto le = juce::ByteOrder::swapIfBigEndian ((juce::uint32) length);
        std::memcpy (bytes + 4, &le, 4);
        return b;
    };

    auto wrongMagic = blobOf (*goodXml);
    static_cast<char*> (wrongMagic.getData())[0] = 'X';

    // Garbage behind a valid header (the magic and a length that fits): bytes without a NUL, so
    // that all of them reach the text checks and the parser, ending in the lead byte of a four-byte
    // UTF-8 sequence, so that a decoder trusting it would read past the end of the blob.
    juce::MemoryBlock garbage;
    {
        constexpr int garbageLength = 4096;
        juce::Random random (3);
        // The stream trims the block to the bytes written when it is destroyed, so it must go out
        // of scope before the cases copy garbage.
        juce::MemoryOutputStream out (garbage, false);
        out.writeInt (0x21324356); // "VC2!"
        out.writeInt (garbageLength);
        // nextInt (255) gives 0 to 254, so adding 1 gives 1 to 255 and never a zero byte. These
        // 4095 bytes and the one after the loop make up the announced length.
        for (int i = 0; i < garbageLength - 1; ++i)
            out.writeByte ((char) (1 + random.nextInt (255)));
        out.writeByte ((char) 0xf0);
    }

    const Case cases[] = {
        {"empty", {}},
        {"four zero bytes", juce::MemoryBlock (4, true)},
        {"header only", headerOnly},
        {"wrong magic", wrongMagic},
        {"length zero", withLength (0)},
        {"length minus one", withLength (-1)},
        {"length far too large", withLength (0x7fffffff)},
        {"garbage", garbage},
        {"text that is not XML", blobOfText ("this is not xml at all")},
        {"another root", blobOfText ("<SomethingElse><PARAM id=\"mix\" value=\"99\"/></SomethingElse>")},
        {"entity expansion", blobOfText (entities)},
        {"deep nesting", blobOfText (deep)},
    };

    for (const auto& c : cases)
    {
        TolvaneDelayAudioProcessor p;
        randomise (p, 11);
        p.selectSlot (true);
        // Taken after the random values and the slot change, so it records exactly the state that
        // the blob must not disturb.
        const auto before = saveState (p);

        loadState (p, c.blob);

        EXPECT_EQ (p.stateLoadedCount.load(), 0) << c.name;
        EXPECT_TRUE (xmlOf (saveState (p))->isEquivalentTo (xmlOf (before).get(), false)) << c.name;
    }
}

// Odd or missing attributes do not make a load fail: each is brought to a usable value, and the
// load still counts as one.
TEST (State, FieldsLoadWithTheirRules)
{
    TolvaneDelayAudioProcessor source;
    const auto base = xmlOf (saveState (source));

    struct Case
    {
        const char* name;
        std::function<void (juce::XmlElement&)> edit;
        int revision, program;
        bool slotB;
    };

    // The revision is limited to 0 to 2, so 7 becomes 2 and -3 becomes 0; missing or unreadable
    // text also gives 0, although a new processor saves 2. The program is limited at both ends,
    // 999 becoming 44 and -5 becoming 0. Without a slot flag, slot A is live.
    const Case cases[] = {
        {"no revision", [] (juce::XmlElement& x) { x.removeAttribute ("tvnDspRev"); }, 0, 0, false},
        {"revision 7", [] (juce::XmlElement& x) { x.setAttribute ("tvnDspRev", 7); }, 2, 0, false},
        {"revision -3", [] (juce::XmlElement& x) { x.setAttribute ("tvnDspRev", -3); }, 0, 0, false},
        {"revision text", [] (juce::XmlElement& x) { x.setAttribute ("tvnDspRev", "new"); }, 0, 0, false},
        {"program 999", [] (juce::XmlElement& x) { x.setAttribute ("program", 999); }, 2, 44, false},
        {"program -5", [] (juce::XmlElement& x) { x.setAttribute ("program", -5); }, 2, 0, false},
        {"no program", [] (juce::XmlElement& x) { x.removeAttribute ("program"); }, 2, 0, false},
        {"no slot flag", [] (juce::XmlElement& x) { x.removeAttribute ("slotIsB"); }, 2, 0, false},
        {"slot B", [] (juce::XmlElement& x) { x.setAttribute ("slotIsB", 1); }, 2, 0, true},
    };

    for (const auto& c : cases)
    {
        // Each case edits its own copy, so changes do not pile up from one case to the next.
        juce::XmlElement edited (*base);
        c.edit (edited);
        TolvaneDelayAudioProcessor p;
        loadState (p, blobOf (edited));
        EXPECT_EQ (p.stateLoadedCount.load(), 1) << c.name;
        EXPECT_EQ (p.dspRevision.load(), c.revision) << c.name;
        EXPECT_EQ (p.getCurrentProgram(), c.program) << c.name;
        EXPECT_EQ (p.slotIsB.load(), c.slotB) << c.name;

        // The next save writes the loaded revision.
        EXPECT_EQ (xmlOf (saveState (p))->getIntAttribute ("tvnDspRev"), c.revision) << c.name;
    }
}

TEST (State, NonFiniteValuesLoadAsDefaultsAndMissingSlotsCopyTheLiveState)
{
    TolvaneDelayAudioProcessor source;
    setPlain (source, "mix", 60.0f);
    auto xml = xmlOf (saveState (source));

    paramElement (*xml, "a_feedback")->setAttribute ("value", "nan");
    paramElement (*xml, "a_age")->setAttribute ("value", "inf");
    // Finite as a double but beyond the largest float, about 3.4e38, so it turns infinite only
    // when narrowed. A check made on the double alone would let it through.
    paramElement (*xml, "b_drive")->setAttribute ("value", "1e39");
    // With both wrappers gone, the slots have to be filled from the live state, after its bad
    // values have been replaced.
    xml->removeChildElement (xml->getChildByName ("tvnSlotA"), true);
    xml->removeChildElement (xml->getChildByName ("tvnSlotB"), true);

    TolvaneDelayAudioProcessor p;
    // Starts away from the default, so the 38 expected below can only come from the load and not
    // from a value left in place.
    setPlain (p, "a_feedback", 90.0f);
    loadState (p, blobOf (*xml));

    EXPECT_NEAR (plain (p, "a_feedback"), 38.0f, 1.0e-3);
    EXPECT_NEAR (plain (p, "a_age"), 30.0f, 1.0e-3);
    EXPECT_NEAR (plain (p, "b_drive"), 8.0f, 1.0e-3);
    // Bad values are replaced one by one; the good one beside them is kept.
    EXPECT_NEAR (plain (p, "mix"), 60.0f, 1.0e-3);

    for (const auto* slot : {&p.slotA, &p.slotB})
        for (auto child : *slot)
            if (child.hasType ("PARAM"))
                EXPECT_TRUE (std::isfinite ((float) child.getProperty ("value")));

    // Nothing non-finite ever reaches a blob.
    EXPECT_FALSE (saveState (p).toString().containsIgnoreCase ("nan"));
}

TEST (State, ShownPresetSurvivesOnlyWithAMatchingFingerprint)
{
    TolvaneDelayAudioProcessor source;
    source.setCurrentProgram (3);
    auto xml = xmlOf (saveState (source));
    ASSERT_EQ (xml->getIntAttribute ("ostlShownPreset"), 3);

    {
        TolvaneDelayAudioProcessor p;
        loadState (p, blobOf (*xml));
        EXPECT_EQ (p.shownPreset.snapshot().index, 3);
    }

    // Changes a value but leaves the stored fingerprint alone. The preset label must then be
    // dropped, while the changed value itself still loads.
    paramElement (*xml, "mix")->setAttribute ("value", 51.0);
    TolvaneDelayAudioProcessor p;
    loadState (p, blobOf (*xml));
    EXPECT_EQ (p.shownPreset.snapshot().index, -1);
    EXPECT_TRUE (p.shownPreset.snapshot().userPresetName.isEmpty());
    EXPECT_NEAR (plain (p, "mix"), 51.0f, 1.0e-4);

    // The shown-preset attributes never reach the live tree or the slots.
    for (const auto& t : {p.parameters.copyState(), p.slotA, p.slotB})
        EXPECT_FALSE (t.hasProperty ("ostlShownPresetCheck"));
}

TEST (State, LoadClearsUndoAndCountsOnce)
{
    TolvaneDelayAudioProcessor p;
    const auto block = saveState (p);
    p.undoGuard.beginNewTransaction ("edit");
    setPlain (p, "mix", 70.0f);
    // Called for its side effect: it flushes parameter values into the tree, and that write is
    // what the undo manager records. Without it the edit might not be undoable yet.
    p.parameters.copyState();
    ASSERT_TRUE (p.undoGuard.canUndo());

    loadState (p, block);
    EXPECT_FALSE (p.undoGuard.canUndo());
    EXPECT_FALSE (p.undoGuard.canRedo());
    EXPECT_EQ (p.stateLoadedCount.load(), 1);
    // Restoring a state must not be counted as a program change.
    EXPECT_EQ (p.programChangeCount.load(), 0);
}

TEST (State, ControllerChildTravelsWithTheLiveTree)
{
    TolvaneDelayAudioProcessor source;
    auto xml = xmlOf (saveState (source));
    // Allocated with new because insertChildElement takes ownership.
    auto* controller = new juce::XmlElement ("Controller");
    controller->setAttribute ("device", "Keys");
    // This index puts the child behind the last parameter and ahead of the two slot wrappers,
    // which stay last.
    xml->insertChildElement (controller, numParameters);

    TolvaneDelayAudioProcessor p;
    loadState (p, blobOf (*xml));
    EXPECT_TRUE (p.parameters.state.getChildWithName ("Controller").isValid());
}

TEST (State, FixtureFromThisVersionKeepsLoading)
{
    const auto fixture =
        juce::File (PENDREL_TESTS_DIR).getChildFile ("processor/fixtures").getChildFile ("state-v1.1.19.bin");
    juce::MemoryBlock block;
    ASSERT_TRUE (fixture.loadFileAsData (block)) << fixture.getFullPathName();

    TolvaneDelayAudioProcessor p;
    loadState (p, block);
    // Stops here if the file was refused, as the checks below would then only report the defaults.
    ASSERT_EQ (p.stateLoadedCount.load(), 1);

    // Written with slot B live, program 18 ("Solo Widener") on slot B and
    // program 1 ("Tape Slap 120") stored in slot A.
    EXPECT_TRUE (p.slotIsB.load());
    EXPECT_EQ (p.getCurrentProgram(), 18);
    EXPECT_NEAR (plain (p, "b_time"), 290.0f, 1.0e-2);
    EXPECT_NEAR (plain (p, "a_pan"), -60.0f, 1.0e-3);
    EXPECT_EQ (p.shownPreset.snapshot().index, 18);

    // Program and values belong to the slot, so switching brings back program 1 with its own
    // settings.
    p.selectSlot (false);
    EXPECT_EQ (p.getCurrentProgram(), 1);
    EXPECT_NEAR (plain (p, "a_time"), 120.0f, 1.0e-2);
    EXPECT_NEAR (plain (p, "b_on"), 0.0f, 1.0e-6);
}

// Writes the fixture above; run by hand with --gtest_also_run_disabled_tests
// when a new fixture is wanted, and commit the result next to the old ones.
TEST (State, DISABLED_WriteFixture)
{
    TolvaneDelayAudioProcessor p;
    // The order matters: program 1 goes into slot A while that is live, and program 18 into slot B
    // after the switch, which also leaves slot B live in the file.
    p.setCurrentProgram (1);
    p.selectSlot (true);
    p.setCurrentProgram (18);
    const auto block = saveState (p);
    const auto fixture =
        juce::File (PENDREL_TESTS_DIR).getChildFile ("processor/fixtures").getChildFile ("state-v1.1.19.bin");
    // This is the path that FixtureFromThisVersionKeepsLoading reads, so a run replaces that file.
    ASSERT_TRUE (fixture.replaceWithData (block.getData(), block.getSize()));
}
