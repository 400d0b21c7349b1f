// State blobs built to hurt: texts the XML guard refuses, and states it lets
// through that used to put NaN into the parameters or could not be saved and
// loaded again.

#include "StateTestSupport.h"
#include "tests/support/HostileXml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
using pendrel::test::loadState;
using pendrel::test::saveState;

/** A blob around any text, as a hand-made project file would hold it. */
juce::MemoryBlock blobOfText (const std::string& text)
{
    // Two ints, the text, then a zero byte. The second int counts that zero, so a text of 10 bytes
    // is announced as 11.
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) text.size() + 1);
    out.write (text.data(), text.size());
    out.writeByte (0);
    return block;
}

std::string repeat (const std::string& piece, int times)
{
    std::string out;

    for (int i = 0; i < times; ++i)
        out += piece;

    return out;
}

float plain (TolvaneDelayAudioProcessor& p, const juce::String& id)
{
    return p.parameters.getRawParameterValue (id)->load();
}

/** A processor with edited parameters and slot B live, so that a load that
    changes anything shows. */
std::unique_ptr<TolvaneDelayAudioProcessor> editedProcessor()
{
    auto p = std::make_unique<TolvaneDelayAudioProcessor>();
    auto* feedback = p->parameters.getParameter ("a_feedback");
    // The setter takes 0 to 1, so the plain 70 is converted through the parameter's own range
    // first.
    feedback->setValueNotifyingHost (feedback->convertTo0to1 (70.0f));
    p->selectSlot (true);
    return p;
}

// Compares the parsed XML rather than the bytes, with attribute order counting. A blob that does
// not parse equals nothing, so two unreadable blobs cannot pass as the same state.
bool sameState (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    const auto xa = juce::AudioProcessor::getXmlFromBinary (a.getData(), (int) a.getSize());
    const auto xb = juce::AudioProcessor::getXmlFromBinary (b.getData(), (int) b.getSize());
    return xa != nullptr && xb != nullptr && xa->isEquivalentTo (xb.get(), false);
}
} // namespace

TEST (HostileState, TextsTheGuardRefusesLeaveTheStateAsItWas)
{
    for (const auto& hostile : pendrel::test::hostileXmlTexts ("PARAMETERS"))
    {
        auto p = editedProcessor();
        // Taken after the edits and the slot switch, so a refused text that reset either one would
        // show in the comparison below.
        const auto before = saveState (*p);

        loadState (*p, blobOfText (hostile.text));

        EXPECT_EQ (p->stateLoadedCount.load(), 0) << hostile.name;
        EXPECT_TRUE (sameState (saveState (*p), before)) << hostile.name;
    }
}

// A case may end in two ways: refused with nothing changed, or loaded with finite values, a small
// save and a second load that gives the same parameters.
TEST (HostileState, WhatIsAcceptedIsCleanAndLoadsAgain)
{
    // Left open so that each case can add its own content before the tail. The good 500 comes
    // first, so a later element with the same id would overwrite it if it were applied.
    const std::string head = "<PARAMETERS><PARAM id=\"a_time\" value=\"500\"/>";
    const std::string tail = "</PARAMETERS>";
    // One copy is 6 MiB and passes on its own, but a save that repeated it three times would reach
    // 18 MiB and could not be loaded again.
    const std::string junk (6 * 1024 * 1024, 'j'); // three copies pass the loader's 16 MiB

    const auto finiteTime = [] (TolvaneDelayAudioProcessor& p) { EXPECT_NEAR (plain (p, "a_time"), 500.0f, 0.01f); };

    struct Case
    {
        const char* name;
        std::string text;
        // Runs only after an accepted load. Null means that there is no value to check and that a
        // refusal is fine too; a case with a check must be accepted.
        std::function<void (TolvaneDelayAudioProcessor&)> check;
    };

    // Depth in the last case: PARAMETERS, Controller and 61 nested elements make 63 levels. A slot
    // wrapper with its inner PARAMETERS, as in the slot case, would add two and make 65.
    const Case cases[] = {
        // The parameter tree attaches a child of any type by its "id".
        {"a parameter value in another element type", head + "<X id=\"a_time\" value=\"nan\"/>" + tail, finiteTime},
        {"a parameter value on the Controller", head + "<Controller version=\"1\" id=\"a_time\" value=\"nan\"/>" + tail,
         [&] (TolvaneDelayAudioProcessor& p)
         {
             finiteTime (p);
             EXPECT_TRUE (p.parameters.state.getChildWithName ("Controller").isValid()) << "the mappings stay";
         }},
        {"a parameter value in a slot's other element",
         "<PARAMETERS slotIsB=\"1\"><tvnSlotA><PARAMETERS><PARAM id=\"a_time\" value=\"500\"/><X id=\"a_time\" "
         "value=\"inf\"/></PARAMETERS></tvnSlotA>" +
             tail,
         [] (TolvaneDelayAudioProcessor& p)
         {
             // The state says slot B is live, so slot A's values reach the parameters only once A
             // is selected.
             p.selectSlot (false);
             EXPECT_NEAR (plain (p, "a_time"), 500.0f, 0.01f);
         }},
        {"a junk attribute on the root",
         "<PARAMETERS junk=\"" + junk + "\"><PARAM id=\"a_time\" value=\"500\"/>" + tail, finiteTime},
        {"a junk attribute on a parameter",
         "<PARAMETERS><PARAM id=\"a_time\" value=\"500\" junk=\"" + junk + "\"/>" + tail, finiteTime},
        {"junk elements", head + repeat ("<Junk x=\"" + std::string (1000, 'x') + "\"/>", 5000) + tail, finiteTime},
        {"parameters that do not exist",
         head + repeat ("<PARAM id=\"" + std::string (1000, 'p') + "\" value=\"1\"/>", 5000) + tail, finiteTime},
        {"one parameter many times, the last applies",
         "<PARAMETERS>" + repeat ("<PARAM id=\"a_time\" value=\"20\"/>", 10000) +
             "<PARAM id=\"a_time\" value=\"500\"/>" + tail,
         finiteTime},
        // Within the depth limit as loaded, past it inside a slot wrapper.
        {"deep content in the Controller",
         head + "<Controller version=\"1\">" + repeat ("<d>", 61) + repeat ("</d>", 61) + "</Controller>" + tail,
         nullptr},
    };

    TolvaneDelayAudioProcessor fresh;
    // An untouched processor's save is the yardstick for the size limit below.
    const auto freshSize = saveState (fresh).getSize();

    for (const auto& c : cases)
    {
        auto p = editedProcessor();
        const auto before = saveState (*p);
        loadState (*p, blobOfText (c.text));

        // The count starts at zero in a new processor, so zero here means that the text was
        // refused.
        if (p->stateLoadedCount.load() == 0)
        {
            EXPECT_TRUE (sameState (saveState (*p), before)) << c.name << ": refused, so nothing changed";
            EXPECT_EQ (c.check, nullptr) << c.name << " was refused";
            continue;
        }

        bool finite = true;

        // Neither NaN nor an infinity counts as finite, and one bad parameter is enough to turn
        // the flag false for the whole case.
        for (auto* param : p->getParameters())
            finite = finite && std::isfinite (param->getValue());

        EXPECT_TRUE (finite) << c.name;

        // Comes before the save because a check may switch slots; the saved blob then has the same
        // live slot as the values compared at the end.
        if (c.check != nullptr)
            c.check (*p);

        // Nothing the state does not use is carried, and the blob loads again.
        const auto saved = saveState (*p);
        // Junk that was carried along would break this limit by far, since the large cases bring
        // megabytes.
        EXPECT_LT (saved.getSize(), 2 * freshSize) << c.name;

        TolvaneDelayAudioProcessor reopened;
        loadState (reopened, saved);
        EXPECT_EQ (reopened.stateLoadedCount.load(), 1) << c.name;

        // After a failed reload the values would be a new processor's own, and comparing them
        // would only bury the real failure under one message per parameter.
        if (reopened.stateLoadedCount.load() != 1)
            continue;

        // Matched by index, as both processors list the same parameters in the same order. The
        // comparison is exact, so a save and reload may not even round a value.
        for (int i = 0; i < p->getParameters().size(); ++i)
            EXPECT_EQ (reopened.getParameters()[i]->getValue(), p->getParameters()[i]->getValue()) << c.name;
    }
}
