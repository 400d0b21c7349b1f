// The controller sheet's bond with the engine: what a refresh takes over and
// what it leaves, the status and footer line, opening and closing, and the
// key and mouse rules that keep the editor's shortcuts from firing behind it.

#include "tests/midi/ControllerSheetTestSupport.h"
#include "tests/support/MouseEvents.h"

#include "midi/MidiLearnTexts.h"

#include <condition_variable>
#include <functional>
#include <thread>

namespace pendrel::test
{
namespace
{
namespace texts = ostrel::midi::texts;

// The fake backend and the engine must be given the same id, or choosing the device would not find
// the plugged one.
const juce::String deviceId = "alsa:20:0";

//==============================================================================
/** One change behind the open sheet's back and what the next refresh does. */
struct RefreshCase
{
    const char* name;
    // Acts on the engine directly, so the sheet learns of the change only by refreshing.
    std::function<void (SheetFixture&)> change;
    // The expected return value of that refresh.
    bool repaints;
    const char* selected;
    // Whether Apply can be used afterwards, which needs the selected control to have a mapping.
    bool editorEnabled;
    const char* ccText; ///< the mapping editor's CC field afterwards
};

std::ostream& operator<< (std::ostream& os, const RefreshCase& c)
{
    return os << c.name;
}

class SheetRefresh : public ::testing::TestWithParam<RefreshCase>
{
};

TEST_P (SheetRefresh, TakesOverWhatChangedAndRepaintsOnlyThen)
{
    const auto& c = GetParam();
    SheetFixture f;
    f.backend.plug ("Knobs", deviceId);
    ASSERT_TRUE (f.engine().setMapping (mapping ("gain", 1)));
    f.openAt (1240, 840);
    SheetAccess::selectControl (f.sheet, "gain");
    // Makes sure the editor starts out enabled, so a disabled one later is the work of the change.
    ASSERT_TRUE (SheetAccess::applyWord (f.sheet).isEnabled());

    // No messages are pumped between the change and the refresh, so the sheet's timer cannot take
    // the change over first and turn the expected true into false.
    c.change (f);
    EXPECT_EQ (f.sheet.refresh (false), c.repaints);
    EXPECT_EQ (SheetAccess::selectedId (f.sheet), juce::String (c.selected));
    EXPECT_EQ (SheetAccess::applyWord (f.sheet).isEnabled(), c.editorEnabled);
    EXPECT_EQ (SheetAccess::ccField (f.sheet).getText(), juce::String (c.ccText));
    // The sheet keeps its own copy of the mappings; after a refresh it must equal the engine's.
    EXPECT_EQ (SheetAccess::mappings (f.sheet), f.engine().getMappings());
    // The first refresh has to remember everything it compared, otherwise an open sheet would
    // repaint on every tick.
    EXPECT_FALSE (f.sheet.refresh (false)) << "a second refresh found something new";
}

// In "statusOnly" Time has no mapping to remove, so the mappings stay equal and the sheet repaints
// for the status. A new CC for the selected Gain reaches the field (1 becomes 7), while a mapping
// added elsewhere leaves it alone. Removing Gain's mapping disables the editor but keeps the
// selection and the old text. A learn target takes the selection to Time, which is unmapped, so
// the editor is disabled there too.
INSTANTIATE_TEST_SUITE_P (
    Changes, SheetRefresh,
    ::testing::Values (
        RefreshCase{"nothing", [] (SheetFixture&) {}, false, "gain", true, "1"},
        RefreshCase{"statusOnly", [] (SheetFixture& f) { f.engine().removeMapping ("time"); }, true, "gain", true, "1"},
        RefreshCase{"mappingField", [] (SheetFixture& f) { f.engine().setMapping (mapping ("gain", 7)); }, true, "gain",
                    true, "7"},
        RefreshCase{"mappingAdded", [] (SheetFixture& f) { f.engine().setMapping (mapping ("time", 3)); }, true, "gain",
                    true, "1"},
        RefreshCase{"selectedMappingRemoved", [] (SheetFixture& f) { f.engine().removeMapping ("gain"); }, true, "gain",
                    false, "1"},
        RefreshCase{"learnTarget", [] (SheetFixture& f) { f.engine().startListening ("time"); }, true, "time", false,
                    "1"},
        RefreshCase{"device", [] (SheetFixture& f) { f.engine().chooseDevice (deviceId); }, true, "gain", true, "1"}),
    [] (const auto& info) { return std::string (info.param.name); });

// The refresh must try the processor's lock and not wait for it: while another thread holds the
// lock the sheet keeps its old mappings, and a later refresh catches up.
TEST (SheetRefreshLock, ABusyProcessorLockKeepsTheOldMappingsUntilALaterTick)
{
    SheetFixture f;
    ASSERT_TRUE (f.engine().setMapping (mapping ("gain", 1)));
    f.openAt (1240, 840);
    // Added after opening, so the engine now has two mappings and the sheet's copy still one.
    ASSERT_TRUE (f.engine().setMapping (mapping ("time", 2)));

    // The mutex guards the two flags: "held" tells the test that the processor's lock is taken,
    // "release" tells the thread to let it go.
    std::mutex m;
    std::condition_variable cv;
    bool held = false, release = false;
    // The lock has to be held by another thread, since a JUCE critical section is re-entrant and
    // would let the test's own thread straight in.
    std::thread host (
        [&]
        {
            // Taken before "held" is announced and kept until the lambda ends. The wait below
            // gives up the mutex but not this lock.
            const juce::ScopedLock lock (f.processor.lock);
            std::unique_lock<std::mutex> g (m);
            held = true;
            cv.notify_all();
            cv.wait (g, [&] { return release; });
        });

    {
        std::unique_lock<std::mutex> g (m);
        // Without this wait the refresh could run before the thread has the lock and would then
        // find it free.
        cv.wait (g, [&] { return held; });
    }

    // If the refresh waited for the lock the test would hang here, because "release" is set only
    // after it returns.
    f.sheet.refresh (false);
    EXPECT_EQ (SheetAccess::mappings (f.sheet).size(), 1u) << "the sheet waited for the lock or lost its mappings";

    {
        // Changing the flag under the mutex keeps the wake-up from slipping in between the
        // thread's check of the flag and its sleep.
        const std::lock_guard<std::mutex> g (m);
        release = true;
    }
    cv.notify_all();
    // Once the thread has ended the lock is certainly free, so the next refresh can read both
    // mappings.
    host.join();

    EXPECT_TRUE (f.sheet.refresh (false));
    EXPECT_EQ (SheetAccess::mappings (f.sheet).size(), 2u);
}

//==============================================================================
TEST (SheetOpening, SelectsTheLearnedControlWithinOneTickAndClosingStopsLearning)
{
    SheetFixture f;
    f.openAt (1240, 840);
    EXPECT_TRUE (f.sheet.isVisible());
    EXPECT_EQ (f.sheet.getParentComponent(), &f.editor);
    // The sheet covers the whole editor, including the backdrop around its panel.
    EXPECT_EQ (f.sheet.getBounds(), f.editor.getLocalBounds());
    EXPECT_TRUE (f.sheet.isTimerRunning());
    EXPECT_EQ (f.sheet.getTitle(), "Controller");
    EXPECT_EQ (f.sheet.getDescription(), "Map a hardware controller and choose the window size");
    EXPECT_EQ (SheetAccess::list (f.sheet).getTitle(), "Controls");
    EXPECT_EQ (SheetAccess::search (f.sheet).getTitle(), "Find a control");
    // The placeholder counts the listed controls, which are five without extra parameters.
    EXPECT_EQ (SheetAccess::search (f.sheet).getTextToShowWhenEmpty(), "Search 5 controls");

    // The editor's learn path: the sheet opens first, then learning starts, and
    // the sheet's poll selects the control (its timer may come late on a busy machine).
    f.engine().startListening ("time");
    EXPECT_TRUE (pumpUntil ([&] { return SheetAccess::selectedId (f.sheet) == "time"; }));

    // Closing does more than hide the sheet: it stops the poll and cancels the learning, and the
    // engine's status goes back to its idle text.
    f.sheet.close();
    EXPECT_FALSE (f.sheet.isVisible());
    EXPECT_FALSE (f.sheet.isTimerRunning());
    EXPECT_TRUE (f.engine().getLearnTarget().isEmpty());
    EXPECT_EQ (f.engine().getStatus(), texts::nothingReceived);
}

TEST (SheetOpening, OpeningWhileLearningSelectsAtOnceAndListsOnlyAutomatableControls)
{
    SheetFixture f;
    // Learning starts before the sheet exists on screen, and no messages are pumped, so opening
    // itself has to select the control without the timer's help.
    f.engine().startListening ("steps");
    f.openAt (1240, 840);
    EXPECT_EQ (SheetAccess::selectedId (f.sheet), "steps");
    EXPECT_EQ (SheetAccess::listed (f.sheet), 5u) << "the non-automatable parameter is listed";
    EXPECT_EQ (SheetAccess::list (f.sheet).getSelectedRow(), 3) << "not in name order: Freeze, Gain, Mode, Steps";
}

TEST (SheetOpening, ReopeningTakesTheEditorsAccentAndSizeAfresh)
{
    SheetFixture f;
    juce::Colour accent (0xff6fd8ff);
    // The callback captures the variable by reference, so a new value reaches the sheet the next
    // time it asks.
    f.sheet.accentColour = [&] { return accent; };
    f.openAt (1240, 840);
    f.sheet.close();

    accent = juce::Colour (0xffffa94d);
    // 930 / 1240 and 630 / 840 are both 0.75, the scale expected below.
    f.openAt (930, 630);
    EXPECT_EQ (f.sheet.getBounds(), juce::Rectangle<int> (0, 0, 930, 630));
    EXPECT_FLOAT_EQ (SheetAccess::scale (f.sheet), 0.75f);

    // The addresses are compared, not the values: the words refer to one shared block, so a single
    // update of it reaches them all.
    const auto& block = SheetAccess::closeWord (f.sheet).block();
    EXPECT_EQ (&block, &SheetAccess::applyWord (f.sheet).block()) << "the words share the sheet's theme";
    EXPECT_EQ (block.theme.accent, accent);
    EXPECT_EQ (block.theme.signal, accent);
    EXPECT_FLOAT_EQ (block.theme.underline, 2.0f);
    EXPECT_FLOAT_EQ (block.scale, 0.75f);

    // The fields take the fonts of the new scale, also when the editor is resized while open.
    auto& search = SheetAccess::search (f.sheet);
    auto& ccField = SheetAccess::ccField (f.sheet);
    // 13 x 0.75 = 9.75. A text editor keeps the font it was given, so the sheet has to hand it a
    // new one when the scale changes.
    EXPECT_FLOAT_EQ (search.getFont().getHeight(), 13.0f * 0.75f);
    // Resized without reopening: 1860 / 1240 = 1.5, so the fonts must grow to 19.5 through the
    // sheet's own layout.
    f.editor.setSize (1860, 1260);
    EXPECT_EQ (f.sheet.getBounds(), f.editor.getLocalBounds());
    EXPECT_FLOAT_EQ (search.getFont().getHeight(), 13.0f * 1.5f);
    EXPECT_FLOAT_EQ (ccField.getFont().getHeight(), 13.0f * 1.5f);
}

//==============================================================================
/** A state of the engine and the sheet, and the footer it gives. */
struct FooterCase
{
    const char* name;
    // Runs before the sheet opens, so it shapes the engine's state that opening finds.
    std::function<void (SheetFixture&)> setUp;
    // The status sentence and the footer are separate results: the footer may repeat the status,
    // show the hint instead or stay empty.
    const char* status;
    const char* footer;
    int dot; ///< 0 none, 1 unlit, 2 lit
};

std::ostream& operator<< (std::ostream& os, const FooterCase& c)
{
    return os << c.name;
}

class SheetFooter : public ::testing::TestWithParam<FooterCase>
{
};

TEST_P (SheetFooter, ShowsTheRightSentenceAndDot)
{
    const auto& c = GetParam();
    SheetFixture f;
    f.sheet.accentColour = [] { return juce::Colour (0xff6fd8ff); };
    // The state is set first, then the sheet opens, and an explicit refresh brings the status up
    // to date without waiting for the timer.
    c.setUp (f);
    f.openAt (1240, 840);
    f.sheet.refresh (false);

    EXPECT_EQ (f.sheet.statusText(), juce::String (c.status));
    const auto line = f.sheet.footerLine();
    EXPECT_EQ (line.text, juce::String (c.footer));
    EXPECT_EQ (line.dot, c.dot != 0);

    // A default theme supplies the expected greys, which the editor's accent does not alter.
    const ostrel::midi::SheetTheme theme;

    // An unlit dot goes with dimmed text, a lit one with the accent and full text. A sentence
    // without a dot is dimmed as well, and an empty line has no colour worth checking.
    if (c.dot == 1)
    {
        EXPECT_EQ (line.dotColour, theme.textFaint);
        EXPECT_EQ (line.textColour, theme.textDim);
    }
    else if (c.dot == 2)
    {
        EXPECT_EQ (line.dotColour, juce::Colour (0xff6fd8ff)) << "the lit dot is the editor's accent";
        EXPECT_EQ (line.textColour, theme.text);
    }
    else if (line.text.isNotEmpty())
    {
        EXPECT_EQ (line.textColour, theme.textDim);
    }
}

// The order matters: the rescan lets the engine find the plugged device before it is chosen.
// Choosing an id that has no device gives the unavailable status instead.
void plugAndChoose (SheetFixture& f)
{
    f.backend.plug ("Knobs", deviceId);
    f.engine().rescanDevices();
    f.engine().chooseDevice (deviceId);
}

// The hint is for a sheet with nothing mapped, with or without a chosen device. One mapping
// replaces it: by nothing while no device is there, by the status and an unlit dot once one is
// chosen. Devices listed with none chosen override the hint even without mappings, and learning
// empties the footer. "devicesListedNoneChosen" plugs without a rescan, so the device has to be
// found by the time the sheet has opened and refreshed.
INSTANTIATE_TEST_SUITE_P (
    States, SheetFooter,
    ::testing::Values (
        FooterCase{"noDevices", [] (SheetFixture&) {}, ControllerSheet::deviceOff, ControllerSheet::hint, 0},
        FooterCase{"noDevicesMapped", [] (SheetFixture& f) { f.engine().setMapping (mapping ("gain", 1)); },
                   ControllerSheet::deviceOff, "", 0},
        FooterCase{"devicesListedNoneChosen", [] (SheetFixture& f) { f.backend.plug ("Knobs", deviceId); },
                   ControllerSheet::deviceOffChoose, ControllerSheet::deviceOffChoose, 1},
        FooterCase{"learningWithoutDevice", [] (SheetFixture& f) { f.engine().startListening ("gain"); },
                   ControllerSheet::chooseDeviceToLearn, "", 0},
        FooterCase{"deviceChosen", plugAndChoose, texts::nothingReceived, ControllerSheet::hint, 0},
        FooterCase{"deviceChosenMapped",
                   [] (SheetFixture& f)
                   {
                       plugAndChoose (f);
                       f.engine().setMapping (mapping ("gain", 1));
                   },
                   texts::nothingReceived, texts::nothingReceived, 1},
        FooterCase{"learningWithDevice",
                   [] (SheetFixture& f)
                   {
                       plugAndChoose (f);
                       f.engine().startListening ("gain");
                   },
                   texts::listening, "", 0},
        FooterCase{"unavailableDevice", [] (SheetFixture& f) { f.engine().chooseDevice ("alsa:99:0"); },
                   texts::deviceUnavailable, texts::deviceUnavailable, 1}),
    [] (const auto& info) { return std::string (info.param.name); });

// Walks one open sheet through choosing, learning and binding, because a lit dot depends on what
// happened before and not on a single setting.
TEST (SheetFooterSequence, ABoundControllerLightsTheDotAndANoteShowsWhileLearning)
{
    SheetFixture f;
    f.sheet.accentColour = [] { return juce::Colour (0xff6fd8ff); };
    f.openAt (1240, 840);
    EXPECT_EQ (f.sheet.footerLine().text, ControllerSheet::hint);

    plugAndChoose (f);
    f.sheet.refresh (false);
    EXPECT_EQ (f.sheet.footerLine().text, ControllerSheet::hint) << "choosing a device";

    f.engine().startListening ("gain");
    f.sheet.refresh (false);
    EXPECT_TRUE (f.sheet.footerLine().text.isEmpty()) << "learning";

    // Learning leaves the footer empty, but a note takes its place, with the lit dot's colour
    // since a device is chosen.
    SheetAccess::setNote (f.sheet, "Saved as the default for new instances.");
    EXPECT_EQ (f.sheet.footerLine().text, "Saved as the default for new instances.");
    EXPECT_EQ (f.sheet.footerLine().dotColour, juce::Colour (0xff6fd8ff)) << "learning with a device is lit";
    // The note is cleared again so that it cannot cover the sentence about the binding.
    SheetAccess::setNote (f.sheet, {});

    f.backend.send (deviceId, cc (1, 74, 64));
    // The engine handles the received message on its tick. No messages are pumped here, so the
    // test drives that tick itself before the sheet can see the result.
    MidiLearn::TestAccess::tick (f.engine());
    EXPECT_TRUE (f.sheet.refresh (false));
    const auto line = f.sheet.footerLine();
    // Controller 74 on channel 1, as sent above.
    EXPECT_EQ (line.text, texts::bound (74, 1));
    EXPECT_EQ (line.dotColour, juce::Colour (0xff6fd8ff));
    EXPECT_EQ (SheetAccess::mappings (f.sheet).size(), 1u);
    // Learning selected Gain, and the selection must outlast the end of learning.
    EXPECT_EQ (SheetAccess::selectedId (f.sheet), "gain");
}

//==============================================================================
class SheetKeys : public ::testing::TestWithParam<juce::KeyPress>
{
};

// Returning true ends a key's journey; an unconsumed key would go on to the parent, the editor
// whose shortcuts must not fire behind the sheet. Keys the sheet has no use for are therefore
// consumed too.
TEST_P (SheetKeys, EveryKeyButEscapeAndTabIsConsumedAndKeepsTheSheetOpen)
{
    SheetFixture f;
    f.openAt (1240, 840);
    EXPECT_TRUE (f.sheet.keyPressed (GetParam()));
    EXPECT_TRUE (f.sheet.isVisible());
}

INSTANTIATE_TEST_SUITE_P (Keys, SheetKeys,
                          ::testing::Values (juce::KeyPress ('a'), juce::KeyPress (juce::KeyPress::spaceKey),
                                             juce::KeyPress (juce::KeyPress::returnKey),
                                             juce::KeyPress (juce::KeyPress::leftKey),
                                             juce::KeyPress (juce::KeyPress::F1Key),
                                             juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0),
                                             juce::KeyPress (juce::KeyPress::deleteKey)));

TEST (SheetKeyRules, TabPassesThroughEscapeClosesAndKeyStatesAreConsumed)
{
    SheetFixture f;
    f.openAt (1240, 840);
    // Tab has to be reported as unused, in both directions, since JUCE moves the keyboard focus
    // only with a Tab that nobody consumed.
    EXPECT_FALSE (f.sheet.keyPressed (juce::KeyPress (juce::KeyPress::tabKey)));
    EXPECT_FALSE (f.sheet.keyPressed (juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0)));
    // Key state changes travel up the parents separately from key presses, so they have to be
    // stopped separately, for pressing as well as for releasing.
    EXPECT_TRUE (f.sheet.keyStateChanged (true));
    EXPECT_TRUE (f.sheet.keyStateChanged (false));

    // Learning is under way so that Escape can be seen to end it along with the sheet.
    f.engine().startListening ("gain");
    EXPECT_TRUE (f.sheet.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (f.sheet.isVisible());
    EXPECT_TRUE (f.engine().getLearnTarget().isEmpty());
}

TEST (SheetKeyRules, EscapeInAFieldOnScreenClosesTheSheet)
{
    SheetFixture f;
    // Keyboard focus needs a native window, so the editor goes on the desktop before the sheet
    // opens.
    f.editor.addToDesktop (0);
    f.editor.setVisible (true);
    ASSERT_TRUE (pumpUntil ([&] { return f.editor.isShowing(); }));
    ASSERT_TRUE (focusOnDesktop (f.editor));
    f.openAt (1240, 840);

    auto& search = SheetAccess::search (f.sheet);
    search.grabKeyboardFocus();
    ASSERT_TRUE (search.hasKeyboardFocus (false)) << "the test window needs the keyboard focus";
    // Sent through the window's peer and not to the sheet, so the key takes the real route and
    // reaches the focused search field first.
    f.editor.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    // The field may pass its Escape on by a posted message, so the test pumps until the sheet is
    // gone.
    EXPECT_TRUE (pumpUntil ([&] { return !f.sheet.isVisible(); })) << "the field's Escape kept the sheet open";
    f.editor.removeFromDesktop();
}

TEST (SheetMouse, APressOnTheBackdropClosesAndOneInsideThePanelDoesNot)
{
    SheetFixture f;
    f.openAt (1240, 840);
    const auto panel = SheetAccess::layout (f.sheet).panel;
    // The panel is centred: (1240 - 880) / 2 = 180 and (840 - 560) / 2 = 140. The points below are
    // derived from this rectangle.
    ASSERT_EQ (panel, juce::Rectangle<int> (180, 140, 880, 560));
    MouseEvents mouse (f.sheet);

    // Two points at opposite corners and one in the upper part. The right and bottom edges are
    // exclusive, 180 + 880 = 1060 and 140 + 560 = 700, so 1059, 699 is the last pixel inside.
    for (auto inside : {juce::Point<float> (181.0f, 141.0f), juce::Point<float> (1059.0f, 699.0f),
                        juce::Point<float> (600.0f, 160.0f)})
    {
        f.sheet.mouseDown (mouse.press (inside, mods::left));
        EXPECT_TRUE (f.sheet.isVisible()) << inside.toString();
    }

    f.sheet.mouseDown (mouse.press ({1060.0f, 400.0f}, mods::left));
    EXPECT_FALSE (f.sheet.isVisible()) << "the first column right of the panel is backdrop";
}
} // namespace
} // namespace pendrel::test
