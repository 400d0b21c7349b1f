#include "family/ChoiceBinding.h"

namespace ostrel::family
{

ChoiceBinding::ChoiceBinding (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, KeyBay& bay,
                              int)
{
    const juce::Component::SafePointer<KeyBay> weakBay (&bay);
    apply = [weakBay] (int index)
    {
        if (weakBay != nullptr)
            weakBay->setLit (index);
    };

    if (auto* parameter = state.getParameter (parameterId))
    {
        // The binding opens the undo steps itself, so that a wheel burst makes only one.
        attachment = std::make_unique<juce::ParameterAttachment> (
            *parameter, [this] (float value) { apply (juce::roundToInt (value) - offset); }, nullptr);
        attachment->sendInitialUpdate();
    }

    // On a singleOrNone bay, unlighting a key would ask for offset - 1, which the parameter clamps
    // to its first choice; choices are bound to single bays only.
    bay.bindingHook = [this, weakBay, undoManager = state.undoManager] (int index)
    {
        if (attachment == nullptr)
            return;
        const bool sameStep = weakBay != nullptr && weakBay->continuesWheelBurst;
        if (undoManager != nullptr && !sameStep)
            undoManager->beginNewTransaction();
        attachment->setValueAsCompleteGesture ((float) (offset + index));
    };

    cleanup = [weakBay]
    {
        if (weakBay != nullptr)
            weakBay->bindingHook = nullptr;
    };
}

ChoiceBinding::~ChoiceBinding()
{
    if (cleanup)
        cleanup();
    attachment.reset();
}

} // namespace ostrel::family
