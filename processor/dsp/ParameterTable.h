#pragma once

#include "processor/dsp/NoteDivisions.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

/** Every host parameter, declared once: the layout, the parameter indices, the
    settings reads, the settings records' defaults and the engines' outer
    clamps all come from these rows. Identifiers, ranges and defaults are part
    of saved projects and preset files: changing one breaks them. */
namespace params
{
enum class Kind : uint8_t
{
    toggle,
    number,
    choice
};

/** How a raw parameter value becomes the unit the engines work in. */
enum class Unit : uint8_t
{
    flag,    ///< on above one half
    index,   ///< rounded to nearest, halves away from zero
    plain,   ///< as it stands (milliseconds, hertz, decibels, semitones)
    percent, ///< times 0.01
    none     ///< not read by the audio path
};

struct Row
{
    const char* id;   ///< engine rows: the suffix after "a_" or "b_"
    const char* name; ///< engine rows: the name after "A " or "B "
    Kind kind;
    Unit unit;
    float start, end, interval, skew;
    float defaultA, defaultB; ///< in the parameter's own units; globals use defaultA
    float recordDefault;      ///< what a settings record holds before it is read
    const char* const* words; ///< choice words
    int numWords;
};

constexpr Row toggle (const char* id, const char* name, bool on, Unit unit = Unit::flag)
{
    const float value = on ? 1.0f : 0.0f;
    return {id, name, Kind::toggle, unit, 0.0f, 1.0f, 1.0f, 1.0f, value, value, value, nullptr, 0};
}

template <size_t N>
constexpr Row choice (const char* id, const char* name, const std::array<const char*, N>& words, int defaultA,
                      int defaultB)
{
    return {id,
            name,
            Kind::choice,
            Unit::index,
            0.0f,
            (float) (N - 1),
            1.0f,
            1.0f,
            (float) defaultA,
            (float) defaultB,
            (float) defaultA,
            words.data(),
            (int) N};
}

constexpr Row number (const char* id, const char* name, float start, float end, float interval, float skew,
                      float defaultA, float defaultB, Unit unit)
{
    return {id, name, Kind::number, unit, start, end, interval, skew, defaultA, defaultB, defaultA, nullptr, 0};
}

constexpr Row withRecordDefault (Row row, float value)
{
    row.recordDefault = value;
    return row;
}

inline constexpr std::array<const char*, 4> routingWords{{"Dual", "Ping-Pong", "Serial", "Mid/Side"}};
inline constexpr std::array<const char*, 4> characterWords{{"Studio", "Tape", "Bucket", "Ghost"}};
inline constexpr std::array<const char*, 4> filterTypeWords{{"Off", "LP", "HP", "BP"}};
inline constexpr std::array<const char*, 2> timeModeWords{{"Repitch", "Fade"}};
inline constexpr std::array<const char*, 2> pitchModeWords{{"Quartz", "Slide"}};

// clang-format off
/** One engine's parameters in declaration order; engine A's come first, then
    engine B's, with the defaults of their own column. */
inline constexpr std::array<Row, 21> engineRows{{
    toggle ("on", "Engine", true),
    toggle ("sync", "Sync", true),
    number ("time", "Time", 1.0f, 4000.0f, 0.0f, 0.32f, 500.0f, 375.0f, Unit::plain),
    choice ("division", "Division", divisionLabels, 13, 11),
    choice ("timeMode", "Time Change", timeModeWords, 0, 0),
    number ("feedback", "Feedback", 0.0f, 120.0f, 0.0f, 1.0f, 38.0f, 25.0f, Unit::percent),
    choice ("character", "Character", characterWords, 1, 2),
    number ("age", "Age", 0.0f, 100.0f, 0.0f, 1.0f, 30.0f, 35.0f, Unit::percent),
    toggle ("noise", "Noise", true),
    choice ("filterType", "Filter", filterTypeWords, 0, 0),
    number ("filterFreq", "Filter Freq", 20.0f, 20000.0f, 0.0f, 0.25f, 2000.0f, 2000.0f, Unit::plain),
    number ("filterRes", "Resonance", 0.0f, 100.0f, 0.0f, 1.0f, 15.0f, 15.0f, Unit::percent),
    number ("drive", "Drive", 0.0f, 100.0f, 0.0f, 1.0f, 12.0f, 8.0f, Unit::percent),
    number ("diffuse", "Diffuse", 0.0f, 100.0f, 0.0f, 1.0f, 8.0f, 0.0f, Unit::percent),
    number ("pitch", "Pitch", -24.0f, 24.0f, 0.01f, 1.0f, 0.0f, 0.0f, Unit::plain),
    choice ("pitchMode", "Pitch Mode", pitchModeWords, 0, 0),
    // A record that has not been read yet stays at neutral depth.
    withRecordDefault (number ("depth", "Depth", -100.0f, 100.0f, 0.0f, 1.0f, 25.0f, -15.0f, Unit::percent), 0.0f),
    number ("pan", "Pan", -100.0f, 100.0f, 0.0f, 1.0f, 0.0f, 0.0f, Unit::percent),
    number ("width", "Width", 0.0f, 200.0f, 0.0f, 1.0f, 100.0f, 100.0f, Unit::percent),
    number ("level", "Level", -60.0f, 6.0f, 0.0f, 2.2f, 0.0f, -3.0f, Unit::plain),
    toggle ("reverse", "Reverse", false),
}};

/** The global parameters in declaration order, after both engines'. */
inline constexpr std::array<Row, 13> globalRows{{
    choice ("routing", "Routing", routingWords, 0, 0),
    number ("swing", "Swing", 50.0f, 75.0f, 0.0f, 1.0f, 50.0f, 50.0f, Unit::plain),
    number ("nudge", "Nudge", -30.0f, 30.0f, 0.0f, 1.0f, 0.0f, 0.0f, Unit::plain),
    number ("duckAmount", "Duck", 0.0f, 100.0f, 0.0f, 1.0f, 0.0f, 0.0f, Unit::percent),
    number ("duckAttack", "Duck Attack", 0.1f, 100.0f, 0.0f, 0.4f, 5.0f, 5.0f, Unit::plain),
    number ("duckRelease", "Duck Release", 20.0f, 2000.0f, 0.0f, 0.4f, 250.0f, 250.0f, Unit::plain),
    toggle ("freeze", "Freeze", false),
    number ("mix", "Mix", 0.0f, 100.0f, 0.0f, 1.0f, 22.0f, 22.0f, Unit::percent),
    // Kept by preset and program loads while on; the audio path never reads it.
    toggle ("mixLock", "Mix Lock", false, Unit::none),
    toggle ("killDry", "Kill Dry", false),
    number ("outTrim", "Output", -24.0f, 24.0f, 0.0f, 1.0f, 0.0f, 0.0f, Unit::plain),
    number ("globalWidth", "Stereo Width", 0.0f, 200.0f, 0.0f, 1.0f, 100.0f, 100.0f, Unit::percent),
    toggle ("bypass", "Bypass", false),
}};
// clang-format on

constexpr bool sameText (const char* a, const char* b)
{
    while (*a != '\0' && *a == *b)
    {
        ++a;
        ++b;
    }
    return *a == *b;
}

/** The position of a row; naming a row that does not exist fails to compile. */
template <size_t N>
constexpr int indexOf (const std::array<Row, N>& rows, const char* id)
{
    for (size_t i = 0; i < N; ++i)
        if (sameText (rows[i].id, id))
            return (int) i;
    throw "no parameter of that name";
}

/** The percent rows' scale as the block reads apply it. */
constexpr float percentScale = 0.01f;

/** A raw value as a float field of a settings record holds it. */
constexpr float toValue (const Row& row, float raw)
{
    return row.unit == Unit::percent ? raw * percentScale : raw;
}

constexpr bool toFlag (float raw)
{
    return raw > 0.5f;
}

/** Halves away from zero (12.5 selects 13), kept inside the 32-bit range; a
    round-half-to-even would select 12. */
inline int32_t toIndex (float raw) noexcept
{
    const double rounded = std::round ((double) raw);

    if (!(rounded >= (double) INT32_MIN))
        return INT32_MIN;
    if (!(rounded <= (double) INT32_MAX))
        return INT32_MAX;
    return (int32_t) rounded;
}

/** A range end in the engines' units, in double precision (120 percent is 1.2). */
constexpr double inEngineUnits (const Row& row, float bound)
{
    return row.unit == Unit::percent ? (double) bound / 100.0 : (double) bound;
}

constexpr double lowest (const Row& row)
{
    return inEngineUnits (row, row.start);
}

constexpr double highest (const Row& row)
{
    return inEngineUnits (row, row.end);
}

/** A record's value before it is read, as its field holds it: the nearest
    float to the default in the engine's unit (30 percent is 0.3f, where a
    block read's 30 x 0.01f lands one step above). */
constexpr float recordValue (const Row& row)
{
    return row.unit == Unit::percent ? row.recordDefault / 100.0f : row.recordDefault;
}

constexpr bool recordFlag (const Row& row)
{
    return toFlag (row.recordDefault);
}

constexpr int32_t recordIndex (const Row& row)
{
    return (int32_t) row.recordDefault;
}
} // namespace params

constexpr int numEngineParameters = (int) params::engineRows.size();
constexpr int numGlobalParameters = (int) params::globalRows.size();
constexpr int numParameters = 2 * numEngineParameters + numGlobalParameters;

/** Position of each row in params::engineRows. */
namespace EngineParam
{
constexpr int at (const char* suffix)
{
    return params::indexOf (params::engineRows, suffix);
}

enum Index : int
{
    on = at ("on"),
    sync = at ("sync"),
    time = at ("time"),
    division = at ("division"),
    timeMode = at ("timeMode"),
    feedback = at ("feedback"),
    character = at ("character"),
    age = at ("age"),
    noise = at ("noise"),
    filterType = at ("filterType"),
    filterFreq = at ("filterFreq"),
    filterRes = at ("filterRes"),
    drive = at ("drive"),
    diffuse = at ("diffuse"),
    pitch = at ("pitch"),
    pitchMode = at ("pitchMode"),
    depth = at ("depth"),
    pan = at ("pan"),
    width = at ("width"),
    level = at ("level"),
    reverse = at ("reverse")
};

constexpr const params::Row& row (Index k)
{
    return params::engineRows[(size_t) k];
}
} // namespace EngineParam

/** Position of each row in params::globalRows. */
namespace GlobalParam
{
constexpr int at (const char* id)
{
    return params::indexOf (params::globalRows, id);
}

enum Index : int
{
    routing = at ("routing"),
    swing = at ("swing"),
    nudge = at ("nudge"),
    duckAmount = at ("duckAmount"),
    duckAttack = at ("duckAttack"),
    duckRelease = at ("duckRelease"),
    freeze = at ("freeze"),
    mix = at ("mix"),
    mixLock = at ("mixLock"),
    killDry = at ("killDry"),
    outTrim = at ("outTrim"),
    globalWidth = at ("globalWidth"),
    bypass = at ("bypass")
};

constexpr const params::Row& row (Index k)
{
    return params::globalRows[(size_t) k];
}
} // namespace GlobalParam
