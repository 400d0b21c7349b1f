/*
 * Links controls to controller learning without either side knowing the other. The parameter id is
 * stored as a property on the control; when a menu is built, it is read back and the nearest
 * ancestor that can learn is looked up.
 */
#include "toolkit/ui/ControllerHooks.h"

namespace tovik2::ui
{
void setControllerParameter (juce::Component& component, const juce::String& parameterId)
{
    component.getProperties().set (controllerParameterProperty, parameterId);
}

bool addControllerLearnItem (juce::PopupMenu& menu, juce::Component& component)
{
    const auto parameterId = component.getProperties()[controllerParameterProperty].toString();

    if (parameterId.isEmpty())
        return false;

    juce::Component* context = component.getParentComponent();

    // ControllerContext is not a Component, so each ancestor's actual type has to be tested at run
    // time.
    while (context != nullptr && dynamic_cast<ControllerContext*> (context) == nullptr)
        context = context->getParentComponent();

    if (context == nullptr)
        return false;

    // The id is copied into the callback, and the safe pointers become null when their components
    // are deleted.
    menu.addItem ("Learn controller", true, false,
                  [contextComponent = juce::Component::SafePointer<juce::Component> (context),
                   control = juce::Component::SafePointer<juce::Component> (&component), parameterId]
                  {
                      if (contextComponent == nullptr || control == nullptr)
                          return;

                      if (auto* learner = dynamic_cast<ControllerContext*> (contextComponent.getComponent()))
                          learner->learnController (parameterId);
                  });
    return true;
}

void setAccessibleText (juce::Component& component, const juce::String& title, const juce::String& description)
{
    component.setTitle (title);

    if (description.isNotEmpty())
        component.setDescription (description);
}
} // namespace tovik2::ui
