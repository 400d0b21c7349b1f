/*
 * Serves a kept cap image when size, accent and intensity still match, and otherwise builds a new
 * one. Both masters come through the deck store; the cap is copied, lit and resampled, and only
 * then do the image and its key change. A call that has to wait or fails therefore leaves the
 * earlier image in place for a later match.
 */
#include "editor/face/FaderCap.h"

#include "editor/face/ProductArt.h"

namespace tvn::face
{
namespace
{
using ostrel::family::art::Store;

/** The master of that name at the density a cap `ratio` times its design size needs. */
juce::Image masterFor (Store& store, const char* name, double ratio)
{
    const auto* set = store.findSet (productSet);
    if (set == nullptr)
        return {};
    // Density 1 needs both a ratio above the threshold and a master at that density; otherwise
    // density 0 is used.
    const int density = ratio > Store::highDensityRatio && store.hasMaster (*set, name, 1) ? 1 : 0;
    return store.master (*set, name, density);
}
} // namespace

juce::Image FaderCap::get (const juce::Component& component, int w, int h, juce::Colour newAccent, float newIntensity,
                           const ostrel::family::art::GammaTables& gamma)
{
    constexpr float sameIntensity = 1.0e-4f;
    if (image.isValid() && image.getWidth() == w && image.getHeight() == h && accent == newAccent &&
        std::abs (intensity - newIntensity) < sameIntensity)
    {
        pending = false;
        return image;
    }

    const double ratio = (double) w / designWidth;
    auto& store = deckStore();
    bool missing = false;
    // Both masters are requested before the flag is tested, so waiting for one does not delay the
    // request for the other.
    const auto cap = store.ask (
        component, {}, [ratio] (Store& s) { return masterFor (s, "fader_cap", ratio); }, &missing);
    const auto light = store.ask (
        component, {}, [ratio] (Store& s) { return masterFor (s, "fader_light", ratio); }, &missing);
    if (missing)
    {
        pending = true;
        return {};
    }
    pending = false;
    if (!cap.isValid() || w < 1 || h < 1)
        return {};

    // The master is shared through the store's cache: light a deep copy, never the master.
    auto lit = ostrel::family::art::cropToArgb (cap, cap.getBounds());
    // The light is optional: without a valid one the cap is still resampled and kept, just unlit.
    if (light.isValid())
        ostrel::family::art::addLight (gamma, light, {0, 0}, lit, {0, 0}, lit.getWidth(), lit.getHeight(),
                                       ostrel::family::art::Glow{newAccent.getARGB(), newIntensity, 0.0f, 1.0f});

    auto result = ostrel::family::art::blankImage (juce::Image::ARGB, w, h);
    ostrel::family::art::resampleImage (lit, {0, 0}, result, {0, 0}, result.getBounds(), (double) w / lit.getWidth(),
                                        (double) h / lit.getHeight());
    image = result;
    accent = newAccent;
    intensity = newIntensity;
    return image;
}
} // namespace tvn::face
