#pragma once

#include <juce_graphics/juce_graphics.h>

#include <list>
#include <map>

namespace ostrel::family::art
{

/** A text-keyed image cache that forgets its least recently used images once their bytes exceed a
    budget. It has no lock of its own: its owner serialises every call. */
class ImageLru
{
public:
    /** An empty cache that keeps at most `budgetBytes` (but always the latest image). */
    explicit ImageLru (size_t budgetBytes);

    /** The stored image, made the most recently used; a null image when absent. */
    juce::Image get (const juce::String& key);

    /** Stores the image as the most recently used one. A key that is already present keeps its
        first image and its place: the first render stored under a key is the one everyone shares. */
    void put (const juce::String& key, const juce::Image& image);

    /** Forgets the key when present. */
    void erase (const juce::String& key);

    /** Forgets everything. */
    void clear();

    /** Whether the key is present, without touching its recency. */
    bool contains (const juce::String& key) const { return index.find (key) != index.end(); }

    size_t size() const noexcept { return entries.size(); }
    size_t usedBytes() const noexcept { return used; }
    size_t budgetBytes() const noexcept { return budget; }

    /** Bytes an image is charged: 3 per pixel for RGB, 4 for every other format, 0 when null. */
    static size_t costOf (const juce::Image& image) noexcept;

private:
    struct Entry
    {
        juce::String key;
        juce::Image image;
        size_t cost = 0;
    };

    std::list<Entry> entries; // most recently used first
    std::map<juce::String, std::list<Entry>::iterator> index;
    size_t used = 0;
    size_t budget = 0;
};

} // namespace ostrel::family::art
