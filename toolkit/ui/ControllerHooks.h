#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tovik2::ui
{
/** The component property that names the parameter a control stands for. A
    control without it, or with an empty id, offers no "Learn controller". */
inline constexpr const char* controllerParameterProperty = "ostrel.controller.parameter";

/**
    Whoever can learn a hardware controller for a parameter: the plug-in
    editor adds this as an extra base. Controls find it among their ancestor
    components, so they need not know who does the learning.
*/
class ControllerContext
{
public:
    virtual ~ControllerContext() = default;

    /** Starts learning a hardware controller for the parameter with this id. */
    virtual void learnController (const juce::String& parameterId) = 0;
};

/** Marks a control as standing for a parameter. */
void setControllerParameter (juce::Component& component, const juce::String& parameterId);

/** Adds "Learn controller" to a control's context menu when the control is
    marked with a parameter id and an ancestor (not the control itself) is a
    ControllerContext; returns whether it did. Choosing the item later does
    nothing if the control or the context has gone by then, so the menu may
    outlive both. Message thread only. */
bool addControllerLearnItem (juce::PopupMenu& menu, juce::Component& component);

/** Gives a control its accessible title, and its description unless the
    description is empty (which keeps the one set earlier). */
void setAccessibleText (juce::Component& component, const juce::String& title, const juce::String& description);
} // namespace tovik2::ui
