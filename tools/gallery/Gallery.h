#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace pendrel::gallery
{
/** Draws one contact sheet. Runs on the message thread with the GUI initialised. */
using SheetRenderer = std::function<juce::Image()>;

/** A named sheet; the program writes it as <name>.png. */
struct SheetEntry
{
    juce::String name;
    SheetRenderer render;
};

/** Every sheet registered so far, in registration order. */
std::vector<SheetEntry>& sheets();

/** Registers a sheet from a static object in the sheet's own file. */
struct SheetRegistration
{
    SheetRegistration (const char* name, SheetRenderer render);
};

/** Cells of equal size in rows, each with a caption under its picture, under a
    title line: the usual layout of a sheet. */
class ContactSheet
{
public:
    ContactSheet (juce::String title, int cellWidth, int cellHeight, int columns,
                  juce::Colour background = juce::Colour (0xff15171b));

    /** Adds a cell: the picture is drawn centred in the cell, scaled down to fit. */
    void add (const juce::String& caption, const juce::Image& picture);

    /** Paints a component at the given scale into a cell (no window needed). */
    void addComponent (const juce::String& caption, juce::Component& component, float scale = 1.0f);

    /** Starts a new row with a heading of its own. */
    void heading (const juce::String& text);

    juce::Image toImage() const;

private:
    struct Cell
    {
        juce::String caption;
        juce::Image picture;
        bool isHeading = false;
    };

    juce::String title;
    int cellWidth, cellHeight, columns;
    juce::Colour background;
    std::vector<Cell> cells;
};

/** Runs the message loop for about this long. */
void pump (int milliseconds);

/** What the screen shows of the desktop windows other than `except` (null:
    all of them), composed at their screen positions: a capture of the screen
    without a screen grabber. Empty when no window is showing. */
juce::Image captureWindows (const juce::Component* except);
} // namespace pendrel::gallery

#define PENDREL_GALLERY_JOIN2(a, b) a##b
#define PENDREL_GALLERY_JOIN(a, b) PENDREL_GALLERY_JOIN2 (a, b)

/** PENDREL_GALLERY_SHEET ("glass-look") { ...; return sheet.toImage(); } */
#define PENDREL_GALLERY_SHEET(name)                                                                                    \
    static juce::Image PENDREL_GALLERY_JOIN (gallerySheet, __LINE__)();                                                \
    static const ::pendrel::gallery::SheetRegistration PENDREL_GALLERY_JOIN (galleryRegistration, __LINE__) (          \
        name, &PENDREL_GALLERY_JOIN (gallerySheet, __LINE__));                                                         \
    static juce::Image PENDREL_GALLERY_JOIN (gallerySheet, __LINE__)()
