/*
 * Offers the actions for one of two engine lanes in a pop-up menu and turns the choice into
 * parameter writes. The menu is built from the lane's current parameter values and shown
 * asynchronously, so the choice comes back later through a callback that may outlive the stage.
 * The result number selects both the item text, reused as the name of the undo transaction, and
 * the branch that performs the writes. Those writes go through the host, which is why the longer
 * sequences check between steps that the stage is still there.
 */
#include "editor/stage/EchoStageDisplay.h"

#include "processor/PluginProcessor.h"

// The lane menu: engine switches, resets and the copy to the other engine.

namespace
{
using Safe = juce::Component::SafePointer<EchoStageDisplay>;

// The values double as pop-up menu result ids. They start at 1 because JUCE reports 0 when a menu
// is dismissed without a choice.
enum MenuItem
{
    resetTime = 1,
    resetFeedback = 2,
    resetDepth = 3,
    resetEngine = 4,
    toggleSync = 5,
    toggleReverse = 6,
    toggleOn = 7,
    copyToOther = 8
};

// Indexed by the rounded character value, so the 0 to 3 clamp in buildLaneMenu has to match the
// number of names here.
const char* const characterNames[] = {"STUDIO", "TAPE", "BUCKET", "GHOST"};

/** The item text, which also names the undo step of the item's action. */
juce::String itemText (int lane, int item)
{
    switch (item)
    {
        case resetTime:
            return "Reset time";
        case resetFeedback:
            return "Reset feedback";
        case resetDepth:
            return "Reset depth";
        case resetEngine:
            return "Reset this engine";
        case toggleSync:
            return "Sync to host";
        case toggleReverse:
            return "Reverse repeats";
        case toggleOn:
            return "Engine on";
        case copyToOther:
            return lane == 0 ? "Copy A to B" : "Copy B to A";
        default:
            return {};
    }
}

/** One host-visible write: its own change gesture. */
void write (juce::RangedAudioParameter& parameter, float normalised)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalised);
    parameter.endChangeGesture();
}
} // namespace

juce::PopupMenu EchoStageDisplay::buildLaneMenu (int lane) const
{
    lane = juce::jlimit (0, 1, lane);
    const auto character = juce::jlimit (0, 3, juce::roundToInt (rawValue (lane, rawCharacter)));

    // A menu without a look of its own is drawn in the framework's default look, whatever its parent.
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    menu.addSectionHeader (juce::String ("Engine ") + (lane == 0 ? "A" : "B") + "  " + characterNames[character]);

    // Reads the unnormalised value, where a switch is 0 or 1; a parameter that is not found leaves
    // its item without a tick.
    const auto ticked = [&] (const char* suffix)
    {
        const auto* value = processor.parameters.getRawParameterValue (parameterIdFor (lane, suffix));
        return value != nullptr && value->load (std::memory_order_relaxed) > 0.5f;
    };

    menu.addItem (toggleOn, itemText (lane, toggleOn), true, ticked ("on"));
    menu.addItem (toggleSync, itemText (lane, toggleSync), true, ticked ("sync"));
    menu.addItem (toggleReverse, itemText (lane, toggleReverse), true, ticked ("reverse"));
    menu.addSeparator();

    for (const auto item : {resetTime, resetFeedback, resetDepth, resetEngine})
        menu.addItem (item, itemText (lane, item));

    menu.addSeparator();
    menu.addItem (copyToOther, itemText (lane, copyToOther));
    return menu;
}

void EchoStageDisplay::showLaneMenu (int lane)
{
    // Taken before closeEntry, since the stage may be gone when that call returns; no member may
    // be touched until the check below has passed.
    Safe self (this);
    closeEntry();

    if (self == nullptr)
        return;

    if (!prepareLaneEdit (lane, false))
        return;

    const auto mouse = juce::Desktop::getMousePosition();
    // The 1 by 1 target area opens the menu at the pointer. The callback captures the guarded
    // pointer rather than this, because the menu can still be open after the stage is deleted.
    buildLaneMenu (lane).showMenuAsync (juce::PopupMenu::Options()
                                            .withTargetScreenArea ({mouse.x, mouse.y, 1, 1})
                                            .withParentComponent (getTopLevelComponent()),
                                        [self, lane] (int result)
                                        {
                                            if (self != nullptr)
                                                self->applyLaneMenuResult (lane, result);
                                        });
}

void EchoStageDisplay::applyLaneMenuResult (int lane, int result)
{
    if (result == 0 || lane < 0 || lane > 1)
        return;

    const auto text = itemText (lane, result);

    // An unknown result has an empty text, so it ends here before an undo transaction is opened.
    if (text.isEmpty())
        return;

    Safe self (this);
    auto& state = processor.parameters;

    // Every write may lead the host to delete the stage; each goes on only while it lives.
    const auto reset = [&] (const juce::String& suffix)
    {
        // A missing parameter is skipped and still counts as success; the return value tells
        // whether the stage survived, not whether something was written.
        if (auto* parameter = state.getParameter (parameterIdFor (lane, suffix)))
            write (*parameter, parameter->getDefaultValue());

        return self != nullptr;
    };

    const auto toggle = [&] (const juce::String& suffix)
    {
        // Flips the value held now, not the tick drawn when the menu was built, so a change made
        // while the menu was open is respected.
        if (auto* parameter = state.getParameter (parameterIdFor (lane, suffix)))
            write (*parameter, parameter->getValue() > 0.5f ? 0.0f : 1.0f);
    };

    beginTransaction (text);

    switch (result)
    {
        // Two parameters make up the time setting, and the second is reset after the first write
        // has left the stage alive.
        case resetTime:
            if (reset ("time"))
                reset ("division");
            break;
        case resetFeedback:
            reset ("feedback");
            break;
        case resetDepth:
            reset ("depth");
            break;
        case resetEngine:
            for (const auto* suffix : engineParameterSuffixes)
                if (!reset (suffix))
                    return;
            break;
        case toggleSync:
            toggle ("sync");
            break;
        case toggleReverse:
            toggle ("reverse");
            break;
        case toggleOn:
            toggle ("on");
            break;
        case copyToOther:
        {
            // Copies normalised values from lane to 1 - lane, so lane 0 writes to lane 1 and the
            // reverse. The survival check follows each write, before the next pass uses the stage
            // again.
            for (const auto* suffix : engineParameterSuffixes)
            {
                auto* from = state.getParameter (parameterIdFor (lane, suffix));
                auto* to = state.getParameter (parameterIdFor (1 - lane, suffix));

                if (from != nullptr && to != nullptr)
                    write (*to, from->getValue());

                if (self == nullptr)
                    return;
            }
            break;
        }
        default:
            break;
    }
}
