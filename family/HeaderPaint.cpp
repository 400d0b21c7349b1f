// What the header paints under its caps, and the areas its state changes repaint.

#include "family/BrandMark.h"
#include "family/Header.h"

#include "family/art/ArtDrawing.h"
#include "family/art/Store.h"

#include <cmath>
#include <cstring>

namespace ostrel::family
{

namespace
{
/** Dividers and separators: the hairline colour at 0.14 opacity. */
constexpr juce::uint8 dividerAlpha = 0x24;

float rounded (float v)
{
    return (float) juce::roundToInt (v);
}

// The exact bits rather than a decimal text, so two sizes that differ only slightly cannot end up
// with the same cache key.
juce::String floatBits (float v)
{
    juce::uint32 bits = 0;
    std::memcpy (&bits, &v, sizeof bits);
    return juce::String::toHexString ((juce::int64) bits);
}

/** A white rounded rectangle with a soft edge, `feather` device pixels wide, inside an image
    whose top-left corner is at `origin`. */
juce::Image softRoundedRectangle (juce::Rectangle<float> r, float radius, float feather, juce::Colour colour,
                                  juce::Rectangle<int> image)
{
    // Cleared on creation and held in main memory, because the loop writes each pixel directly.
    juce::Image out (juce::Image::ARGB, image.getWidth(), image.getHeight(), true, juce::SoftwareImageType());
    const juce::Image::BitmapData pixels (out, juce::Image::BitmapData::writeOnly);
    const float cx = r.getCentreX(), cy = r.getCentreY();
    // Half the size of the inner rectangle whose corners are the centres of the corner arcs. The
    // radius must not exceed half the shorter side, or these turn negative; paintSoftSeat() limits
    // it beforehand.
    const float hx = r.getWidth() / 2.0f - radius, hy = r.getHeight() / 2.0f - radius;
    for (int j = 0; j < image.getHeight(); ++j)
        for (int i = 0; i < image.getWidth(); ++i)
        {
            // The pixel's centre, moved by the image's origin into the coordinates of r.
            const float px = (float) (image.getX() + i) + 0.5f, py = (float) (image.getY() + j) + 0.5f;
            const float dx = std::abs (px - cx) - hx, dy = std::abs (py - cy) - hy;
            // The signed distance to the outline, negative inside. For a 20 by 10 rectangle with
            // radius 3, a point 12 right of the centre has dx 5 and dy -2, so d is 5 - 3 = 2,
            // matching the edge at 10.
            const float d =
                std::hypot (std::max (dx, 0.0f), std::max (dy, 0.0f)) + std::min (std::max (dx, dy), 0.0f) - radius;
            // The fade is centred on the outline: with a feather of 4, coverage is 1 at d = -2,
            // one half at 0 and 0 at d = 2.
            const float coverage = juce::jlimit (0.0f, 1.0f, 0.5f - d / feather);
            const int alpha = std::min (255, juce::roundToInt ((float) colour.getAlpha() * coverage));
            pixels.setPixelColour (i, j, colour.withAlpha ((juce::uint8) alpha));
        }
    return out;
}
} // namespace

// Draws from lastLayout and never lays out itself. Text, lines and glyphs are all painted here,
// while the caps are asked only whether they are hovered, pressed or enabled.
void Header::paint (juce::Graphics& g)
{
    const juce::Graphics::ScopedSaveState saved (g);
    // Everything below can then ignore offsetY. Code that works outside this shifted origin, such
    // as labelArea() and presetNameArea(), has to add it itself.
    if (offsetY != 0.0f)
        g.setOrigin (0, juce::roundToInt (offsetY));

    const auto& l = lastLayout;
    const auto& m = spec.metrics;
    const float s = scale;

    if (spec.brandWidth > 0.0f)
    {
        if (spec.paintBrand)
        {
            // Keeps whatever clip, font or transform the callback sets from leaking into the rest
            // of the painting.
            const juce::Graphics::ScopedSaveState brand (g);
            spec.paintBrand (g, s);
        }
    }
    else
    {
        constexpr int leftAndCentred = juce::Justification::left | juce::Justification::verticallyCentred;
        drawBrandMark (g, {m.markX * s, (l.rowTop + m.markY) * s, m.markWidth * s, m.markHeight * s}, leftAndCentred);
        g.setColour (theme.hairline.withAlpha (dividerAlpha));
        // The x is rounded and the width stays one unit at any scale, so the line neither blurs
        // nor thickens.
        g.fillRect (rounded (m.markDividerX * s), (l.rowTop + m.dividerTop) * s, 1.0f, m.dividerHeight * s);

        // The title box is wide enough for short titles to be found by the eye.
        constexpr float titleSlack = 6.0f, narrowestTitle = 90.0f;
        // Measured at scale 1 and scaled afterwards, as pass() does. A title 70 wide gets a box of
        // 90, one of 110 gets 116.
        const float titleWidth = art::textWidth (titleFont (1.0f), spec.title);
        g.setFont (titleFont (s));
        g.setColour (theme.brightText);
        g.drawText (spec.title,
                    juce::Rectangle<float> (rounded (m.titleX * s), rounded ((l.rowTop + m.textTop) * s),
                                            rounded (std::max (titleWidth + titleSlack, narrowestTitle) * s),
                                            rounded (m.textHeight * s)),
                    juce::Justification::centredLeft, false);
    }

    // pass() has already weighed the subtitle against the room for the name or the keys.
    if (l.subtitleShown)
    {
        constexpr float subtitleSlack = 6.0f;
        const float width = art::textWidth (subtitleFont (1.0f), spec.subtitle);
        g.setFont (subtitleFont (s));
        g.setColour (theme.dimText);
        g.drawText (spec.subtitle,
                    juce::Rectangle<float> (rounded (l.subtitleX * s), rounded ((l.rowTop + m.textTop) * s),
                                            rounded ((width + subtitleSlack) * s), rounded (m.textHeight * s)),
                    juce::Justification::centredLeft, false);
    }

    if (spec.showPresets)
        paintPresets (g);

    g.setColour (theme.hairline.withAlpha (dividerAlpha));
    for (const float x : l.separators)
        g.fillRect (rounded (x * s), (l.rowTop + m.dividerTop) * s, 1.0f, m.dividerHeight * s);

    paintKeys (g);

    if (spec.showOptions)
        paintOptions (g);
}

// Paints the two arrows, the seat behind a hovered name, and then the name, which must come last
// to lie on top of the seat.
void Header::paintPresets (juce::Graphics& g)
{
    const auto& l = lastLayout;
    const auto& m = spec.metrics;
    const float s = scale;

    if (!l.arrowsHidden)
    {
        const float cy = (l.rowTop + m.rowCentreY) * s, h = m.arrowHalfHeight * s;
        for (const int direction : {-1, +1})
        {
            const auto* cap = direction < 0 ? previousCap.get() : nextCap.get();
            const float u = rounded ((l.presetsStart + (direction < 0 ? 0.0f : m.arrowSpacing)) * s);
            // The sign turns the arrow round. With h at 4, v is -2 for the previous arrow, so its
            // ends lie at u + 2 and its tip at u - 2, pointing left.
            const float v = h / 2.0f * (float) direction;
            juce::Path arrow;
            arrow.startNewSubPath (u - v, cy - h);
            arrow.lineTo (u + v, cy);
            arrow.lineTo (u - v, cy + h);
            // A missing cap counts as disabled, and the short circuit keeps the colour choice
            // below from touching a null pointer.
            const bool enabled = cap != nullptr && cap->isEnabled();
            g.setColour (enabled ? theme.stateColour (0, 4, cap->isOver(), cap->isDown()) : theme.disabledTextColour());
            g.strokePath (arrow, juce::PathStrokeType (m.arrowStroke * s));
        }
    }

    const bool over = presetsCap != nullptr && presetsCap->isOver();
    const bool down = presetsCap != nullptr && presetsCap->isDown();
    // The seat shows on hover only; while pressed, the name's colour alone marks the state.
    if (over && !down)
    {
        const float nameWidth = art::textWidth (nameFont (1.0f), presetName);
        // In design units, since paintSeat() does the scaling. The seat is as wide as the name but
        // stops at the name box, where a longer name is cut as well.
        paintSeat (g, {l.presetsStart + l.nameOffset - m.seatPadding, l.rowTop + m.textTop,
                       2.0f * m.seatPadding + std::min (l.nameBoxWidth, nameWidth), m.textHeight});
    }

    const auto box =
        juce::Rectangle<float> (rounded ((l.presetsStart + l.nameOffset) * s), rounded ((l.rowTop + m.textTop) * s),
                                rounded (l.nameBoxWidth * s), rounded (m.textHeight * s));
    // The box is empty or negative when the keys leave no room for a name.
    if (box.getWidth() > 0.0f)
    {
        g.setFont (nameFont (s));
        g.setColour (theme.stateColour (4, 5, over, down));
        // Unlike the title, a name too long for its box ends in an ellipsis.
        g.drawText (presetName, box, juce::Justification::centredLeft, true);
    }
}

void Header::paintKeys (juce::Graphics& g)
{
    const auto& l = lastLayout;
    const auto& m = spec.metrics;
    const float s = scale;
    const auto font = keyFont (s);
    const float y = (l.rowTop + m.rowCentreY) * s;
    const size_t n = spec.keys.size();

    // The first n entries are the keys from spec, followed by Undo and Redo, the order in which
    // baseLayout() added them.
    for (size_t i = 0; i < l.keys.size(); ++i)
    {
        const auto& key = l.keys[i];
        const float x = rounded (key.centre * s);
        if (i < n)
        {
            const auto* cap = keyCaps[i].get();
            // A key without a cap keeps its place in the layout but shows nothing.
            if (cap == nullptr)
                continue;
            // litKeys runs parallel to spec.keys and must be at least as long.
            const bool lit = litKeys[i];
            const auto colour = lit ? theme.stateColour (4, 5, cap->isOver(), cap->isDown())
                                    : theme.stateColour (0, 2, cap->isOver(), cap->isDown());
            art::drawCentredText (g, font, colour, key.label, x, y, s);
            if (lit)
            {
                g.setColour (theme.accent);
                // The bar is centred on the label's rounded x. If its size or offset changes,
                // labelArea() follows, because it reads the same metrics.
                g.fillRect (rounded (x - m.litBarWidth / 2.0f * s),
                            rounded ((l.rowTop + m.rowCentreY + m.litBarOffset) * s), rounded (m.litBarWidth * s),
                            rounded (m.litBarHeight * s));
            }
        }
        else
        {
            const auto* cap = i == n ? undoCap.get() : redoCap.get();
            // These two are never lit. Without a cap they are still drawn, in the disabled colour,
            // where an ordinary key would be left out.
            const auto colour = cap == nullptr || !cap->isEnabled()
                                    ? theme.disabledTextColour()
                                    : theme.stateColour (0, 2, cap->isOver(), cap->isDown());
            art::drawCentredText (g, font, colour, key.label, x, y, s);
        }
    }
}

// Either draws three dots or, on art that has pits, leaves them to the art and only brightens them
// on hover or press.
void Header::paintOptions (juce::Graphics& g)
{
    const auto& l = lastLayout;
    const auto& m = spec.metrics;
    const float s = scale;
    const bool over = optionsCap != nullptr && optionsCap->isOver();
    const bool down = optionsCap != nullptr && optionsCap->isDown();

    // The set may be null. It is dereferenced only after frameWidth has proved positive, so
    // patchFrameWidth() has to return zero or less when there is no set.
    const auto* set = art::Store::getInstance().findSet (spec.artSet);
    const int frameWidth = patchFrameWidth();
    // Art without pits shows no Options glyph of its own, and art without a frame cannot be
    // lit: both get the drawn dots.
    if (frameWidth <= 0 || set->headerPits.empty())
    {
        g.setColour (theme.stateColour (2, 4, over, down));
        for (const int i : {-1, 0, 1})
        {
            // With the centre at 100 and a spacing of 6 the dots sit at 94, 100 and 106 design
            // units.
            const juce::Point<float> centre ((l.optionsCentre.x + (float) i * m.optionsDotSpacing) * s,
                                             l.optionsCentre.y * s);
            const float r = m.optionsDotRadius * s;
            g.fillEllipse (centre.x - r, centre.y - r, 2.0f * r, 2.0f * r);
        }
        return;
    }

    if (!over && !down)
        return; // the pits belong to the deck behind the header

    // The light covers the pit and a quarter unit around it, in frame pixels.
    constexpr float pitLightMargin = 0.25f;
    // Divided by the design units per frame pixel. A radius of 1.75 plus the margin makes 2 units,
    // which is 4 frame pixels when 1000 units span a frame of 2000.
    const float r = (m.optionsDotRadius + pitLightMargin) / (m.designWidth / (float) frameWidth);
    std::vector<art::Lift> lifts;
    for (const auto& pit : set->headerPits)
        lifts.push_back (
            {{pit.x - r, pit.y - r, 2.0f * r, 2.0f * r}, r, down ? theme.pitPressGain : theme.pitHoverGain, 0.0f});
    drawDeckPatch (g, lifts);
}

// Takes the area in design units. Over deck art it brightens the art itself; without a usable
// frame it lays a translucent white shape on top.
void Header::paintSeat (juce::Graphics& g, juce::Rectangle<float> area)
{
    const int frameWidth = patchFrameWidth();
    if (frameWidth <= 0)
    {
        paintSoftSeat (g, area);
        return;
    }

    const auto& m = spec.metrics;
    const float k = m.designWidth / (float) frameWidth;
    // Kept at 1 or more because offsetY is divided by it below.
    const float componentWidth = getWidth() < 2 ? 1.0f : (float) getWidth();
    // The lift is in frame pixels. offsetY is in component pixels and needs its own factor: with a
    // frame of 2000, a width of 500 and 1000 design units, an offset of 10 adds 40, and an area at
    // y 20 adds another 40.
    const art::Lift lift{{area.getX() / k, offsetY * (float) frameWidth / componentWidth + area.getY() / k,
                          area.getWidth() / k, area.getHeight() / k},
                         m.seatRadius / k,
                         theme.seatGain,
                         m.seatFeather / k};
    drawDeckPatch (g, {lift});
}

void Header::paintSoftSeat (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto& m = spec.metrics;
    const float s = scale;
    const float p = std::max (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    // Worked out in device pixels, so the soft edge is rendered at the display's own resolution
    // instead of being scaled up.
    const juce::Rectangle<float> r (s * area.getX() * p, s * area.getY() * p, s * area.getWidth() * p,
                                    s * area.getHeight() * p);
    if (r.getWidth() <= 0.0f || r.getHeight() <= 0.0f)
        return;
    // Never below one device pixel, which also keeps the division by feather in
    // softRoundedRectangle() valid.
    const float feather = std::max (p * s * m.seatFeather, 1.0f);
    const float radius = juce::jlimit (0.0f, std::min (r.getWidth(), r.getHeight()) / 2.0f, m.seatRadius * s * p);
    const int alpha = juce::jlimit (0, 255, juce::roundToInt (theme.seatSoftAlpha * 255.0f));
    const auto colour = juce::Colours::white.withAlpha ((juce::uint8) alpha);
    // The fade ends half a feather outside the outline, and the extra half pixel leaves room for
    // pixel centres. A feather of 3 widens the area by 2 each way before it is rounded outwards.
    const auto cover = r.expanded (std::max (feather / 2.0f + 0.5f, 1.0f)).getSmallestIntegerContainer();

    juce::String key = "soft";
    // The key must hold everything the pixels depend on, position included, since a fractional
    // position changes the edge. cover is left out because it follows from r and feather.
    for (const float v : {r.getX(), r.getY(), r.getWidth(), r.getHeight(), radius, feather})
        key << "|" << floatBits (v);
    key << "|" << juce::String::toHexString ((juce::int64) colour.getARGB());

    // The lambda refers to locals by reference, so it must run before this call returns.
    const auto image = art::Store::getInstance().cachedPart (
        key, [&] { return softRoundedRectangle (r, radius, feather, colour, cover); });
    const juce::Graphics::ScopedSaveState saved (g);
    // Images are drawn with the opacity of the current colour, which may still be the faint
    // hairline.
    g.setOpacity (1.0f);
    art::drawArtImage (g, image, p, (float) cover.getX(), (float) cover.getY());
}

// Draws a brightened piece of the deck art over the deck. The lifts are in pixels of the original
// frame, and the result is sized for the display.
void Header::drawDeckPatch (juce::Graphics& g, const std::vector<art::Lift>& lifts)
{
    const auto* set = art::Store::getInstance().findSet (spec.artSet);
    const int frameWidth = patchFrameWidth();
    if (frameWidth <= 0 || lifts.empty())
        return;

    const float t = std::max (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const float cw = (float) getWidth();
    const int deckWidth = juce::roundToInt (t * cw);
    // The height is rounded in component pixels before it is scaled up. A frame of 2000 by 301 at
    // width 500 gives 75.25, so 75, and on a display with factor 2 the deck is 150 high, not 151.
    const int deckHeight = juce::roundToInt (t * rounded ((float) set->frame[1] * cw / (float) frameWidth));

    auto& store = art::Store::getInstance();
    // The lambda holds copies of the name, the lifts and the sizes, so it does not depend on this
    // header or on the caller's list.
    const auto patch = store.ask (
        *this, {},
        [name = spec.artSet, lifts, deckWidth, deckHeight] (art::Store& st)
        { return st.renderPatch (name, {}, {}, deckWidth, deckHeight, lifts); },
        nullptr);
    // Without a valid image the header simply goes without the highlight in this paint.
    if (!patch.image.isValid())
        return;

    // The patch belongs to the deck, which does not move with the header's row.
    const juce::Graphics::ScopedSaveState saved (g);
    g.setOpacity (1.0f);
    // Taking offsetY off in device pixels cancels the origin shift made in paint().
    art::drawArtImage (g, patch.image, t, (float) patch.x, (float) patch.y - offsetY * t);
}

//==============================================================================
juce::Rectangle<int> Header::labelArea (int index) const
{
    // The area paintKeys() may touch for one key, in component coordinates. It must grow with
    // anything new drawn there, or a state change would leave old pixels behind.
    const auto& l = lastLayout;
    if (index < 0 || index >= (int) l.keys.size())
        return {};

    const auto& m = spec.metrics;
    const float s = scale;
    const auto& key = l.keys[(size_t) index];
    const auto font = keyFont (s);
    const float fh = font.getHeight();
    const float x = rounded (key.centre * s);
    // Wide enough for the label or the lit bar, whichever is wider. At scale 1, a bar of 16 and a
    // label of 30 give 15 + 2 = 17 on each side.
    const float half = std::max (m.litBarWidth / 2.0f * s, art::textWidth (font, key.label) / 2.0f) + 2.0f * s;
    const float centreY = (l.rowTop + m.rowCentreY) * s;
    const float top = centreY - fh;
    const float bottom = std::max ((l.rowTop + m.rowCentreY + m.litBarOffset + m.litBarHeight) * s, centreY + fh);
    // Anti-aliased glyph edges reach a little past the box.
    constexpr int edge = 2;
    return juce::Rectangle<float> (x - half, top, 2.0f * half, bottom - top)
        .getSmallestIntegerContainer()
        .translated (0, juce::roundToInt (offsetY))
        .expanded (edge)
        .getIntersection (getLocalBounds());
}

void Header::restyleCap (int index)
{
    // An index outside the layout yields an empty area, so nothing is repainted.
    if (const auto area = labelArea (index); !area.isEmpty())
        repaintArea (area);
}

// Spans the whole name box and not just the current name, so one repaint covers both the old and
// the new name when they differ in length.
juce::Rectangle<int> Header::presetNameArea() const
{
    if (!spec.showPresets)
        return {};
    const auto& l = lastLayout;
    const auto& m = spec.metrics;
    const float s = scale;
    // Room for the seat's padding and feather, and for anti-aliasing.
    const float margin = m.seatFeather + m.seatPadding + 2.0f;
    // nameBoxWidth can be negative, so the width is held at zero or above.
    return juce::Rectangle<float> ((l.presetsStart + l.nameOffset - margin) * s, (l.rowTop + m.textTop - margin) * s,
                                   std::max (0.0f, 2.0f * margin + l.nameBoxWidth) * s,
                                   (2.0f * margin + m.textHeight) * s)
        .getSmallestIntegerContainer()
        .translated (0, juce::roundToInt (offsetY));
}

} // namespace ostrel::family
