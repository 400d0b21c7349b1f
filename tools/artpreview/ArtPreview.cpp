// Review picture of the art sets, made only from the embedded resources and
// their contracts: the deck with a latched machine key, two lit global keys,
// a pressed tap key, lit rings and a lit tab lamp, every knob at some frame
// with its indicator glowing, the fader cap on its slot and the brand mark in
// the header. Misplaced crops, cells or lights show at once as seams.

#include "ContactSheet.h"
#include "resources/ArtResources.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <iostream>

namespace
{
// Indexed by the same density number as densityFactors. The names form part of resource file names
// and are keys in the contracts; the factors turn design units into pixels, so 10 units are 20
// pixels at x2 and 36 at x36.
const char* const densityNames[]{"x2", "x36"};
constexpr double densityFactors[]{2.0, 3.6};
const juce::Colour accent (0xffffa94d);
const juce::Colour globalAccent (0xff6fd8ff);

// Finds a resource by its original file name. ids and files are parallel lists: the position of
// the name in one gives the identifier that lookup needs. The bytes are copied into the returned
// block, which is empty when nothing matches.
juce::MemoryBlock bytesOf (const char* const* ids, const char* const* files, int count,
                           const char* (*lookup) (const char*, int&), const juce::String& file)
{
    for (int i = 0; i < count; ++i)
        if (file == files[i])
        {
            int size = 0;
            if (const auto* data = lookup (ids[i], size))
                return {data, (size_t) size};
        }
    return {};
}

// This set and the family set each have their own contract.json, so a file name alone does not
// identify a resource and the caller must choose the set.
juce::MemoryBlock pendeck (const juce::String& file)
{
    return bytesOf (PendeckData::namedResourceList, PendeckData::originalFilenames, PendeckData::namedResourceListSize,
                    &PendeckData::getNamedResource, file);
}

juce::MemoryBlock family (const juce::String& file)
{
    return bytesOf (FamilyData::namedResourceList, FamilyData::originalFilenames, FamilyData::namedResourceListSize,
                    &FamilyData::getNamedResource, file);
}

// An unreadable image comes back invalid and is passed on unconverted, so callers can test
// isValid. Converting to ARGB gives grey masks equal red, green and blue, which is why addLight
// can read red alone.
juce::Image decode (const juce::MemoryBlock& bytes)
{
    auto image = juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());
    return image.isValid() ? image.convertedToFormat (juce::Image::ARGB) : image;
}

// Builds the name from part and density, so "deck" at density 1 is sought as deck_x36.png and then
// as deck_x36.jpg. The JPEG is looked up in the pendeck set only.
juce::Image master (bool fromFamily, const juce::String& name, int density)
{
    const auto base = name + "_" + densityNames[density];
    auto bytes = fromFamily ? family (base + ".png") : pendeck (base + ".png");
    if (bytes.isEmpty())
        bytes = pendeck (base + ".jpg");
    return decode (bytes);
}

juce::var contractOf (const juce::MemoryBlock& bytes)
{
    return juce::JSON::parse (juce::String::fromUTF8 ((const char*) bytes.getData(), (int) bytes.getSize()));
}

// Reads x, y, width and height. The array check comes first because indexing a var by number
// requires a real array; a missing entry gives an empty rectangle at the origin.
juce::Rectangle<int> rectOf (const juce::var& v)
{
    if (!v.isArray() || v.size() < 4)
        return {};
    return {(int) v[0], (int) v[1], (int) v[2], (int) v[3]};
}

// Decodes an sRGB level to linear light, where adding two lights is physically meaningful. Two
// lots of level 128 are about 0.216 each and sum to level 176, not 255.
double toLinear (int v)
{
    const auto c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow ((c + 0.055) / 1.055, 2.4);
}

int toSrgb (double l)
{
    // Added light can exceed 1; clamping first saturates a channel at 255 instead of letting it
    // wrap when cast to a byte.
    l = juce::jlimit (0.0, 1.0, l);
    const auto c = l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow (l, 1.0 / 2.4) - 0.055;
    return juce::roundToInt (c * 255.0);
}

/** Adds a grey light mask tinted by a colour, in linear light, onto an opaque area of the image. */
void addLight (juce::Image& target, const juce::Image& mask, juce::Point<int> at, juce::Colour colour, double intensity)
{
    juce::Image::BitmapData dst (target, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData src (mask, juce::Image::BitmapData::readOnly);
    // The tint is converted once, outside the pixel loops, because it is the same for the whole
    // mask.
    const double tint[3]{toLinear (colour.getRed()), toLinear (colour.getGreen()), toLinear (colour.getBlue())};
    for (int y = 0; y < mask.getHeight(); ++y)
        for (int x = 0; x < mask.getWidth(); ++x)
        {
            const auto tx = at.x + x, ty = at.y + y;
            // Mask pixels that fall outside the target are skipped, so a light may overhang the
            // edge.
            if (!target.getBounds().contains (tx, ty))
                continue;
            // The mask value is used directly as a linear weight, not decoded from sRGB. At 255
            // and intensity 1 a black pixel becomes exactly the tint colour.
            const auto m = src.getPixelColour (x, y).getRed() / 255.0 * intensity;
            if (m <= 0.0)
                continue;
            const auto c = dst.getPixelColour (tx, ty);
            // The target's alpha is kept, so light brightens what is there without making
            // transparent areas opaque.
            const auto lit = juce::Colour ((juce::uint8) toSrgb (toLinear (c.getRed()) + m * tint[0]),
                                           (juce::uint8) toSrgb (toLinear (c.getGreen()) + m * tint[1]),
                                           (juce::uint8) toSrgb (toLinear (c.getBlue()) + m * tint[2]), c.getAlpha());
            dst.setPixelColour (tx, ty, lit);
        }
}

/** One knob frame: the body with that frame's cap cell composed over it and its light added. */
juce::Image knobFrame (const juce::var& knob, bool fromFamily, int density, int frame, juce::Colour colour)
{
    auto body = master (fromFamily, knob["body"].toString(), density).createCopy();
    const auto cap = master (fromFamily, knob["cap"].toString(), density);
    const auto light = master (fromFamily, knob["light"].toString(), density);
    // The contract describes the sprite sheet per density: number of columns, cell size in pixels,
    // and for each frame where its cell belongs on the body.
    const auto sheet = knob["masters"][densityNames[density]];
    const auto cols = (int) sheet["cols"], cw = (int) sheet["cell"][0], ch = (int) sheet["cell"][1];
    const juce::Point<int> at ((int) sheet["at"][frame][0], (int) sheet["at"][frame][1]);
    // Frames run left to right, then down. With 8 columns, frame 19 is in column 3 of row 2.
    const juce::Rectangle<int> cell ((frame % cols) * cw, (frame / cols) * ch, cw, ch);
    {
        // The inner block ends the Graphics before addLight opens the same image's pixels
        // directly.
        juce::Graphics g (body);
        g.drawImage (cap.getClippedImage (cell), at.x, at.y, cw, ch, 0, 0, cw, ch);
    }
    // Cap and light sheets share one layout, so the same cell and position keep the glow on its
    // indicator. It must follow the cap, which would otherwise cover it.
    addLight (body, light.getClippedImage (cell), at, colour, 0.7);
    return body;
}

bool writePreview (int density, const juce::File& file)
{
    const auto f = densityFactors[density];
    const auto deckContract = contractOf (pendeck ("contract.json"));
    const auto familyContract = contractOf (family ("contract.json"));
    const auto crops = deckContract["crops"];
    auto picture = master (false, "deck", density).createCopy();
    // Everything else is drawn onto the deck, so without it there is nothing to preview.
    if (!picture.isValid())
        return false;

    auto placePart = [&] (const juce::String& name)
    {
        // Crops are stored in pixels for each density, so they are not multiplied by f. Only the
        // corner is used; the part is drawn at its own size, which makes a crop that does not
        // match show up.
        const auto crop = rectOf (crops[juce::Identifier (name)][densityNames[density]]);
        juce::Graphics g (picture);
        g.drawImageAt (master (false, name, density), crop.getX(), crop.getY());
    };
    auto light = [&] (const juce::String& name, juce::Colour colour, double intensity)
    {
        const auto crop = rectOf (crops[juce::Identifier (name)][densityNames[density]]);
        addLight (picture, master (false, name, density), crop.getPosition(), colour, intensity);
    };

    // Machine "Tape" latched, Freeze and Kill dry on, Tap held, Reverse on.
    placePart ("machine_m2");
    // A part is placed before its light because the light is added to the pixels already in the
    // picture.
    light ("machine_l1", accent, 1.0);
    placePart ("tap_down");
    light ("tap_l", accent, 1.0);
    placePart ("rev_down");
    light ("rev_l", accent, 1.0);
    light ("tab_l0", accent, 1.0);
    // Rings from index 10 on take the global colour, the same split as in the knob loop below.
    for (int i : {0, 1, 6, 10, 12, 14})
        light ("ring_l" + juce::String (i), i >= 10 ? globalAccent : accent, 0.7);
    // The global bay: keys drawn lit one by one as the bay draws them, each in its own cell.
    for (int i : {0, 2})
    {
        const auto bay = rectOf (crops["keys_m1"][densityNames[density]]);
        // The number in the name is a bit mask of lit keys: key 0 is keys_m1 and key 2 is keys_m4.
        // Both are placed with the bay rectangle of keys_m1.
        const auto part = master (false, "keys_m" + juce::String (1 << i), density);
        const auto key = rectOf (deckContract["regions"]["keys"]["keys"][i]);
        // Key regions are in design units, unlike the crops, so they are scaled here and then made
        // relative to the bay. The band has a 2-unit margin above and below the key.
        const auto top = juce::roundToInt ((key.getY() - 2) * f) - bay.getY();
        const auto bottom = juce::roundToInt ((key.getBottom() + 2) * f) - bay.getY();
        juce::Graphics g (picture);
        // Source and destination use the same rounded band, so pixels are copied one to one and
        // the rest of the bay, including a key lit earlier, stays untouched.
        g.drawImage (part, bay.getX(), bay.getY() + top, part.getWidth(), bottom - top, 0, top, part.getWidth(),
                     bottom - top);
        light ("keys_l" + juce::String (i), globalAccent, 1.0);
    }

    // Knobs: ring order of the face; the feedback knob is the family's 84.
    const std::pair<double, double> centres[]{{306, 580},  {58, 758},   {132, 758},  {262, 758}, {336, 758},
                                              {466, 758},  {540, 758},  {670, 758},  {744, 758}, {818, 758},
                                              {934, 580},  {1014, 580}, {1094, 580}, {924, 758}, {986, 758},
                                              {1048, 758}, {1110, 758}, {1172, 758}};
    for (int i = 0; i < 18; ++i)
    {
        // Index 0 is the 84 knob, 1 to 12 are 56 and 13 to 17 are 40. The order must match
        // centres, which is read with the same index.
        const auto px = i == 0 ? 84 : (i <= 12 ? 56 : 40);
        const auto fromFamily = px == 84;
        const auto knob =
            (fromFamily ? familyContract : deckContract)["knobs"][juce::Identifier ("k" + juce::String (px))];
        const auto frames = (int) knob["frames"];
        // Steps of 17 spread the knobs over different frames: with 64 frames, knob 4 shows 68 % 64
        // = 4. The count is a divisor, so the contract must give at least 1.
        const auto frame = (i * 17) % frames;
        const auto image = knobFrame (knob, fromFamily, density, frame, i >= 10 ? globalAccent : accent);
        // "frame" is the side of the square knob image in design units, not to be confused with
        // "frames", the number of positions.
        const auto side = (double) knob["frame"] * f;
        const auto [cx, cy] = centres[i];
        juce::Graphics g (picture);
        // The square is centred on the knob's design position and keeps its fractional place
        // instead of being rounded to a pixel.
        g.drawImage (image, juce::Rectangle<float> ((float) (cx * f - side / 2), (float) (cy * f - side / 2),
                                                    (float) side, (float) side));
    }

    // The fader cap at the middle of its travel, its base point on the slot line.
    {
        auto cap = master (false, "fader_cap", density).createCopy();
        // Light and cap cover the same design area, so the mask goes on at the origin, before the
        // cap is drawn into the picture.
        addLight (cap, master (false, "fader_light", density), {}, accent, 0.9);
        const auto w = 56.0 * f, h = 44.0 * f;
        juce::Graphics g (picture);
        // The slot point is (485, 580), and the cap's base point lies 28 units right of and about
        // 21.24 below its own corner. At x2 the left edge is (485 - 28) * 2 = 914.
        g.drawImage (cap, juce::Rectangle<float> ((float) ((485.0 - 28.0) * f),
                                                  (float) ((580.0 - 21.240050554275513) * f), (float) w, (float) h));
    }

    // The maker's mark in the header's brand block.
    {
        int size = 0;
        const auto* data = BrandData::getNamedResource ("brandmark_png", size);
        const auto mark = juce::ImageFileFormat::loadFrom (data, (size_t) size);
        juce::Graphics g (picture);
        // The mark exists at a single size and is scaled to 99 x 24 units, so smoother resampling
        // is chosen to keep its thin strokes even.
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (mark,
                     juce::Rectangle<float> ((float) (16 * f), (float) (12 * f), (float) (99 * f), (float) (24 * f)));
    }

    // FileOutputStream appends to an existing file, so an old picture is deleted first; otherwise
    // the new PNG would follow the old bytes.
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (picture, out);
}
} // namespace

int main (int argc, char** argv)
{
    // The optional argument names the output folder; getChildFile accepts a relative or an
    // absolute path, and without an argument the working directory is used.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argc > 1 ? argv[1] : ".");
    folder.createDirectory();
    for (int d = 0; d < 2; ++d)
    {
        const auto file = folder.getChildFile (juce::String ("art-preview-") + densityNames[d] + ".png");
        // The first failure ends the run with exit code 1; pictures already written stay. Finished
        // paths go to standard output and errors to standard error, so the two can be separated.
        if (!writePreview (d, file))
        {
            std::cerr << "artpreview: could not write " << file.getFullPathName() << "\n";
            return 1;
        }
        std::cout << file.getFullPathName() << "\n";
    }

    const auto sheet = folder.getChildFile ("art-contact-sheet.png");
    if (!writeContactSheet (sheet))
    {
        std::cerr << "artpreview: could not write " << sheet.getFullPathName() << "\n";
        return 1;
    }
    std::cout << sheet.getFullPathName() << "\n";
    return 0;
}
