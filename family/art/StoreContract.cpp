/*
 * Turns an art set's contract.json into the ArtSet fields the renderers work from. parseContract
 * fetches and parses the text, hands knobs and regions to their own readers, and fills lamp,
 * header, frame, deck, mean colour and crops itself. Small helpers convert loosely typed JSON
 * values into numbers, points, rectangles and colours, and answer bad input with zeros, empties or
 * a fallback instead of an error. A missing section therefore leaves its defaults in place while
 * the rest is still read.
 */
#include "family/art/Store.h"

namespace ostrel::family::art
{

namespace
{
// Longer arrays pass as well; the readers take the leading items and ignore the rest.
bool isArrayOf (const juce::var& v, int atLeast)
{
    return v.isArray() && v.size() >= atLeast;
}

float number (const juce::var& v)
{
    // Goes through var's double conversion, so an absent member reads as 0.
    return (float) (double) v;
}

/** [x, y] rounded to ints, or (0, 0) when the value is not a pair. */
juce::Point<int> roundedPair (const juce::var& v)
{
    if (!isArrayOf (v, 2))
        return {};
    return {juce::roundToInt ((double) v[0]), juce::roundToInt ((double) v[1])};
}

juce::Point<float> floatPair (const juce::var& v, juce::Point<float> fallback = {})
{
    if (!isArrayOf (v, 2))
        return fallback;
    return {number (v[0]), number (v[1])};
}

juce::Rectangle<int> intRect (const juce::var& v)
{
    if (!isArrayOf (v, 4))
        return {};
    return {(int) v[0], (int) v[1], (int) v[2], (int) v[3]};
}

juce::Rectangle<float> floatRect (const juce::var& v)
{
    if (!isArrayOf (v, 4))
        return {};
    return {number (v[0]), number (v[1]), number (v[2]), number (v[3])};
}

/** An opaque ARGB colour from [r, g, b], each clamped to a byte. */
bool opaqueColour (const juce::var& v, juce::uint32& colour)
{
    // A short or non-array value leaves the colour as it was, so callers can keep their default
    // without testing the result.
    if (!isArrayOf (v, 3))
        return false;
    auto byte = [&] (int i) { return (juce::uint32) juce::jlimit (0, 255, (int) v[i]); };
    // For example [300, 16, -5] clamps to 255, 16 and 0 and gives 0xffff1000. The non-zero alpha
    // also tells renderDeck that a mean colour is already known.
    colour = 0xff000000u | (byte (0) << 16) | (byte (1) << 8) | byte (2);
    return true;
}

std::vector<juce::Point<int>> roundedPairs (const juce::var& v)
{
    std::vector<juce::Point<int>> out;
    // A malformed item still adds (0, 0), which keeps the later positions at the index of their
    // frame.
    if (const auto* items = v.getArray())
        for (const auto& item : *items)
            out.push_back (roundedPair (item));
    return out;
}

template <typename Fn>
void forEachMember (const juce::var& v, Fn&& fn)
{
    if (auto* object = v.getDynamicObject())
        for (const auto& member : object->getProperties())
            fn (member.name.toString(), member.value);
}

Store::ArtSet::KnobSheet readSheet (const juce::var& v)
{
    Store::ArtSet::KnobSheet sheet;
    if (!v.isObject())
        return sheet;
    sheet.size = (int) v["size"];
    // Held at 1 or more because the column count divides the frame number when a cell is looked
    // up.
    sheet.cols = std::max (1, (int) v["cols"]);
    const auto cell = roundedPair (v["cell"]);
    sheet.cellWidth = cell.x;
    sheet.cellHeight = cell.y;
    sheet.at = roundedPairs (v["at"]);
    return sheet;
}

void readKnobs (const juce::var& v, Store::ArtSet& set)
{
    forEachMember (v,
                   [&] (const juce::String&, const juce::var& k)
                   {
                       Store::ArtSet::Knob knob;
                       knob.px = (int) k["px"];
                       knob.frames = (int) k["frames"];
                       // An entry without a positive px and frame count is dropped whole; the
                       // other entries are still read.
                       if (knob.px <= 0 || knob.frames <= 0)
                           return;
                       knob.frame = number (k["frame"]);
                       knob.body = k["body"].toString();
                       knob.cap = k["cap"].toString();
                       knob.light = k["light"].toString();
                       // Centre and radius keep the Knob's own defaults when the contract omits
                       // them or gives a radius of zero or less.
                       knob.centre = floatPair (k["centre"], knob.centre);
                       if (const float radius = number (k["radius"]); radius > 0.0f)
                           knob.radius = radius;
                       opaqueColour (k["mean"], knob.mean);
                       // Without a "dim" object both names come out empty, and renderKnob then
                       // falls back to the normal look.
                       knob.dimBody = k["dim"]["body"].toString();
                       knob.dimCap = k["dim"]["cap"].toString();
                       for (int d = 0; d < Store::densityCount; ++d)
                           knob.sheets[d] = readSheet (k["masters"][Store::densityName (d)]);
                       // Stored under px, not under the JSON member name, so a later entry with
                       // the same px replaces the earlier one.
                       set.knobs[knob.px] = knob;
                   });
}

void readRegions (const juce::var& v, Store::ArtSet& set)
{
    forEachMember (v,
                   [&] (const juce::String& name, const juce::var& r)
                   {
                       Store::ArtSet::Region region;
                       region.type = r["type"].toString();
                       region.rect = intRect (r["rect"]);
                       if (const auto* states = r["states"].getArray())
                           for (const auto& s : *states)
                               region.states.add (s.toString());
                       if (const auto* lights = r["lights"].getArray())
                           for (const auto& l : *lights)
                               region.lights.push_back ({l["file"].toString(), intRect (l["rect"])});
                       if (const auto* keys = r["keys"].getArray())
                           for (const auto& k : *keys)
                               region.keys.push_back (floatRect (k));
                       // A single "key" goes into the same list, after the entries of "keys".
                       if (r.hasProperty ("key"))
                           region.keys.push_back (floatRect (r["key"]));
                       if (const auto* seats = r["seats"].getArray())
                           for (const auto& s : *seats)
                               region.seats.push_back (number (s));
                       region.seatY = number (r["seatY"]);
                       const auto cap = floatPair (r["cap"]);
                       region.cap[0] = cap.x;
                       region.cap[1] = cap.y;
                       region.centre = floatPair (r["centre"]);
                       region.r = number (r["r"]);
                       set.regions[name] = region;
                   });
}
} // namespace

void Store::parseContract (ArtSet& set)
{
    // Marked first: a missing or broken contract is read once, not on every look-up.
    set.parsed = true;

    int size = 0;
    const void* data = resourceData (set, "contract.json", size);
    if (data == nullptr || size <= 0)
        return;

    // The byte count bounds the read, so the resource needs no terminating zero. Broken text does
    // not parse to an object and ends the read at the next test.
    const auto json = juce::JSON::parse (juce::String::fromUTF8 (static_cast<const char*> (data), size));
    if (!json.isObject())
        return;

    readKnobs (json["knobs"], set);

    if (const auto& lamp = json["lamp"]; !lamp.isVoid())
    {
        set.hasLamp = true;
        const auto lampSize = roundedPair (lamp["size"]);
        set.lamp.size[0] = lampSize.x;
        set.lamp.size[1] = lampSize.y;
        set.lamp.centre = floatPair (lamp["centre"]);
        set.lamp.r = number (lamp["r"]);
        set.lamp.body = lamp["body"].toString();
        set.lamp.light = lamp["light"].toString();
    }

    if (const auto& header = json["header"]; header.isObject())
    {
        set.hasHeader = true;
        set.headerHeight = number (header["h"]);
        if (const auto* pits = header["pits"].getArray())
            for (const auto& pit : *pits)
                set.headerPits.push_back (floatPair (pit));
    }

    // A missing frame becomes (0, 0), which makes renderPatch return an empty patch.
    const auto frame = roundedPair (json["frame"]);
    set.frame[0] = frame.x;
    set.frame[1] = frame.y;
    set.deck = json["deck"].toString();
    // If this leaves the alpha byte at zero, renderDeck later works the colour out from the deck's
    // pixels.
    opaqueColour (json["mean"], set.mean);

    forEachMember (json["crops"],
                   [&] (const juce::String& name, const juce::var& c) {
                       // A rectangle that is missing here stays empty, and renderPatch finds
                       // nothing to draw for it.
                       set.crops[name] = {intRect (c["x2"]), intRect (c["x36"])};
                   });

    readRegions (json["regions"], set);
}

} // namespace ostrel::family::art
