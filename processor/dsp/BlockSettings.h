#pragma once

#include "processor/dsp/Modes.h"
#include "processor/dsp/ParameterTable.h"

#include <array>
#include <cstdint>

/** A record field's value before the parameters are read, from its row. */
namespace settingsdefaults
{
constexpr const params::Row& rowOf (EngineParam::Index k)
{
    return EngineParam::row (k);
}
constexpr const params::Row& rowOf (GlobalParam::Index k)
{
    return GlobalParam::row (k);
}
template <typename Index>
constexpr float value (Index k)
{
    return params::recordValue (rowOf (k));
}
template <typename Index>
constexpr bool flag (Index k)
{
    return params::recordFlag (rowOf (k));
}
template <typename Index>
constexpr int32_t index (Index k)
{
    return params::recordIndex (rowOf (k));
}
} // namespace settingsdefaults

/** One engine's parameter values for one audio block, in the parameter order,
    already converted to the units the engine works in. The processor fills one
    per engine at the start of every block; the member initialisers are the
    values a record holds before the parameters are read. */
struct EngineSettings
{
    using P = EngineParam::Index;

    bool on = settingsdefaults::flag (P::on);
    bool sync = settingsdefaults::flag (P::sync);
    float timeMs = settingsdefaults::value (P::time);           ///< free delay time, milliseconds
    int32_t division = settingsdefaults::index (P::division);   ///< index into divisionTable()
    int32_t timeMode = settingsdefaults::index (P::timeMode);   ///< TimeChangeMode
    float feedback = settingsdefaults::value (P::feedback);     ///< 0..1.2 (above 1 allowed)
    int32_t character = settingsdefaults::index (P::character); ///< CharacterMode
    float age = settingsdefaults::value (P::age);               ///< 0..1
    bool noise = settingsdefaults::flag (P::noise);
    int32_t filterType = settingsdefaults::index (P::filterType); ///< FilterType
    float filterFreqHz = settingsdefaults::value (P::filterFreq); ///< hertz
    float resonance = settingsdefaults::value (P::filterRes);     ///< 0..1
    float drive = settingsdefaults::value (P::drive);             ///< 0..1
    float diffuse = settingsdefaults::value (P::diffuse);         ///< 0..1
    float pitchSemitones = settingsdefaults::value (P::pitch);    ///< semitones
    int32_t pitchMode = settingsdefaults::index (P::pitchMode);   ///< PitchMode
    float depth = settingsdefaults::value (P::depth);             ///< -1..1, positive pushes the echoes back
    float pan = settingsdefaults::value (P::pan);                 ///< -1 full left .. 1 full right
    float width = settingsdefaults::value (P::width);             ///< 0..2
    float levelDb = settingsdefaults::value (P::level);           ///< decibels
    bool reverse = settingsdefaults::flag (P::reverse);
};

/** The router's and both engines' global values for one audio block. */
struct GlobalSettings
{
    using G = GlobalParam::Index;

    int32_t routing = settingsdefaults::index (G::routing);         ///< RoutingMode
    float swing = settingsdefaults::value (G::swing);               ///< percent, 50 is straight
    float nudgeMs = settingsdefaults::value (G::nudge);             ///< milliseconds
    float duckAmount = settingsdefaults::value (G::duckAmount);     ///< 0..1
    float duckAttackMs = settingsdefaults::value (G::duckAttack);   ///< milliseconds
    float duckReleaseMs = settingsdefaults::value (G::duckRelease); ///< milliseconds
    bool freeze = settingsdefaults::flag (G::freeze);
    float mix = settingsdefaults::value (G::mix); ///< 0..1 wet
    bool killDry = settingsdefaults::flag (G::killDry);
    float outTrimDb = settingsdefaults::value (G::outTrim); ///< decibels
    float width = settingsdefaults::value (G::globalWidth); ///< global stereo width, 0..2
    bool bypass = settingsdefaults::flag (G::bypass);
    double tempoBpm = 120.0;       ///< the host tempo, clamped; the last known one when the host gives none
    bool playing = false;          ///< the host transport runs
    bool revisionAtLeast1 = false; ///< state revision 1 or later: true ping-pong
    bool revisionAtLeast2 = false; ///< state revision 2 or later: freeze also bypasses the tone filter
    bool monoInput = false;        ///< fewer than two input channels in total
};

namespace params
{
/** Where one row's value lands in a settings record: one of the three members
    by the row's unit, none for a row the audio path does not read. */
template <typename Record>
struct Field
{
    bool Record::*flag = nullptr;
    int32_t Record::*index = nullptr;
    float Record::*value = nullptr;
};

template <typename Record>
constexpr Field<Record> flagField (bool Record::*member)
{
    return {member, nullptr, nullptr};
}
template <typename Record>
constexpr Field<Record> indexField (int32_t Record::*member)
{
    return {nullptr, member, nullptr};
}
template <typename Record>
constexpr Field<Record> valueField (float Record::*member)
{
    return {nullptr, nullptr, member};
}

/** The fields of EngineSettings, in the order of engineRows. */
inline constexpr std::array<Field<EngineSettings>, numEngineParameters> engineFields{{
    flagField (&EngineSettings::on),
    flagField (&EngineSettings::sync),
    valueField (&EngineSettings::timeMs),
    indexField (&EngineSettings::division),
    indexField (&EngineSettings::timeMode),
    valueField (&EngineSettings::feedback),
    indexField (&EngineSettings::character),
    valueField (&EngineSettings::age),
    flagField (&EngineSettings::noise),
    indexField (&EngineSettings::filterType),
    valueField (&EngineSettings::filterFreqHz),
    valueField (&EngineSettings::resonance),
    valueField (&EngineSettings::drive),
    valueField (&EngineSettings::diffuse),
    valueField (&EngineSettings::pitchSemitones),
    indexField (&EngineSettings::pitchMode),
    valueField (&EngineSettings::depth),
    valueField (&EngineSettings::pan),
    valueField (&EngineSettings::width),
    valueField (&EngineSettings::levelDb),
    flagField (&EngineSettings::reverse),
}};

/** The fields of GlobalSettings, in the order of globalRows. */
inline constexpr std::array<Field<GlobalSettings>, numGlobalParameters> globalFields{{
    indexField (&GlobalSettings::routing),
    valueField (&GlobalSettings::swing),
    valueField (&GlobalSettings::nudgeMs),
    valueField (&GlobalSettings::duckAmount),
    valueField (&GlobalSettings::duckAttackMs),
    valueField (&GlobalSettings::duckReleaseMs),
    flagField (&GlobalSettings::freeze),
    valueField (&GlobalSettings::mix),
    Field<GlobalSettings>{},
    flagField (&GlobalSettings::killDry),
    valueField (&GlobalSettings::outTrimDb),
    valueField (&GlobalSettings::width),
    flagField (&GlobalSettings::bypass),
}};

/** Each field is of the kind its row's unit asks for. */
template <typename Record, size_t N>
constexpr bool fieldsMatch (const std::array<Row, N>& rows, const std::array<Field<Record>, N>& fields)
{
    for (size_t i = 0; i < N; ++i)
    {
        const Unit u = rows[i].unit;
        const auto& f = fields[i];
        const bool ok = u == Unit::flag    ? (f.flag != nullptr && f.index == nullptr && f.value == nullptr)
                        : u == Unit::index ? (f.flag == nullptr && f.index != nullptr && f.value == nullptr)
                        : u == Unit::none  ? (f.flag == nullptr && f.index == nullptr && f.value == nullptr)
                                           : (f.flag == nullptr && f.index == nullptr && f.value != nullptr);
        if (!ok)
            return false;
    }
    return true;
}

static_assert (fieldsMatch (engineRows, engineFields), "an engine field does not match its row");
static_assert (fieldsMatch (globalRows, globalFields), "a global field does not match its row");

/** Converts one raw value by its row and stores it in the record. */
template <typename Record>
inline void store (Record& record, const Row& row, const Field<Record>& field, float raw) noexcept
{
    switch (row.unit)
    {
        case Unit::flag:
            record.*field.flag = toFlag (raw);
            break;
        case Unit::index:
            record.*field.index = toIndex (raw);
            break;
        case Unit::plain:
        case Unit::percent:
            record.*field.value = toValue (row, raw);
            break;
        case Unit::none:
            break;
    }
}

/** One engine's factory settings: every row's default of that engine's column,
    converted as a block read converts it. */
inline EngineSettings engineDefaults (int engine) noexcept
{
    EngineSettings s;
    for (size_t k = 0; k < engineRows.size(); ++k)
        store (s, engineRows[k], engineFields[k], engine == 0 ? engineRows[k].defaultA : engineRows[k].defaultB);
    return s;
}

/** The global factory settings, converted as a block read converts them. */
inline GlobalSettings globalDefaults() noexcept
{
    GlobalSettings g;
    for (size_t k = 0; k < globalRows.size(); ++k)
        store (g, globalRows[k], globalFields[k], globalRows[k].defaultA);
    return g;
}
} // namespace params
