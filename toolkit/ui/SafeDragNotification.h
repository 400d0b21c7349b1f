#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tovik2::ui
{
/**
    The framework's drag notification for a slider (drag start now, drag end
    when it goes), for code where a listener of the start or of a value change
    may destroy the slider. The framework's notification keeps a plain
    reference and calls into the slider when it ends; this one checks first,
    and once the slider has gone it lets go of the notification without ending
    it (a few bytes stay allocated) instead of touching freed memory.
*/
class SafeDragNotification
{
public:
    explicit SafeDragNotification (juce::Slider& s)
        : slider (&s)
        , notification (std::make_unique<juce::Slider::ScopedDragNotification> (s))
    {
    }

    ~SafeDragNotification()
    {
        if (slider == nullptr)
            (void) notification.release();
    }

    /** Whether the slider still exists. */
    bool sliderExists() const noexcept { return slider != nullptr; }

private:
    // Set before the notification is made, so it sees a slider destroyed by
    // the drag-start listeners.
    juce::Component::SafePointer<juce::Slider> slider;
    std::unique_ptr<juce::Slider::ScopedDragNotification> notification;

    JUCE_DECLARE_NON_COPYABLE (SafeDragNotification)
};
} // namespace tovik2::ui
