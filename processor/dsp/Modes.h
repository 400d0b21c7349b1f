#pragma once

#include <cstdint>

/** Index meanings shared by the engines, the router, the editor and the presets.
    The values are the parameters' choice indices and are stored in projects;
    the settings records carry them as plain integers. */
enum class RoutingMode : int32_t
{
    dual = 0,
    pingPong = 1,
    serial = 2,
    midSide = 3
};

enum class CharacterMode : int32_t
{
    studio = 0,
    tape = 1,
    bucket = 2,
    ghost = 3
};

enum class FilterType : int32_t
{
    off = 0,
    lowPass = 1,
    highPass = 2,
    bandPass = 3
};

enum class TimeChangeMode : int32_t
{
    repitch = 0,
    fade = 1
};

enum class PitchMode : int32_t
{
    quartz = 0,
    slide = 1
};

/** The choice index of a mode, as a settings record holds it. */
template <typename Mode>
constexpr int32_t modeIndex (Mode mode) noexcept
{
    return static_cast<int32_t> (mode);
}
