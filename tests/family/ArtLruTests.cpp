#include "family/art/ImageKernels.h"
#include "family/art/ImageLru.h"

#include <gtest/gtest.h>

using ostrel::family::art::blankImage;
using ostrel::family::art::ImageLru;

namespace
{
juce::Image argb (int w, int h)
{
    return blankImage (juce::Image::ARGB, w, h);
}

/** The sum of the costs of what is still cached must always equal the reported bytes. */
void expectConsistent (ImageLru& lru, std::initializer_list<const char*> present,
                       std::initializer_list<const char*> absent)
{
    size_t sum = 0;
    for (const char* key : present)
    {
        ASSERT_TRUE (lru.contains (key)) << key;
        sum += ImageLru::costOf (lru.get (key));
    }
    for (const char* key : absent)
        EXPECT_FALSE (lru.contains (key)) << key;
    EXPECT_EQ (lru.size(), present.size());
    EXPECT_EQ (lru.usedBytes(), sum);
}
} // namespace

TEST (ArtImageLru, CostByFormat)
{
    EXPECT_EQ (ImageLru::costOf (argb (10, 10)), 400u);
    EXPECT_EQ (ImageLru::costOf (blankImage (juce::Image::RGB, 10, 10)), 300u);
    EXPECT_EQ (ImageLru::costOf (blankImage (juce::Image::SingleChannel, 10, 10)), 400u);
    EXPECT_EQ (ImageLru::costOf (juce::Image()), 0u);
}

TEST (ArtImageLru, OverBudgetKeepsOnlyTheNewest)
{
    ImageLru lru (100);
    lru.put ("a", argb (10, 10));
    expectConsistent (lru, {"a"}, {});
    lru.put ("b", argb (10, 10));
    expectConsistent (lru, {"b"}, {"a"});
}

TEST (ArtImageLru, EvictsLeastRecentlyUsedAndGetRefreshes)
{
    ImageLru lru (1200); // three 10 x 10 ARGB images
    lru.put ("a", argb (10, 10));
    lru.put ("b", argb (10, 10));
    lru.put ("c", argb (10, 10));
    EXPECT_TRUE (lru.get ("a").isValid()); // a is now the most recent; b the oldest
    lru.put ("d", argb (10, 10));
    expectConsistent (lru, {"a", "c", "d"}, {"b"});

    // Touching an absent key changes nothing.
    EXPECT_FALSE (lru.get ("b").isValid());
    lru.erase ("b");
    expectConsistent (lru, {"a", "c", "d"}, {"b"});

    // A large image evicts as many old ones as it needs, oldest first.
    lru.put ("big", argb (10, 20));
    expectConsistent (lru, {"big", "d"}, {"a", "c"});
}

TEST (ArtImageLru, ReputKeepsTheFirstImageAndItsPlace)
{
    ImageLru lru (800);
    const auto first = argb (10, 10);
    lru.put ("k", first);
    lru.put ("other", argb (10, 10));
    lru.put ("k", argb (5, 5));     // must neither replace nor refresh
    lru.put ("new", argb (10, 10)); // the oldest is still "k": it goes
    EXPECT_FALSE (lru.contains ("k"));
    EXPECT_TRUE (lru.contains ("other"));

    ImageLru keep (10000);
    keep.put ("k", first);
    keep.put ("k", argb (5, 5));
    EXPECT_EQ (keep.get ("k").getPixelData(), first.getPixelData());
    EXPECT_EQ (keep.usedBytes(), 400u);
}

TEST (ArtImageLru, EraseAndClear)
{
    ImageLru lru (10000);
    lru.put ("a", argb (10, 10));
    lru.put ("b", blankImage (juce::Image::RGB, 10, 10));
    lru.erase ("a");
    expectConsistent (lru, {"b"}, {"a"});
    lru.clear();
    EXPECT_EQ (lru.usedBytes(), 0u);
    EXPECT_EQ (lru.size(), 0u);
    EXPECT_FALSE (lru.get ("b").isValid());
}
