#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace tvn::face
{
/** The product's light face ("Archivo-300.ttf" from the product set), made on first use and kept
    until the framework's GUI side shuts down. A host that keeps the module loaded starts that
    side again for its next instance, and the face is made again with it. */
class LightType : public juce::DeletedAtShutdown
{
public:
    /** The singleton, created on first use while the framework's message manager exists; null
        without one (after the last shutdown, no face is made that nothing would delete). */
    static LightType* getInstance();

    /** The light typeface, or null when the product set has no such file (callers then fall
        back to the store's regular face). */
    juce::Typeface::Ptr typeface;

    ~LightType() override;

private:
    LightType();
    static std::atomic<LightType*> instance;
};
} // namespace tvn::face
