/*
 * Pairs a list that holds the images in order of use with a map from key to list node, so a hit
 * moves to the front without walking the list. Every change updates both, and the running byte
 * total follows them.
 */
#include "family/art/ImageLru.h"

namespace ostrel::family::art
{

ImageLru::ImageLru (size_t budgetBytes)
    : budget (budgetBytes)
{
}

size_t ImageLru::costOf (const juce::Image& image) noexcept
{
    if (!image.isValid())
        return 0;
    const size_t bytesPerPixel = image.getFormat() == juce::Image::RGB ? 3 : 4;
    return bytesPerPixel * (size_t) image.getWidth() * (size_t) image.getHeight();
}

juce::Image ImageLru::get (const juce::String& key)
{
    const auto found = index.find (key);
    if (found == index.end())
        return {};
    // Splicing relinks the node without copying it, so the iterator stored in the map stays valid.
    entries.splice (entries.begin(), entries, found->second);
    return found->second->image;
}

void ImageLru::put (const juce::String& key, const juce::Image& image)
{
    if (index.find (key) != index.end())
        return;

    const size_t cost = costOf (image);
    entries.push_front ({key, image, cost});
    index.emplace (key, entries.begin());
    used += cost;

    // With a budget of 100, adding cost 70 to a stored 60 gives 130 and drops the 60; a single
    // image of 150 stays.
    while (used > budget && entries.size() > 1)
    {
        auto& last = entries.back();
        used -= last.cost;
        index.erase (last.key);
        entries.pop_back();
    }
}

void ImageLru::erase (const juce::String& key)
{
    const auto found = index.find (key);
    if (found == index.end())
        return;
    used -= found->second->cost;
    entries.erase (found->second);
    index.erase (found);
}

void ImageLru::clear()
{
    entries.clear();
    index.clear();
    used = 0;
}

} // namespace ostrel::family::art
