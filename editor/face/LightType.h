#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace tvn::face
{
/** The product's light face ("Archivo-300.ttf" from the product set), made on first use and kept
    until shutdown. */
class LightType : public juce::DeletedAtShutdown
{
public:
    /** The singleton, created on first use; null once it has been destroyed at shutdown. */
    static LightType* getInstance();

    /** The light typeface, or null when the product set has no such file (callers then fall
        back to the store's regular face). */
    juce::Typeface::Ptr typeface;

    ~LightType() override;

private:
    LightType();
    static std::atomic<LightType*> instance;
    static std::atomic<bool> destroyed;
};
} // namespace tvn::face
