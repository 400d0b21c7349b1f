#pragma once

#include <cstdint>

/** One engine's parameter values for one audio block, in the parameter order,
    already converted to the units the engine works in. The processor fills one
    per engine at the start of every block; the member initialisers are the
    values a record holds before the parameters are read. */
struct EngineSettings
{
    bool on = true;
    bool sync = true;
    float timeMs = 500.0f;  ///< free delay time, milliseconds
    int32_t division = 13;  ///< index into divisionTable(), 13 = 1/4
    int32_t timeMode = 0;   ///< TimeChangeMode
    float feedback = 0.38f; ///< 0..1.2 (above 1 allowed)
    int32_t character = 1;  ///< CharacterMode
    float age = 0.3f;       ///< 0..1
    bool noise = true;
    int32_t filterType = 0;       ///< FilterType
    float filterFreqHz = 2000.0f; ///< hertz
    float resonance = 0.15f;      ///< 0..1
    float drive = 0.12f;          ///< 0..1
    float diffuse = 0.08f;        ///< 0..1
    float pitchSemitones = 0.0f;  ///< semitones
    int32_t pitchMode = 0;        ///< PitchMode
    float depth = 0.0f;           ///< -1..1, positive pushes the echoes back
    float pan = 0.0f;             ///< -1 full left .. 1 full right
    float width = 1.0f;           ///< 0..2
    float levelDb = 0.0f;         ///< decibels
    bool reverse = false;
};

/** The router's and both engines' global values for one audio block. */
struct GlobalSettings
{
    int32_t routing = 0;          ///< RoutingMode
    float swing = 50.0f;          ///< percent, 50 is straight
    float nudgeMs = 0.0f;         ///< milliseconds
    float duckAmount = 0.0f;      ///< 0..1
    float duckAttackMs = 5.0f;    ///< milliseconds
    float duckReleaseMs = 250.0f; ///< milliseconds
    bool freeze = false;
    float mix = 0.22f; ///< 0..1 wet
    bool killDry = false;
    float outTrimDb = 0.0f; ///< decibels
    float width = 1.0f;     ///< global stereo width, 0..2
    bool bypass = false;
    double tempoBpm = 120.0;       ///< the host tempo, clamped; the last known one when the host gives none
    bool playing = false;          ///< the host transport runs
    bool revisionAtLeast1 = false; ///< state revision 1 or later: true ping-pong
    bool revisionAtLeast2 = false; ///< state revision 2 or later: freeze also bypasses the tone filter
    bool monoInput = false;        ///< fewer than two input channels in total
};
