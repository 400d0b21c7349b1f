// The sheet's Input section with a fake MIDI backend, its window-size words
// under the product's size limits and a stand-in display, and the footer's
// default actions.

#include "tests/midi/ControllerSheetTestSupport.h"

namespace pendrel::test
{
namespace
{
// Drives the controller sheet's Input section, size words and default actions: a test prepares the
// fake backend, the engine or the display's work area, opens the sheet, clicks a word and compares
// what is shown afterwards. Clicks are posted to the message queue, so the tests pump messages
// before they look. The helper here lists the device words in order and marks a lit one with "*",
// so one comparison covers order, caption and choice. Devices, limits and work area are set before
// the sheet opens; a later change reaches the words through a rescan or updateSizeChoices.
juce::StringArray deviceLabels (ControllerSheet& sheet)
{
    juce::StringArray labels;

    for (auto* w : SheetAccess::deviceWords (sheet))
        labels.add (w->getButtonText() + (w->getToggleState() ? "*" : ""));

    return labels;
}

/** Keyboard focus needs a window: the editor goes on the (virtual) screen. */
using SheetInput = SheetOnScreen;

TEST_F (SheetInput, WithoutADeviceOnlyOffShowsLitWithItsNote)
{
    f.openAt (1240, 840);
    EXPECT_EQ (deviceLabels (f.sheet), juce::StringArray ("Off*"));

    const auto& l = SheetAccess::layout (f.sheet);
    // The sheet's scale is 1 at 1240 x 840, so the heights here are the unscaled ones. With a
    // device plugged in the note line collapses to 0, as the next test checks.
    EXPECT_EQ (l.inputNoteArea.getHeight(), 24) << "\"No MIDI device connected.\" has its line";
    EXPECT_EQ (l.inputHeading.getHeight(), 36);
    auto* off = SheetAccess::deviceWords (f.sheet).front();
    EXPECT_EQ (off->getProperties()["ostrel.controller.device"].toString(), "");
    EXPECT_EQ (off->getHeight(), 28);
    EXPECT_TRUE (SheetAccess::rescanWord (f.sheet).isVisible());
    EXPECT_EQ (SheetAccess::rescanWord (f.sheet).getRight(), l.inputHeading.getRight());
}

TEST_F (SheetInput, ADeviceClickLightsItsWordAfterThePostedRefresh)
{
    f.backend.plug ("Knobs", "alsa:20:0");
    f.backend.plug ("Pads", "alsa:24:0");
    f.openAt (1240, 840);
    ASSERT_EQ (deviceLabels (f.sheet), juce::StringArray ({"Off*", "Knobs", "Pads"}));
    EXPECT_EQ (SheetAccess::layout (f.sheet).inputNoteArea.getHeight(), 0);
    // Planted so that the check after the click can tell that choosing a device clears it.
    SheetAccess::setNote (f.sheet, "a note");

    // Index 0 is "Off", so the plugged devices start at 1 and "Pads" is 2.
    SheetAccess::deviceWords (f.sheet)[2]->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return f.engine().getChosenDevice() == "alsa:24:0"; }));
    EXPECT_TRUE (SheetAccess::note (f.sheet).isEmpty());
    // The engine has the new choice before the words show it, because they are lit by a refresh
    // that is itself posted. Checking the labels straight after the first wait could still find
    // the old ones.
    EXPECT_TRUE (pumpUntil (
        [&] {
            return deviceLabels (f.sheet) == juce::StringArray ({"Off", "Knobs", "Pads*"});
        }))
        << deviceLabels (f.sheet).joinIntoString (" ");
    // A count of exactly one shows that the chosen device was opened and "Knobs" was not.
    EXPECT_EQ (f.backend.openInputs(), 1);

    SheetAccess::deviceWords (f.sheet)[0]->triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { return deviceLabels (f.sheet) == juce::StringArray ({"Off*", "Knobs", "Pads"}); }));
    EXPECT_EQ (f.backend.openInputs(), 0) << "Off closes the device";
}

TEST_F (SheetInput, ADeviceThatFailsToOpenIsStillChosenAndTheFooterSaysSo)
{
    f.backend.plug ("Broken", "alsa:32:0");
    // The backend still lists the device, so its word is offered, but opening it fails.
    f.backend.failOpen ("alsa:32:0");
    f.openAt (1240, 840);

    SheetAccess::deviceWords (f.sheet)[1]->triggerClick();
    // The star follows the engine's choice, not the state of the port: "Broken" is lit although no
    // input is open.
    EXPECT_TRUE (pumpUntil ([&] { return deviceLabels (f.sheet) == juce::StringArray ({"Off", "Broken*"}); }));
    EXPECT_EQ (f.backend.openInputs(), 0);
    EXPECT_EQ (f.sheet.statusText(), "Device unavailable: choose a device or rescan");
}

TEST_F (SheetInput, ARescanKeepsUnchangedWordsAndAGoneDeviceHandsItsFocusToOff)
{
    f.backend.plug ("Knobs", "alsa:20:0");
    f.backend.plug ("Pads", "alsa:24:0");
    f.openAt (1240, 840);
    // A copy of the word pointers. Comparing it later tests identity, so a rebuilt word with the
    // same caption would fail, and rebuilding would also lose the keyboard focus.
    const auto before = SheetAccess::deviceWords (f.sheet);
    auto* pads = before[2];
    pads->grabKeyboardFocus();
    ASSERT_TRUE (pads->hasKeyboardFocus (false)) << "the test window needs the keyboard focus";

    SheetAccess::rescanWord (f.sheet).triggerClick();
    pumpPostedMessages();
    EXPECT_EQ (SheetAccess::deviceWords (f.sheet), before) << "the same list keeps the same words";
    EXPECT_TRUE (pads->hasKeyboardFocus (false));

    // A new device adds its word and keeps the others.
    f.backend.plug ("Keys", "alsa:28:0");
    SheetAccess::rescanWord (f.sheet).triggerClick();
    pumpPostedMessages();
    auto after = SheetAccess::deviceWords (f.sheet);
    ASSERT_EQ (after.size(), 4u);
    // "Keys" is added behind the others, so "Pads" keeps index 2 and is the same object as before.
    EXPECT_EQ (after[2], pads);
    EXPECT_TRUE (pads->hasKeyboardFocus (false));

    // The focused device goes away: its word with it, the focus to "Off".
    f.backend.unplug ("alsa:24:0");
    // From this rescan on the pointer to the "Pads" word must not be used, which is why the words
    // are fetched again below.
    SheetAccess::rescanWord (f.sheet).triggerClick();
    pumpPostedMessages();
    EXPECT_EQ (deviceLabels (f.sheet), juce::StringArray ({"Off*", "Knobs", "Keys"}));
    after = SheetAccess::deviceWords (f.sheet);
    EXPECT_TRUE (after.front()->hasKeyboardFocus (false));
}

//==============================================================================
/** The editor's own limits: 1000 x 680 to 1860 x 1260 at the design's aspect. */
void useProductLimits (StandInEditor& editor)
{
    // At these limits 75 % (930 x 630) is below the minimum and 160 % (1984 x 1344) above the
    // maximum, while 150 % (1860 x 1260) meets the maximum exactly. That leaves 100 to 150 on a
    // large enough display.
    editor.setResizeLimits (1000, 680, 1860, 1260);
    editor.getConstrainer()->setFixedAspectRatio (1240.0 / 840.0);
}

struct OfferCase
{
    // Becomes part of the test's name, so it must be unique and hold only characters that
    // googletest accepts there: letters, digits and underscores.
    const char* name;
    bool productLimits;
    // Without a value no display restricts the offer and only the editor's limits count.
    std::optional<juce::Rectangle<int>> workArea; ///< the display's, before its 16/32 px margins
    // Compared as a whole, so order matters: ascending, and empty when no size fits.
    std::vector<int> offered;
};

// Lets googletest print a case by its name in a failure message; it is found by argument lookup
// and so has to sit in the struct's own namespace.
std::ostream& operator<< (std::ostream& os, const OfferCase& c)
{
    return os << c.name;
}

class SheetSizeOffer : public ::testing::TestWithParam<OfferCase>
{
};

TEST_P (SheetSizeOffer, OffersTheSizesTheLimitsKeepAndTheDisplayHolds)
{
    const auto& c = GetParam();
    SheetFixture f;

    // The limits and the work area have to be in place before openAt, since the offer is read
    // right after it.
    if (c.productLimits)
        useProductLimits (f.editor);

    f.editor.size.workArea = c.workArea;
    f.openAt (1240, 840);

    std::vector<int> offered;

    for (const auto& [percent, word] : SheetAccess::sizeWords (f.sheet))
    {
        offered.push_back (percent);
        // The button text carries the percent sign but the shown text is the bare number; the
        // layout places a "%" of its own beside the words, as the SheetSizeLines test checks.
        EXPECT_EQ (word->getButtonText(), juce::String (percent) + "%");
        EXPECT_EQ (word->shownText(), juce::String (percent));
    }

    EXPECT_EQ (offered, c.offered);
}

// The margins take 32 off the width and 64 off the height. Full HD leaves 1888 x 1016: 100 % (1240
// x 840) fits, 125 % (1550 x 1050) is too tall. 1920 x 1280 leaves 1216 in height, enough for 135
// % (1134) but not for 150 % (1260). 1200 x 800 leaves 1168 in width, less than 100 % needs.
INSTANTIATE_TEST_SUITE_P (
    Displays, SheetSizeOffer,
    ::testing::Values (
        OfferCase{"noLimitsNoDisplay", false, std::nullopt, {75, 100, 125, 135, 150, 160}},
        OfferCase{"productNoDisplay", true, std::nullopt, {100, 125, 135, 150}},
        OfferCase{"productLargeDisplay", true, juce::Rectangle<int> (0, 0, 2560, 1440), {100, 125, 135, 150}},
        OfferCase{"productFullHd", true, juce::Rectangle<int> (0, 0, 1920, 1080), {100}},
        OfferCase{"productTallScreen", true, juce::Rectangle<int> (0, 0, 1920, 1280), {100, 125, 135}},
        OfferCase{"productTooSmall", true, juce::Rectangle<int> (0, 0, 1200, 800), {}},
        OfferCase{"noLimitsTallScreen", false, juce::Rectangle<int> (0, 0, 1920, 1280), {75, 100, 125, 135}}),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (SheetInput, ASizeLeavingTheDisplayTakesItsFocusToSaveAsDefault)
{
    // "Save as default" gets no bounds while nothing is mapped, and it has to be shown to take the
    // focus at the end.
    ASSERT_TRUE (f.engine().setMapping (mapping ("gain", 1)));
    // Less its margins this leaves 2068 x 1436, so even 160 % (1984 x 1344) is offered.
    f.editor.size.workArea = juce::Rectangle<int> (0, 0, 2100, 1500);
    f.openAt (1240, 840);
    auto words = SheetAccess::sizeWords (f.sheet);
    ASSERT_EQ (words.back().first, 160);
    words.back().second->grabKeyboardFocus();
    ASSERT_TRUE (words.back().second->hasKeyboardFocus (false));

    // The same display: nothing is rebuilt.
    SheetAccess::updateSizeChoices (f.sheet);
    // The pairs hold pointers, so equality means the very same words, not only the same
    // percentages.
    EXPECT_EQ (SheetAccess::sizeWords (f.sheet), words);

    // A display too small for 160 %: the 150 word keeps its place in focus order, 160 goes.
    words[4].second->grabKeyboardFocus();
    // This leaves 1888 x 1336: 150 % still fits at 1860 x 1260, 160 % is too wide and too tall.
    // The old list is not used after the update; the words are fetched anew.
    f.editor.size.workArea = juce::Rectangle<int> (0, 0, 1920, 1400);
    SheetAccess::updateSizeChoices (f.sheet);
    auto now = SheetAccess::sizeWords (f.sheet);
    ASSERT_EQ (now.size(), 5u);
    EXPECT_EQ (now.back().first, 150);
    EXPECT_TRUE (now.back().second->hasKeyboardFocus (false)) << "the same percentage takes the focus back";

    // Now 1216 is left in height and the focused 150 word goes without a successor, so the focus
    // has to move to a word outside the row.
    f.editor.size.workArea = juce::Rectangle<int> (0, 0, 1920, 1280);
    SheetAccess::updateSizeChoices (f.sheet);
    ASSERT_EQ (SheetAccess::sizeWords (f.sheet).back().first, 135);
    EXPECT_TRUE (SheetAccess::saveDefaultWord (f.sheet).hasKeyboardFocus (false));
}

TEST (SheetSizes, OneHundredIsLitAtTheDesignSizeAndNoneAfterAFreeResize)
{
    SheetFixture f;
    useProductLimits (f.editor);
    f.openAt (1240, 840);

    // Fetches the words at each call, so it reports the state after the latest resize.
    const auto lit = [&]
    {
        std::vector<int> on;

        for (const auto& [percent, word] : SheetAccess::sizeWords (f.sheet))
            if (word->getToggleState())
                on.push_back (percent);

        return on;
    };

    EXPECT_EQ (lit(), std::vector<int> ({100}));

    // About 104.9 % of the design, between the offered 100 and 125. A word lights for its own size
    // only, not for the nearest one.
    f.editor.setSize (1301, 881);
    EXPECT_TRUE (lit().empty()) << "a size that is no percentage lights nothing";

    f.editor.setSize (1550, 1050);
    EXPECT_EQ (lit(), std::vector<int> ({125}));
}

TEST (SheetSizes, ASizeClickAppliesThroughTheSizeKeeperWithItsStatus)
{
    SheetFixture f;
    useProductLimits (f.editor);
    f.editor.size.workArea = juce::Rectangle<int> (0, 0, 2560, 1440);
    f.openAt (1240, 840);

    // Picks the word by percentage, since its index depends on what the limits and the display let
    // through.
    for (const auto& [percent, word] : SheetAccess::sizeWords (f.sheet))
        if (percent == 135)
            word->triggerClick();

    pumpPostedMessages();
    // 135 % of 1240 x 840 is exactly 1674 x 1134, so no rounding is involved.
    EXPECT_EQ (f.editor.getWidth(), 1674);
    EXPECT_EQ (f.editor.getHeight(), 1134);
    EXPECT_EQ (f.sheet.getBounds(), f.editor.getLocalBounds()) << "the sheet follows the editor";
    EXPECT_TRUE (SheetAccess::sizeNote (f.sheet).isEmpty());
    EXPECT_TRUE (SheetAccess::sizeWords (f.sheet)[2].second->getToggleState());

    // The display shrinks under the offered word: the click fits the window and says so.
    f.editor.size.workArea = juce::Rectangle<int> (0, 0, 1600, 1000);

    for (const auto& [percent, word] : SheetAccess::sizeWords (f.sheet))
        if (percent == 150)
            word->triggerClick();

    pumpPostedMessages();
    // An upper bound only, because the fitted size also has to keep the fixed aspect.
    EXPECT_LE (f.editor.getHeight(), 1000 - 64);
    EXPECT_EQ (f.editor.size.status, "Window fitted to this display");
    EXPECT_EQ (SheetAccess::sizeNote (f.sheet), "Window fitted to this display");
    // The fitted window has changed the sheet's scale, so the 20 units of the note line are scaled
    // and rounded here.
    EXPECT_EQ (SheetAccess::layout (f.sheet).sizeNoteArea.getHeight(),
               juce::roundToInt (20 * SheetAccess::scale (f.sheet)));

    // Not even the smallest size fits.
    f.editor.size.workArea = juce::Rectangle<int> (0, 0, 900, 600);

    for (const auto& [percent, word] : SheetAccess::sizeWords (f.sheet))
        if (percent == 100)
            word->triggerClick();

    pumpPostedMessages();
    EXPECT_EQ (SheetAccess::sizeNote (f.sheet), "Minimum window size exceeds this display");
    // Constraining 1 x 1 yields the smallest allowed size. The test asks for it instead of writing
    // 1000, because 1000 x 680 is not quite the design's aspect.
    EXPECT_EQ (f.editor.getWidth(), f.editor.size.constrain ({1, 1}).width) << "the smallest size is still asked for";
}

TEST (SheetSizeLines, TwoLinesOnlyWhenOneCannotHoldTheWords)
{
    SheetFixture f;
    f.openAt (1240, 840);
    const auto words = SheetAccess::sizeWords (f.sheet);
    ASSERT_EQ (words.size(), 6u);

    int total = 0;

    for (const auto& [percent, word] : words)
        total += word->preferredWidth();

    // Six words have five gaps of at least 8, and 18 are kept for the "%", which starts 6 after
    // the word before it.
    const int oneLine = 5 * 8 + 18 + total; // at scale 1
    const auto& l = SheetAccess::layout (f.sheet);

    SheetAccess::layoutSizeSection (f.sheet, 0, 0, oneLine);
    EXPECT_EQ (words[0].second->getY(), words[5].second->getY()) << "one line";
    EXPECT_EQ (l.sizePercent.getX(), words[5].second->getRight() + 6);
    EXPECT_EQ (words[5].second->getRight(), oneLine - 18) << "the gaps share what is left, 8 each";

    // Shared out evenly, the extra 100 would widen each of the five gaps from 8 to 28; the cap
    // stops them at 16.
    SheetAccess::layoutSizeSection (f.sheet, 0, 0, oneLine + 100);
    EXPECT_EQ (words[1].second->getX() - words[0].second->getRight(), 16) << "at most 16 apart";

    // One pixel short of the minimum is enough to break the row into three and three.
    SheetAccess::layoutSizeSection (f.sheet, 0, 0, oneLine - 1);
    EXPECT_EQ (words[0].second->getY(), words[2].second->getY());
    EXPECT_EQ (words[3].second->getY(), words[0].second->getY() + 28) << "three words a line";
    EXPECT_EQ (l.sizePercent.getX(), words[2].second->getRight() + 6) << "the % follows the first line";
}

//==============================================================================
TEST (SheetDefaults, SaveShowsItsNoteAndClearDisappearsHandingFocusToClose)
{
    // Declared before the fixture, so it is destroyed after it and outlasts the sheet and its
    // engine.
    TempHome home;
    SheetFixture f;
    ASSERT_TRUE (f.putOnScreen());
    f.openAt (1240, 840);

    auto& save = SheetAccess::saveDefaultWord (f.sheet);
    auto& clear = SheetAccess::clearDefaultWord (f.sheet);
    // The two words disappear in different ways: "Save" loses its bounds, "Clear" is made
    // invisible.
    EXPECT_TRUE (save.getBounds().isEmpty()) << "nothing mapped, nothing to save";
    EXPECT_FALSE (clear.isVisible());

    ASSERT_TRUE (f.engine().setMapping (mapping ("gain", 1)));
    // The mapping went straight to the engine, so the sheet is told to read it again.
    f.sheet.refresh (false);
    ASSERT_FALSE (save.getBounds().isEmpty());
    save.triggerClick();
    pumpPostedMessages();
    EXPECT_EQ (SheetAccess::note (f.sheet), "Saved as the default for new instances.");
    EXPECT_EQ (f.sheet.statusText(), "Saved as the default for new instances.");
    EXPECT_TRUE (f.engine().hasDefault());
    ASSERT_TRUE (clear.isVisible());
    EXPECT_FALSE (clear.getBounds().isEmpty());

    // "Clear" hides itself when clicked. Holding the focus at that moment is what makes the
    // handover to "Close" observable.
    clear.grabKeyboardFocus();
    ASSERT_TRUE (clear.hasKeyboardFocus (false)) << "the test window needs the keyboard focus";
    clear.triggerClick();
    pumpPostedMessages();
    EXPECT_EQ (SheetAccess::note (f.sheet), "New instances start with nothing mapped.");
    EXPECT_FALSE (f.engine().hasDefault());
    EXPECT_FALSE (clear.isVisible());
    EXPECT_TRUE (SheetAccess::closeWord (f.sheet).hasKeyboardFocus (false));
}

} // namespace
} // namespace pendrel::test
