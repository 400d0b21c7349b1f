/*
 * Draws a frame of the stage from back to front, through an opaque canvas of its own when the
 * scale and position allow it and straight into the given context otherwise. The paint entry first
 * settles the scale, the baked art and the device origin, which the later steps read as shared
 * state. The backdrop comes either from a cached mix with the light already in it or from two
 * separate layers, followed by the grids, ruler, meter, lanes and overlays. Layout is computed
 * apart from drawing for the marks, the meter and the readout box. The meter is laid out in whole
 * device pixels and converted back to component units when drawn.
 */
#include "editor/stage/EchoStageDisplay.h"

#include "editor/face/FaceLookAndFeel.h"
#include "editor/face/ValueText.h"
#include "editor/stage/StageArt.h"
#include "family/art/OpaqueBlit.h"
#include "family/art/Store.h"
#include "toolkit/glass/ColourFade.h"
#include "toolkit/ui/ApproxEqual.h"

#include <cmath>

// Everything the stage paints around its lanes: the baked backdrop and light wash, the meter
// strip with the depth grid, the beat grid, the time ruler, the input meter, "FROZEN" and the
// value readout box. Crisp lines are snapped to whole device pixels at any scale and position.

namespace
{
// scaleText carries no alpha of its own; scaleColour supplies it, so using the constant directly
// would draw nothing.
constexpr juce::uint32 stripColour = 0xff0a0c0f, rulerTick = 0xff272c35, scaleText = 0x00b4bbc6;
constexpr juce::uint32 meterWell = 0xff050608, unlitSegment = 0xff1a1e25;
constexpr juce::uint32 zoneColours[3] = {0xff7d8693, 0xffc9cfd8, 0xffff4a2b};
// The meter spans -48 dB at the bottom to 0 dB at the top; the segment count, the zone limits and
// the scale all derive from this.
constexpr float meterRangeDb = 48.0f;
// At or below this level the light counts as off: it is not drawn or mixed into the backdrop, and
// the meter shows no lit segments.
constexpr float lightVisible = 0.004f;

juce::Font font (float height, int weight)
{
    return ostrel::family::art::Store::getInstance().font (height, weight, 0.0f);
}

juce::Colour scaleColour (float alpha)
{
    return juce::Colour (scaleText).withAlpha (alpha);
}

// Expects t within 0 to 1 and eases it with zero slope at both ends, so 0.5 stays 0.5; the caller
// clamps beforehand.
float smoothstep (float t) noexcept
{
    return t * t * (3.0f - 2.0f * t);
}
} // namespace

void EchoStageDisplay::paint (juce::Graphics& g)
{
    const auto contextScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto s = juce::jmax (contextScale, 1.0f);
    // Stored for the rest of the frame: paintStage, steadyBackdrop and copyToCanvas all read it
    // instead of taking the scale as an argument.
    pixelScale = s;

    if (artDirty)
        prepareArt();

    setLampSize (lampSizeFor (s));
    checkBake (s);
    // The component's top left corner in device pixels. The meter subtracts it again when it
    // converts its pixel rows back to component units.
    deviceOrigin = devicePoint ({}, s);

    // At a whole scale on whole device pixels the stage paints into pixels of its own and copies
    // them out 1:1 (its backdrop is opaque, so nothing under it shows): there the lamps are blended
    // by the stage's own fill, which skips their empty parts. The canvas sits at the stage's device
    // position inside a larger image, so every coordinate is rounded as on the editor's own pixels,
    // and it takes the paint's clip, where the renderer starts its image spans.
    const auto wholeScale = contextScale == 1.0f || contextScale == 2.0f;
    const auto onWholePixels =
        deviceOrigin.x == std::floor (deviceOrigin.x) && deviceOrigin.y == std::floor (deviceOrigin.y);
    const auto clip = g.getClipBounds().getIntersection (getLocalBounds());

    // A negative origin cannot be used because the canvas image starts at device 0,0. On this
    // route canvasPixels stays null, so copyToCanvas declines and the baked images are drawn
    // normally.
    if (!paintsOwnPixels || !wholeScale || !onWholePixels || clip.isEmpty() || deviceOrigin.x < 0.0f ||
        deviceOrigin.y < 0.0f)
    {
        paintStage (g);
        return;
    }

    const auto scale = (int) s;
    const juce::Point<int> origin ((int) deviceOrigin.x, (int) deviceOrigin.y);
    // For example, a 600 by 300 stage at device position 40,20 and scale 2 gives an area of 1200
    // by 600 at 40,20, inside an image of 1240 by 620.
    const juce::Rectangle<int> area (origin.x, origin.y, getWidth() * scale, getHeight() * scale);

    // The new image is not cleared. Its undefined pixels stay out of sight because the backdrop
    // covers the clip and g does not draw outside its own clip.
    if (canvasImage.getWidth() != area.getRight() || canvasImage.getHeight() != area.getBottom())
        canvasImage =
            juce::Image (juce::Image::RGB, area.getRight(), area.getBottom(), false, juce::SoftwareImageType());

    // canvas is a view into canvasImage sharing its pixels, so it has to be renewed when the area
    // moves. A change in image size implies a changed area, so that case is covered as well.
    if (canvasArea != area || !canvas.isValid())
    {
        canvas = canvasImage.getClippedImage (area);
        canvasArea = area;
    }

    // In the coordinates of canvasImage, device origin included, whereas clip is in component
    // units. With the origin at 40,20 and scale 2, a clip starting at 5,5 starts here at 50,30.
    canvasClip = (clip * scale) + origin;

    {
        const juce::Image::BitmapData pixels (canvasImage, juce::Image::BitmapData::readWrite);
        // Points at a local object, so it is valid inside this block and is cleared before the
        // block ends. A non-null value is also how copyToCanvas knows that the canvas route is
        // active.
        canvasPixels = &pixels;
        juce::Graphics c (canvas);

        if (scale != 1)
            c.addTransform (juce::AffineTransform::scale (s));

        if (clip != getLocalBounds())
            c.reduceClipRegion (clip);

        paintStage (c);
        canvasPixels = nullptr;
    }

    // The canvas is opaque and lands on whole pixels: copied in runs rather than pixel by pixel.
    g.saveState();
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    // Cancels the scale of g, so one canvas pixel lands on one device pixel. If the fast blit
    // declines, the ordinary image draw gives the fallback.
    const auto toStage = juce::AffineTransform::scale (1.0f / s);
    if (!ostrel::family::art::blitOpaqueImage (g, canvas, toStage))
        g.drawImageTransformed (canvas, toStage);
    g.restoreState();
}

bool EchoStageDisplay::copyToCanvas (const juce::Image& image)
{
    // The renderer copies an RGB image drawn 1:1 onto RGB pixels.
    if (canvasPixels == nullptr || !image.isValid() || image.getFormat() != juce::Image::RGB ||
        image.getBounds() != canvas.getBounds() || bakePhase != juce::Point<int>() ||
        !tovik2::approxEqual (bakeScale, pixelScale))
        return false;

    const juce::Image::BitmapData src (image, juce::Image::BitmapData::readOnly);
    const auto& dest = *canvasPixels;

    // The destination is addressed in canvasImage and the source from its own corner, so the
    // area's position is subtracted. With the area at 40,20, a clip starting at 50,30 reads from
    // source pixel 10,10.
    for (int y = canvasClip.getY(); y < canvasClip.getBottom(); ++y)
        memcpy (dest.getPixelPointer (canvasClip.getX(), y),
                src.getPixelPointer (canvasClip.getX() - canvasArea.getX(), y - canvasArea.getY()),
                (size_t) (canvasClip.getWidth() * src.pixelStride));

    return true;
}

void EchoStageDisplay::paintStage (juce::Graphics& g)
{
    const auto s = pixelScale;

    // A valid result already contains the light, so paintLight must not run on top of it, or the
    // light would be added twice.
    if (const auto& steady = steadyBackdrop(); steady.isValid())
    {
        if (!copyToCanvas (steady))
            drawBakedImage (g, steady);
    }
    else
    {
        if (stageImage.isValid())
        {
            if (!copyToCanvas (stageImage))
                drawBakedImage (g, stageImage);
        }
        else
            g.fillAll (juce::Colour (StagePalette::ink));

        paintLight (g);
    }
    // The depth grid also fills the strip at the left, so it has to come before the meter that
    // stands on that strip.
    paintDepthGrid (g, s);

    if (lanes[0].synced || lanes[1].synced)
        paintBeatGrid (g);

    paintRuler (g);
    paintLevelMeter (g, s);
    paintLanes (g);

    if (shownFreeze > 0.5f)
    {
        g.setFont (tvn::face::faceFont (11.0f * uiScale, 0.3f));
        g.setColour (juce::Colour (0xbfe8eef4));
        g.drawText ("FROZEN", plotArea.withHeight (22.0f * uiScale), juce::Justification::centredTop, true);
    }

    if (readoutAlpha >= 0.02f && readoutRows > 0)
        paintReadout (g);
}

// Returns the backdrop with the light mixed in, or an invalid image when the two have to be drawn
// separately. The reference is to a member or a static, so it stays usable after the call.
const juce::Image& EchoStageDisplay::steadyBackdrop()
{
    // Drawn 1:1, the opaque backdrop and then the light give the same pixels as the light drawn
    // onto the backdrop once; kept without alpha, the result is copied rather than blended.
    static const juce::Image none;
    // The mix is held back outside scales 1 to 2, while the light is too weak, during a fade
    // between two lights, and when the two images differ in size.
    const auto steady = tovik2::approxEqual (juce::jlimit (1.0f, 2.0f, pixelScale), pixelScale) &&
                        stageImage.isValid() && light.isValid() && lightLevel > lightVisible &&
                        !(accentBlend < 1.0f && previousLight.isValid()) && light.getBounds() == stageImage.getBounds();

    // While the light level moves (the opening animation) a fresh mix per frame would cost more
    // than it saves: only a level seen by the paint before is mixed.
    const auto levelHeld = lightLevel == lastPaintLevel;
    lastPaintLevel = lightLevel;

    if (!steady || (!levelHeld && compositeLevel != lightLevel))
    {
        composite = compositeStage = compositeLight = {};
        return none;
    }

    // Image comparison in JUCE tests for the same pixel data, not equal content, so a newly baked
    // image triggers a new mix. Keeping the sources as members also keeps their pixel data alive
    // for this test.
    if (!composite.isValid() || compositeStage != stageImage || compositeLight != light || compositeLevel != lightLevel)
    {
        // A JUCE image is a shared handle; without a deep copy the light would be painted into
        // stageImage itself and build up with later mixes.
        auto mixed = stageImage.createCopy();
        {
            juce::Graphics g (mixed);
            g.setOpacity (lightLevel);
            g.drawImageAt (light, 0, 0);
        }
        // RGB is one of the conditions copyToCanvas checks before it copies rows.
        composite = mixed.convertedToFormat (juce::Image::RGB);
        compositeStage = stageImage;
        compositeLight = light;
        compositeLevel = lightLevel;
    }

    return composite;
}

void EchoStageDisplay::paintLight (juce::Graphics& g)
{
    if (!(lightLevel > lightVisible) || !light.isValid())
        return;

    // During a change of accent colour the old and new light cross-fade, with opacities that add
    // up to the light level. At e = 0.25 and level 0.8 they are 0.6 and 0.2.
    if (accentBlend < 1.0f && previousLight.isValid())
    {
        const auto e = tovik2::glass::ColourFade::ease (accentBlend);
        g.setOpacity ((1.0f - e) * lightLevel);
        drawBakedImage (g, previousLight);
        g.setOpacity (e * lightLevel);
        drawBakedImage (g, light);
    }
    else
    {
        g.setOpacity (lightLevel);
        drawBakedImage (g, light);
    }

    // The opacity belongs to the graphics context and would otherwise carry over into what is
    // drawn next.
    g.setOpacity (1.0f);
}

//==============================================================================
void EchoStageDisplay::paintDepthGrid (juce::Graphics& g, float s)
{
    const auto u = uiScale;
    // The thickness of a line in component units, rounded to whole device pixels: 0.5 at scale 2,
    // and two device pixels at scale 1.5.
    const auto one = (float) juce::jmax (juce::roundToInt (s), 1) / s;
    const auto edge = snapX (plotArea.getX() + 30.0f * u);
    const auto h = (float) getHeight();

    g.setColour (juce::Colour (stripColour));
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, edge, h));
    g.setColour (juce::Colour (StagePalette::gridLine).withAlpha ((juce::uint8) 0xf2));
    g.fillRect (juce::Rectangle<float> (edge, 0.0f, one, h));

    // Padded boxes around the lane labels where the grid lines are interrupted; a lane that has
    // faded out leaves its box unused.
    std::array<juce::Rectangle<float>, 2> gaps;
    std::array<bool, 2> shown{};

    for (int i = 0; i < 2; ++i)
        if (lanes[(size_t) i].shownOn >= 0.01f)
        {
            const auto b = laneLabelBounds (i);
            gaps[(size_t) i] = {b.getX() - 6.0f * u, b.getY() - 3.0f * u, b.getWidth() + 14.0f * u,
                                b.getHeight() + 6.0f * u};
            shown[(size_t) i] = true;
        }

    const auto floorY = juce::jmax (plotArea.getBottom() + 8.0f, 60.0f), horizon = 0.2f * floorY;
    const auto right = snapX ((float) getWidth() - 24.0f * u);

    for (int i = 1; i <= 10; ++i)
    {
        const auto t = (float) i / 10.0f;
        const auto y = (float) (int) (std::pow (t, 1.8f) * (0.97f * floorY - horizon) + horizon);
        auto alpha = 0.35f + 0.55f * t;

        for (const auto& lane : lanes)
            if (lane.shownOn >= 0.01f)
            {
                // A grid line gives way to a lane's own depth: within 2 units (times u) of it the
                // factor m is 0 and the line vanishes for a fully shown lane, and from 11 units on
                // it is unaffected. Two lanes multiply their effects.
                const auto m = juce::jlimit (
                    0.0f, 1.0f, (std::abs (y + 0.5f - depthToY (lane.shownDepth)) - 2.0f * u) / (9.0f * u));
                alpha *= 1.0f - (1.0f - smoothstep (m)) * juce::jmin (lane.shownOn, 1.0f);
            }

        if (alpha < 0.01f)
            continue;

        g.setColour (juce::Colour (StagePalette::gridLine).withAlpha (alpha));
        const auto lineY = snapY (y);
        auto start = edge + one;

        // Walks from left to right, with start marking where the undrawn rest of the line begins.
        // A box that misses this row or ends before start is passed over.
        for (int k = 0; k < 2; ++k)
        {
            const auto& box = gaps[(size_t) k];

            if (!shown[(size_t) k] || lineY + one <= box.getY() || lineY >= box.getBottom() || box.getRight() <= start)
                continue;

            // A piece shorter than 24 units before a label is dropped rather than left as a stub;
            // the line still resumes after the box.
            if (box.getX() - start >= 24.0f * u)
                g.fillRect (juce::Rectangle<float> (start, lineY, box.getX() - start, one));

            start = snapX (box.getRight());
        }

        if (start < right)
            g.fillRect (juce::Rectangle<float> (start, lineY, right - start, one));
    }
}

std::vector<EchoStageDisplay::BeatMark> EchoStageDisplay::beatMarks() const
{
    std::vector<BeatMark> marks;

    // Written as a negated comparison so that a NaN tempo is rejected too. The lower limit also
    // keeps the beat length below 3000 ms.
    if (!(lanes[0].synced || lanes[1].synced) || !(tempoBpm > 20.0))
        return marks;

    const auto beat = 60000.0 / tempoBpm;
    const auto geo = geometry();

    // Starts one beat in, so time zero gets no mark, and stops short of the span's end. At 120 BPM
    // a beat is 500 ms; with a span of 2600 ms there are five marks, and the fourth, at 2000 ms,
    // is the bar.
    for (int k = 1; (double) k * beat < (double) spanMs; ++k)
        marks.push_back ({geo.timeStartX() + (float) ((double) k * beat) * geo.pixelsPerMs(), k % 4 == 0});

    return marks;
}

void EchoStageDisplay::paintBeatGrid (juce::Graphics& g)
{
    const auto top = plotArea.getY() + 0.14f * plotArea.getHeight(), bottom = plotArea.getBottom() - 2.0f;
    const auto piece = (bottom - top) / 3.0f;

    for (const auto& mark : beatMarks())
    {
        const auto thickness = mark.bar ? 1.2f : 0.8f, strength = mark.bar ? 0.9f : 0.5f;

        // The line is drawn in three stacked pieces that grow stronger downwards: for a bar the
        // alphas are 0.27, 0.585 and 0.9.
        for (int j = 0; j < 3; ++j)
        {
            g.setColour (juce::Colour (StagePalette::beatLine).withAlpha ((0.3f + 0.35f * (float) j) * strength));
            g.drawLine (mark.x, top + (float) j * piece, mark.x, top + (float) (j + 1) * piece, thickness);
        }
    }
}

std::vector<std::pair<float, juce::String>> EchoStageDisplay::rulerMarks() const
{
    static constexpr int steps[] = {50, 100, 200, 500, 1000, 2000, 5000, 10000};
    int step = 10000;

    // Picks the smallest step that divides the span into nine parts or fewer. For 2000 ms, 200
    // gives ten and is refused, so 500 is taken; spans beyond 90000 ms keep the 10000 default.
    for (const auto candidate : steps)
        if (spanMs / (float) candidate <= 9.0f)
        {
            step = candidate;
            break;
        }

    const auto geo = geometry();
    std::vector<std::pair<float, juce::String>> marks;

    for (int t = step; (float) t < spanMs; t += step)
    {
        const auto x = geo.timeStartX() + (float) t * geo.pixelsPerMs();

        // Stops before the right end, where a centred label would run past the time area; later
        // marks lie further right, so the loop can end.
        if (x > geo.timeEndX() - 24.0f * uiScale)
            break;

        const auto text =
            t >= 1000 ? tvn::face::fixedText ((double) t / 1000.0, t < 9500 ? 1 : 0) + " s" : juce::String (t) + " ms";
        marks.push_back ({x, text});
    }

    return marks;
}

void EchoStageDisplay::paintRuler (juce::Graphics& g)
{
    const auto u = uiScale, bottom = plotArea.getBottom();
    g.setFont (font (11.0f * u, 0));

    for (const auto& [x, text] : rulerMarks())
    {
        g.setColour (juce::Colour (rulerTick));
        g.drawLine (x, bottom - 6.0f, x, bottom, 1.0f);
        g.setColour (scaleColour (0.85f));
        g.drawText (text, juce::Rectangle<float> (x - 30.0f * u, bottom - 23.0f * u, 60.0f * u, 14.0f * u),
                    juce::Justification::centred, true);
    }
}

//==============================================================================
EchoStageDisplay::MeterLayout EchoStageDisplay::meterLayout (float s) const
{
    MeterLayout m;
    const auto u = uiScale;
    const auto top = plotArea.getY() + 0.19f * plotArea.getHeight(), bottom = plotArea.getBottom() - 33.0f * u;

    // Too little height for a meter: the layout goes back in its default state, which
    // paintLevelMeter recognises by a segment count of 0.
    if (bottom - top < 24.0f * u)
        return m;

    const auto o = devicePoint ({}, s);
    const auto stripEdge = plotArea.getX() + 30.0f * u;
    m.leftPx = juce::roundToInt ((stripEdge - 13.0f * u) * s + o.x);
    m.rightPx = juce::roundToInt ((stripEdge - 6.0f * u) * s + o.x);
    const auto topPx = juce::roundToInt (top * s + o.y);
    m.bottomPx = juce::roundToInt (bottom * s + o.y);
    // Segment and gap are rounded separately, so the stack has an even rhythm: 2 and 1 pixels at
    // scale 1, 4 and 2 at scale 2.
    m.segmentPx = juce::jmax (2, juce::roundToInt (2.0f * s));
    const auto gap = juce::jmax (1, juce::roundToInt (s));
    m.pitchPx = m.segmentPx + gap;
    // The gap is added to the height because the last segment needs none after it. At scale 1 a
    // height of 200 gives 201 / 3 = 67 segments, and the stack top lies exactly 200 above the
    // bottom.
    m.segments = juce::jmax (8, (m.bottomPx - topPx + gap) / m.pitchPx);
    m.stackTopPx = m.bottomPx - (m.segments * m.pitchPx - gap);

    // A segment counts once the level is past its middle. With 48 segments, one per dB, -23.5 dB
    // gives 24 and -23.4 dB gives 25.
    const auto count = [&m] (float db)
    { return (int) std::ceil ((db + meterRangeDb) / meterRangeDb * (float) m.segments - 0.5f); };
    const auto lit = lightLevel > lightVisible;

    if (lit && shownLevelDb > -meterRangeDb)
        m.lit = juce::jlimit (0, m.segments, count (shownLevelDb));

    // hold is an index rather than a count, hence the minus one. A peak too low to reach half of
    // the first segment gives -1, which matches no segment.
    if (lit && shownHoldDb > -meterRangeDb)
        m.hold = juce::jmin (count (shownHoldDb), m.segments) - 1;

    return m;
}

void EchoStageDisplay::paintLevelMeter (juce::Graphics& g, float s)
{
    const auto m = meterLayout (s);

    if (m.segments == 0)
        return;

    const auto u = uiScale;
    const auto o = deviceOrigin;
    // The inverse of the conversion in meterLayout. It relies on paint having set deviceOrigin for
    // the same scale, so that the edges fall back on whole device pixels.
    const auto toX = [&] (int px) { return ((float) px - o.x) / s; };
    const auto toY = [&] (int py) { return ((float) py - o.y) / s; };
    const auto rows = [&] (int left, int top, int right, int bottom)
    { return juce::Rectangle<float>::leftTopRightBottom (toX (left), toY (top), toX (right), toY (bottom)); };

    g.setColour (juce::Colour (meterWell));
    g.fillRect (rows (m.leftPx - 1, m.stackTopPx - 1, m.rightPx + 1, m.bottomPx + 1));

    juce::RectangleList<float> unlit, zones[3];

    for (int i = 0; i < m.segments; ++i)
    {
        const auto r = rows (m.leftPx, m.bottomPx - i * m.pitchPx - m.segmentPx, m.rightPx, m.bottomPx - i * m.pitchPx);

        if (i < m.lit || i == m.hold)
        {
            // The level at the segment's upper edge decides its colour. With 48 segments, index 47
            // reaches 0 dB and gets the top colour, 46 to 42 end at -1 to -5 dB and get the middle
            // one, and 41 ends at -6 dB and gets the lowest.
            const auto d = (float) (i + 1) * meterRangeDb / (float) m.segments - meterRangeDb;
            zones[d > -1.0f ? 2 : (d > -6.0f ? 1 : 0)].addWithoutMerging (r);
        }
        else
            unlit.addWithoutMerging (r);
    }

    g.setColour (juce::Colour (unlitSegment));
    g.fillRectList (unlit);

    for (int z = 0; z < 3; ++z)
        if (!zones[z].isEmpty())
        {
            // Lit segments start from the unlit colour and follow the light level, so the meter
            // brightens together with the stage.
            g.setColour (juce::Colour (unlitSegment)
                             .interpolatedWith (juce::Colour (zoneColours[z]), juce::jmin (lightLevel, 1.0f) * 0.95f));
            g.fillRectList (zones[z]);
        }

    // The dB scale to the left of the meter.
    const auto left = toX (m.leftPx), right = toX (m.rightPx);
    const auto tickEnd = snapX (left - 3.0f * u);
    g.setFont (font (11.0f * u, 0));

    // Nine ticks at 6 dB intervals from 0 to -48 dB. The even ones are longer, stronger and
    // labelled, which puts a number at every 12 dB.
    for (int k = 0; k <= 8; ++k)
    {
        const auto fraction = juce::jlimit (0.0f, 1.0f, (meterRangeDb - 6.0f * (float) k) / meterRangeDb);
        // Measured on the actual segment stack rather than the requested height, so the ticks stay
        // in line with the segments after rounding.
        const auto rowPx = juce::roundToInt ((float) m.bottomPx - (float) (m.bottomPx - m.stackTopPx) * fraction);
        const auto even = k % 2 == 0;
        const auto tickStart = snapX (left - 3.0f * u - (even ? 4.0f : 2.0f) * u);
        g.setColour (scaleColour (even ? 0.5f : 0.3f));
        g.fillRect (juce::Rectangle<float>::leftTopRightBottom (tickStart, toY (rowPx), tickEnd, toY (rowPx + 1)));

        if (even)
        {
            const auto y = toY (rowPx);
            g.setColour (juce::Colour (0x94b4bbc6));
            g.drawText (k == 0 ? juce::String ("0") : juce::String::fromUTF8 ("\xe2\x88\x92") + juce::String (6 * k),
                        juce::Rectangle<float> (left - 35.0f * u, y - 7.0f * u, 26.0f * u, 14.0f * u),
                        juce::Justification::centredRight, true);
        }
    }

    g.setColour (juce::Colour (0x6bb4bbc6));
    g.drawText ("dB", juce::Rectangle<float> (left - 35.0f * u, toY (m.stackTopPx) - 22.0f * u, 26.0f * u, 14.0f * u),
                juce::Justification::centredRight, true);

    auto inFont = ostrel::family::art::Store::getInstance().font (11.0f * u, 11.0f * u >= 13.0f ? 1 : 0, 0.14f);
    g.setFont (inFont);
    g.setColour (juce::Colour (0xd9b4bbc6));
    g.drawText ("IN",
                juce::Rectangle<float> ((left + right) / 2.0f - 20.0f * u, plotArea.getBottom() - 23.0f * u, 40.0f * u,
                                        14.0f * u),
                juce::Justification::centred, true);
}

//==============================================================================
juce::Rectangle<float> EchoStageDisplay::readoutBounds() const noexcept
{
    // The extra 22 is the horizontal padding and the 12 the space between the two columns;
    // paintReadout places its text with the same figures. Two rows give a height of 50.
    const auto w = readoutNameWidth + 22.0f + 12.0f + readoutValueWidth;
    const auto h = (float) readoutRows * 17.0f + 16.0f;
    auto x = readoutAnchor.x + 22.0f;

    // The box prefers the upper right of the anchor and switches to the left or below when it
    // would leave the plot.
    if (x + w > plotArea.getRight() - 4.0f)
        x = readoutAnchor.x - w - 22.0f;

    auto y = readoutAnchor.y - h - 16.0f;

    if (y < plotArea.getY() + 2.0f)
        y = readoutAnchor.y + 20.0f;

    // The inner jmax keeps the upper limit from dropping below the lower one when the box is
    // larger than the plot; it then sits at the top left margin.
    x = juce::jlimit (plotArea.getX() + 2.0f, juce::jmax (plotArea.getRight() - w - 2.0f, plotArea.getX() + 2.0f), x);
    y = juce::jlimit (plotArea.getY() + 2.0f, juce::jmax (plotArea.getBottom() - h - 2.0f, plotArea.getY() + 2.0f), y);
    return {x, y, w, h};
}

void EchoStageDisplay::paintReadout (juce::Graphics& g)
{
    const auto box = readoutBounds();
    const auto x = box.getX(), y = box.getY(), w = box.getWidth(), h = box.getHeight();
    // A pressed lane takes precedence over the hovered one. With neither, the hover index is
    // clamped to 0, so the array access stays in range.
    const auto tintLane = press.lane >= 0 ? press.lane : juce::jlimit (0, 1, hover.lane);
    const auto tint = lanes[(size_t) tintLane].colour;
    const auto dragging = dragActive && press.lane >= 0;

    g.setColour (juce::Colour (StagePalette::cardFill).withAlpha (0.94f * readoutAlpha));
    g.fillRoundedRectangle (box, 7.0f);
    g.setColour (tint.withAlpha ((dragging ? 0.72f : 0.35f) * readoutAlpha));
    g.drawRoundedRectangle (box, 7.0f, dragging ? 1.4f : 1.0f);

    if (dragging)
    {
        g.setColour (tint.withAlpha (0.85f * readoutAlpha));
        g.fillRoundedRectangle (juce::Rectangle<float> (x + 3.0f, y + 6.0f, 2.5f, h - 12.0f), 1.2f);
    }

    const auto names = tvn::face::faceFont (8.5f, 0.18f), values = font (13.0f, 1);
    // The text height left inside the 8 unit margins. The last row is cut to what remains, and the
    // loop ends when nothing is left.
    auto left = h - 16.0f;

    for (int row = 0; row < readoutRows && left > 0.0f; ++row)
    {
        const auto rowH = juce::jmin (17.0f, left);
        const auto rowY = y + 8.0f + 17.0f * (float) row;
        left -= rowH;
        g.setFont (names);
        g.setColour (juce::Colour (StagePalette::textDim).withMultipliedAlpha (readoutAlpha));
        g.drawText (readoutNames[row], juce::Rectangle<float> (x + 11.0f, rowY, readoutNameWidth, rowH),
                    juce::Justification::centredLeft, true);
        g.setFont (values);
        g.setColour (tint.withMultipliedAlpha (readoutAlpha));
        g.drawText (readoutValues[row],
                    juce::Rectangle<float> (x + 23.0f + readoutNameWidth, rowY,
                                            juce::jmax (w - 22.0f, 0.0f) - 12.0f - readoutNameWidth, rowH),
                    juce::Justification::centredLeft, true);
    }
}
