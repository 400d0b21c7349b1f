/*
 * Turns the stage's layout and colours into bitmaps that are rendered once and then reused.
 * prepareArt and checkBake settle a bake scale and a sub-pixel phase; bakeStage, leaseLight and
 * bakeLamps build cache keys and obtain a lease, which counts one use of a cache entry.
 * installLease then puts the image and its lease into the members together. When painting,
 * drawBakedImage undoes the same scale and phase, so bakeScale and bakePhase have to stay those
 * the current images were made with.
 */
#include "editor/stage/EchoStageDisplay.h"

#include "editor/face/Accent.h"
#include "editor/face/ProductArt.h"
#include "editor/stage/StageArt.h"
#include "family/art/ArtDrawing.h"
#include "toolkit/ui/ApproxEqual.h"

// When the stage's baked art is laid out, at which scale and phase, under which keys it is
// shared with the other stages of the process, and how it is drawn back so that every baked
// pixel lands on one device pixel.

namespace
{
// setLampSize compares bakedSize with a literal 192, so the two values have to change together;
// otherwise lanes would be baked again although their size is right.
constexpr int smallestLamp = 192;
// The position in this list is the index into lampImages and lampLeases, and the name becomes part
// of the cache key.
constexpr const char* spriteNames[EchoStageDisplay::lampSprites] = {"lens",  "core", "top",  "ring",
                                                                    "flare", "tail", "pool", "wire"};

juce::String productKey (const juce::String& name)
{
    return juce::String (tvn::face::productSet) + "/" + name;
}

juce::String lampKey (int character, int sprite)
{
    return productKey ("lamp-" + juce::String (character) + "-" + spriteNames[sprite]);
}

juce::int64 bytesOf (const juce::Image& image)
{
    // The cast comes first so that the whole product is computed in 64 bits. Row padding is not
    // counted.
    return (juce::int64) image.getWidth() * image.getHeight() * (image.getFormat() == juce::Image::RGB ? 3 : 4);
}

/** The smallest rectangle holding every pixel with any alpha. */
juce::Rectangle<int> opaqueArea (const juce::Image& image)
{
    if (!image.isValid())
        return {};

    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    // The bounds start inside out, so the first visible pixel sets all four, and right stays -1
    // when there is none.
    int left = data.width, top = data.height, right = -1, bottom = -1;

    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x)
            if (data.getPixelColour (x, y).getAlpha() != 0)
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y);
            }

    // Right and bottom are exclusive: a single pixel at (5, 7) gives left 5, top 7, right 6,
    // bottom 8, a 1 x 1 area.
    return right < 0 ? juce::Rectangle<int>()
                     : juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottom + 1);
}

/** Whether a pixel scale is one the bakes are made at exactly (1 ... 2). */
bool bakedAtOwnScale (float scale)
{
    // Clamping leaves a scale within the range unchanged: 1.5 passes, while 2.5 becomes 2 and
    // fails, as does the 0 that pixelScale starts with.
    return tovik2::approxEqual (juce::jlimit (1.0f, 2.0f, scale), scale);
}
} // namespace

juce::Point<int> EchoStageDisplay::bakePhaseFor (float scale) const
{
    // Only bakes drawn at exactly their own scale land on device pixels; others are stretched.
    if (!bakedAtOwnScale (scale))
        return {};

    const auto p = devicePoint ({}, scale);
    const auto phase = [] (float v)
    {
        // A device position of 10.25 gives 64. A fraction of 0.999 rounds to 256, which is the
        // next whole pixel, so it wraps to 0. Using floor keeps negative positions in range: -0.25
        // gives 192.
        const auto n = juce::roundToInt ((v - std::floor (v)) * 256.0f);
        return n >= 256 ? 0 : n;
    };
    return {phase (p.x), phase (p.y)};
}

juce::String EchoStageDisplay::bakeKey() const
{
    // Whatever changes the baked pixels has to appear here, or stages with different layouts would
    // share one image. The plot area is covered by the size and the inset it is computed from.
    return juce::String (getWidth()) + "x" + juce::String (getHeight()) + "@" + juce::String (bakeScale, 4) +
           " phase " + juce::String (bakePhase.x) + ", " + juce::String (bakePhase.y) + " inset " +
           juce::String (bottomInset) + " text " + juce::String (uiScale, 4);
}

void EchoStageDisplay::prepareArt()
{
    auto s = pixelScale;
    artDirty = false;

    if (s <= 0.0f)
        s = ostrel::family::art::artScale (this);

    bakeScale = juce::jlimit (1.0f, 2.0f, s);
    // The phase is taken from the unclamped scale: at 2.5 the art is baked at 2 with phase (0, 0),
    // because it will be stretched anyway. Scale and phase must both be set before bakeStage,
    // which reads them for its key and geometry.
    bakePhase = bakePhaseFor (s);
    setLampSize (lampSizeFor (s));
    bakeStage();

    // No cross-fade survives a new layout.
    previousLight = {};
    previousLightLease.release();
    accentBlend = 1.0f;

    if (getWidth() < 1 || getHeight() < 1)
    {
        light = {};
        lightLease.release();
    }
    else
        installLease (lightLease, light, leaseLight (accent));
}

void EchoStageDisplay::checkBake (float scale)
{
    const auto b = juce::jlimit (1.0f, 2.0f, scale);
    const auto phase = bakePhaseFor (scale);

    // Between scales 2.5 and 3 both clamped values are 2 and both phases are (0, 0), so nothing is
    // baked again.
    if (tovik2::approxEqual (b, bakeScale) && phase == bakePhase)
        return;

    bakeScale = b;
    bakePhase = phase;
    bakeStage();

    if (getWidth() >= 1 && getHeight() >= 1)
        installLease (lightLease, light, leaseLight (accent));

    // A light that is still fading out is drawn with the new scale and phase too, so it is baked
    // again in its own colour.
    if (previousLight.isValid())
        installLease (previousLightLease, previousLight, leaseLight (previousAccent));
}

//==============================================================================
EchoStageDisplay::Lease EchoStageDisplay::findOrRender (const juce::String& key1, const juce::String& key2,
                                                        const std::function<juce::Image()>& render)
{
    {
        const juce::ScopedLock sl (images->lock);
        const auto found = images->entries.find ({key1, key2});

        if (found != images->entries.end())
        {
            // The use is counted while the lock is held, so the entry is already marked as in use
            // when the lease is handed out.
            ++found->second.useCount;
            ++images->hits;
            return Lease (images.get(), key1, key2, found->second.image);
        }
    }

    // Rendered without the lock: other stages may look up meanwhile.
    auto image = render();

    // A failed render leaves no entry behind, so the next request with these keys tries again.
    if (!image.isValid())
        return {};

    const juce::ScopedLock sl (images->lock);
    auto& entry = images->findOrInsert (key1, key2);

    // Another stage may have stored the same keys during the render. Its image then wins and this
    // one is dropped, so both share the same pixels and the bytes are counted once.
    if (entry.useCount <= 0)
    {
        entry.image = image;
        entry.bytes = bytesOf (image);
        images->totalBytes += entry.bytes;
        ++images->misses;
    }

    ++entry.useCount;
    return Lease (images.get(), key1, key2, entry.image);
}

void EchoStageDisplay::installLease (Lease& member, juce::Image& imageMember, Lease&& fresh)
{
    // The image has to be read before the move below takes it out of fresh. Since fresh already
    // holds its use, leasing the same entry again never brings its count to zero in between.
    if (imageMember != fresh.image)
        imageMember = fresh.image;

    member = std::move (fresh);
}

StageArt::BakeGeometry EchoStageDisplay::bakeGeometry() const
{
    return {getWidth(), getHeight(), plotArea, uiScale, bakeScale, bakePhase};
}

void EchoStageDisplay::noteBakeRequest (const juce::String& request)
{
    if (bakeRequests.size() >= keptBakeRequests)
        bakeRequests.remove (0);

    bakeRequests.add (request);
    ++bakeCount;
}

juce::String EchoStageDisplay::getBakeRequest (juce::int64 n) const
{
    // The count keeps growing while the list is trimmed: after 40 requests with 32 kept, the first
    // kept is number 8, and request 10 sits at index 2.
    const auto firstKept = bakeCount - bakeRequests.size();
    return n >= firstKept && n < bakeCount ? bakeRequests[(int) (n - firstKept)] : juce::String();
}

void EchoStageDisplay::bakeStage()
{
    noteBakeRequest ("stage");
    const auto geo = bakeGeometry();
    installLease (stageLease, stageImage,
                  findOrRender (productKey ("stage"), bakeKey(), [geo] { return StageArt::renderBackdrop (geo); }));
}

EchoStageDisplay::Lease EchoStageDisplay::leaseLight (juce::Colour colour)
{
    const auto hex = juce::String::toHexString ((int) colour.getARGB());
    noteBakeRequest ("light " + hex);
    const auto geo = bakeGeometry();
    // The colour is part of the key, so each accent has its own entry for the same layout.
    return findOrRender (productKey ("light"), bakeKey() + " light " + hex,
                         [geo, colour] { return StageArt::renderLight (geo, colour); });
}

void EchoStageDisplay::bakeLamps (int laneIndex, int character)
{
    auto& lane = lanes[(size_t) laneIndex];
    const auto size = juce::jmax (lampSize, smallestLamp);
    const auto sizeKey = "S " + juce::String (size);
    noteBakeRequest ("lamps " + juce::String (laneIndex) + " " + juce::String (character) + " " + juce::String (size));

    std::array<Lease, lampSprites> fresh;
    int found = 0;

    // Rendering is skipped only if all the sprites are cached. At the first gap the search stops;
    // the leases found so far are kept, and the remaining slots have no owner.
    for (; found < lampSprites; ++found)
    {
        const juce::ScopedLock sl (images->lock);
        const auto entry = images->entries.find ({lampKey (character, found), sizeKey});

        if (entry == images->entries.end())
            break;

        ++entry->second.useCount;
        ++images->hits;
        fresh[(size_t) found] = Lease (images.get(), lampKey (character, found), sizeKey, entry->second.image);
    }

    if (found == lampSprites)
    {
        // Nothing is rendered on a full hit, so the lane's record of what it shows is updated
        // here.
        lane.bakedCharacter = character;
        lane.bakedSize = size;
        lane.colour = tvn::face::characterAccent (character);
    }
    else
    {
        StageArt::renderLampSprites (lane, character, lampSize);

        for (int i = 0; i < lampSprites; ++i)
            if (fresh[(size_t) i].owner == nullptr)
            {
                // Only slots without a lease are stored. The image is captured by value, and
                // findOrRender looks again in case the entry has appeared since.
                const auto sprite = lane.lampImages[(size_t) i];
                fresh[(size_t) i] = findOrRender (lampKey (character, i), sizeKey, [sprite] { return sprite; });
            }
    }

    for (int i = 0; i < lampSprites; ++i)
    {
        // The leases of both lanes lie in one array: lane 1, sprite 3 is at 1 * 8 + 3 = 11.
        installLease (lampLeases[(size_t) (laneIndex * lampSprites + i)], lane.lampImages[(size_t) i],
                      std::move (fresh[(size_t) i]));
        // Measured after the installation, because a cached image may have replaced the one just
        // rendered.
        lane.lampOpaque[(size_t) i] = opaqueArea (lane.lampImages[(size_t) i]);
        lane.lampReach[(size_t) i] = SpriteFill::Reach::of (lane.lampImages[(size_t) i]);
    }
}

//==============================================================================
void EchoStageDisplay::drawBakedImage (juce::Graphics& g, const juce::Image& image) const
{
    if (bakedAtOwnScale (pixelScale))
    {
        g.saveState();
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        // The shift moves the image back to a whole device pixel. At scale 1.5 with phase 128 it
        // is 128 / 256 / 1.5 = 0.333 units, which is half a device pixel. With each baked pixel on
        // one device pixel, low resampling quality does not blur.
        g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / bakeScale)
                                           .translated (-(float) bakePhase.x / 256.0f / bakeScale,
                                                        -(float) bakePhase.y / 256.0f / bakeScale));
        g.restoreState();
    }
    else
    {
        g.drawImage (image, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    }
}

float EchoStageDisplay::snapX (float x) const noexcept
{
    // Rounding happens in window pixels, so the component's own offset counts: at scale 1.5 and
    // origin 0.25, x = 10 becomes 15.25, rounds to 15 and returns as 14.75 / 1.5 = 9.833. The
    // lower limit of 1 also prevents a division by zero before a scale is known.
    const auto s = juce::jmax (pixelScale, 1.0f);
    return ((float) juce::roundToInt (x * s + deviceOrigin.x) - deviceOrigin.x) / s;
}

float EchoStageDisplay::snapY (float y) const noexcept
{
    const auto s = juce::jmax (pixelScale, 1.0f);
    return ((float) juce::roundToInt (y * s + deviceOrigin.y) - deviceOrigin.y) / s;
}
