#include "family/art/Rebake.h"

#include "family/art/ArtDrawing.h"
#include "family/art/Store.h"

namespace ostrel::family::art
{

namespace
{
/** Drawn where a set gives no mean colour of its deck. */
constexpr juce::uint32 fallbackDeckColour = 0xff15171b;
} // namespace

Rebake::Rebake (juce::Component& ownerToRepaint, int delay)
    : owner (ownerToRepaint)
    , delayMs (delay)
{
}

Rebake::~Rebake()
{
    stopTimer();
}

juce::uint32 Rebake::now() const
{
    return clock ? clock() : juce::Time::getMillisecondCounter();
}

void Rebake::drawDeck (juce::Graphics& g, const juce::String& artSet, juce::Rectangle<int> area)
{
    const float a = std::max (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const DeviceSize target{juce::roundToInt ((float) area.getWidth() * a),
                            juce::roundToInt ((float) area.getHeight() * a)};
    const juce::uint32 time = now();
    const auto whole = area.toFloat();
    // The deck is opaque whatever colour the owner painted with before (images take its opacity).
    const juce::Graphics::ScopedSaveState saved (g);
    g.setOpacity (1.0f);

    // During a live resize every paint has a new size: stretch the old picture and bake nothing
    // until the size has rested.
    if (target != bakedSize && target != pendingSize && image.isValid() &&
        time - lastChange < (juce::uint32) std::max (0, delayMs))
    {
        g.drawImage (image, whole, juce::RectanglePlacement::stretchToFit);
        if (target != requestedSize)
        {
            requestedSize = target;
            lastChange = time;
            startTimer (delayMs);
        }
        return;
    }

    if (target != bakedSize)
    {
        lastChange = time;
        requestedSize = target;
    }

    auto& store = Store::getInstance();
    bool pending = false;
    const auto result = store.ask (
        owner, {}, [artSet, target] (Store& s) { return s.renderDeck (artSet, target.width, target.height); },
        &pending);

    if (pending)
    {
        pendingSize = target;
        if (image.isValid())
        {
            g.drawImage (image, whole, juce::RectanglePlacement::stretchToFit);
            return;
        }
        juce::uint32 mean = 0;
        if (const auto* set = store.findSet (artSet))
            mean = store.meanColour (*set);
        g.setColour (juce::Colour ((mean >> 24) != 0 ? mean : fallbackDeckColour));
        g.fillRect (area);
        return;
    }

    if (result != image)
        image = result;
    bakedSize = target;
    pendingSize = {};
    if (image.isValid())
        drawArtImage (g, image, a, (float) area.getX() * a, (float) area.getY() * a);
}

void Rebake::timerCallback()
{
    stopTimer();
    lastChange = 0;
    owner.repaint();
}

} // namespace ostrel::family::art
