#pragma once

// The one geometry table of the art sets: knob sheets, where every key, bay,
// light, ring and lamp sits on the 1240 x 840 deck, and the crop rule. The
// pictures are drawn from it and both contract.json files are written from it,
// so pixels and descriptions cannot drift apart.

#include <string>
#include <vector>

namespace artgen
{
/** Master densities: index 0 "x2" (2.0 master pixels per design pixel), 1 "x36" (3.6). */
constexpr int densityCount = 2;
constexpr double densityFactor[densityCount] = {2.0, 3.6};
constexpr const char* densityName[densityCount] = {"x2", "x36"};

/** The deck's design size. */
constexpr int deckWidth = 1240;
constexpr int deckHeight = 840;
constexpr int headerHeight = 48;

struct IRect
{
    int x = 0, y = 0, w = 0, h = 0;
};

/** A design rectangle's window in the deck master of a density: edges rounded outwards. */
IRect cropOf (const IRect& design, int density);

/** Knob disc centre as a fraction of the knob image, and the disc radius as a fraction. */
constexpr double knobCentreX = 0.5;
constexpr double knobCentreY = 0.4916833;
constexpr double knobRadius = 0.3333333;
/** Indicator travel: -135 to +135 degrees, clockwise from 12 o'clock. */
constexpr double knobStartDeg = -135.0;
constexpr double knobRangeDeg = 270.0;
/** Radius of the indicator's reference point, as a fraction of the disc radius. */
constexpr double indicatorRho = 0.62;

struct KnobSpec
{
    std::string set;
    int px = 0;
    int frames = 0;
    int cols = 0;
    int cellW[densityCount] = {};
    int cellH[densityCount] = {};
    int mean[3] = {};
    bool dim = false;

    double frame() const { return 1.5 * px; }
    int rows() const { return (frames + cols - 1) / cols; }
    int bodySize (int density) const;
    /** Disc radius in master pixels. */
    double discRadius (int density) const { return px * 0.5 * densityFactor[density]; }
    /** Indicator angle of a frame, in radians clockwise from 12 o'clock. */
    double angle (int frame) const;
    /** Top-left of a frame's cell on the body master. */
    void cellAt (int frame, int density, int& x, int& y) const;
};

const std::vector<KnobSpec>& knobSpecs();

/** A key on the deck, with the LED bar under its caption. */
struct DeckKey
{
    IRect key;
    IRect light;
};

/** A region of keys: a bay of four ("bay") or one key ("key"). */
struct KeyRegion
{
    std::string name;
    std::string type;
    IRect rect;
    std::vector<DeckKey> keys;

    bool isBay() const { return type == "bay"; }
    /** Name of the pressed or latched picture of key i. */
    std::string stateName (int i) const;
    /** Name of the light mask of key i. */
    std::string lightName (int i) const;
};

const std::vector<KeyRegion>& keyRegions();

/** A knob's place on the deck and the ring of light round it. */
struct KnobPlace
{
    double x = 0, y = 0;
    int px = 0;

    double ringRadius() const { return px * 0.5 + 5.0; }
    IRect ringCrop() const;
};

/** The deck's knobs in ring order: "ring_l<index>". */
const std::vector<KnobPlace>& knobPlaces();

/** Engine tab lamps, "tab_l<index>": lamp centres on the deck. */
struct TabLamp
{
    double x = 0, y = 0;
    IRect crop() const { return {(int) x - 10, 482, 20, 20}; }
};

const std::vector<TabLamp>& tabLamps();

/** Other deck features. */
constexpr double pitX[3] = {1200.0, 1208.0, 1216.0};
constexpr double pitY = 24.0;
constexpr double pitRadius = 1.9;
constexpr IRect glassWell{16, 56, 1208, 404};
constexpr double glassRadius = 7.0;
constexpr IRect timePlate{18, 508, 228, 134};
/** The depth rail's fader slot: the rail sits at (367, 510); the cap's base line crosses at y 580. */
constexpr double slotLeft = 397.0, slotRight = 573.0, slotY = 580.0, slotHeight = 5.0;

/** Fader sprite design size and the point of the cap that rides on the slot line. */
constexpr double faderWidth = 56.0, faderHeight = 44.0;
constexpr double faderBaseX = 28.0, faderBaseY = 21.240050554275513;
constexpr int faderMaster[densityCount][2] = {{112, 88}, {202, 158}};

/** Family lamp: design size, centre and light radius. */
constexpr int lampSize = 20;
constexpr double lampCentre = 10.0, lampLightRadius = 3.6;
constexpr int lampMaster[densityCount] = {40, 73};

/** Family header key strip. */
constexpr int headkeyWidth = 204, headkeyHeight = 27;
constexpr int headkeyMaster[densityCount][2] = {{408, 54}, {736, 98}};

/** The maker's mark. */
constexpr int brandWidth = 394, brandHeight = 96;

/** Every crop of the product set, by name, in the order the contract lists them. */
struct NamedCrop
{
    std::string name;
    IRect design;
};

std::vector<NamedCrop> deckCrops();
} // namespace artgen
