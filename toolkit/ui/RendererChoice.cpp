/*
 * Picks a drawing engine by name from the peer's list, selects it and records the result. The pick
 * depends only on the list and two switch texts, while apply reads the environment and talks to
 * the peer. Until a peer exists, apply can be called again; after that it does nothing.
 */
#include "toolkit/ui/RendererChoice.h"

namespace tovik2::ui
{
RendererChoice::Pick RendererChoice::choose (const juce::StringArray& engines, const juce::String& nativeSwitch,
                                             const juce::String& forceSwitch)
{
    Pick pick;

    if (forceSwitch.getIntValue() == 0 && nativeSwitch.getIntValue() != 0)
    {
        pick.nativeRequested = true;

        // The first name offered wins. With neither, the index stays -1 and the current engine is
        // kept, with no fallback to software.
        for (const char* native : {"Direct2D", "CoreGraphics Renderer"})
        {
            pick.index = engines.indexOf (native);

            if (pick.index >= 0)
            {
                pick.nativeApplied = true;
                break;
            }
        }

        return pick;
    }

    pick.index = engines.indexOf ("Software Renderer");
    return pick;
}

bool RendererChoice::apply (juce::Component& component)
{
    if (applied)
        return false;

    RendererChoice fresh;
    auto* peer = component.getPeer();

    if (peer != nullptr)
    {
        const auto engines = peer->getAvailableRenderingEngines();
        fresh.offered = engines.joinIntoString (", ");

        const auto pick =
            choose (engines, juce::SystemStats::getEnvironmentVariable ("TOVIK2_ENABLE_NATIVE_RENDERER", {}),
                    juce::SystemStats::getEnvironmentVariable ("TOVIK2_FORCE_SOFTWARE_RENDERER", {}));
        fresh.nativeRequested = pick.nativeRequested;
        fresh.nativeApplied = pick.nativeApplied;

        if (pick.index >= 0)
            peer->setCurrentRenderingEngine (pick.index);

        // Read back from the peer, so the record shows the engine in use, not the one asked for.
        fresh.engineIndex = peer->getCurrentRenderingEngine();
        fresh.engine = juce::isPositiveAndBelow (fresh.engineIndex, engines.size()) ? engines[fresh.engineIndex]
                                                                                    : juce::String ("unknown");
    }

    *this = fresh;

    if (peer == nullptr)
        return false;

    // Set after the copy above, which would reset it.
    applied = true;
    return true;
}
} // namespace tovik2::ui
