# Every JUCE_* setting of the product in one place. Everything that compiles
# against the product library (the deliverables, tests, benchmarks, tools)
# links this target so that JUCE's headers are seen the same way everywhere.
find_path(PENDREL_JACK_INCLUDE_DIR jack/jack.h)
if(NOT PENDREL_JACK_INCLUDE_DIR)
    message(FATAL_ERROR "jack/jack.h not found: install libjack-jackd2-dev (tools/deps.sh does)")
endif()

add_library(pendrel_juce_config INTERFACE)
target_compile_definitions(pendrel_juce_config INTERFACE
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    # The standalone program offers JACK beside ALSA; the framework loads
    # libjack when it lists the devices, so only its header is needed here.
    JUCE_JACK=1
    # The standalone program's application class is ours (targets/StandaloneApp.cpp).
    JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1
    # Tests pump the message loop with runDispatchLoopUntil; JUCE compiles
    # once for the product and the tests, so the setting is shared.
    JUCE_MODAL_LOOPS_PERMITTED=1)

# The ThreadSanitizer build paints windows into ordinary heap images instead of
# X shared-memory segments: the sanitizer keeps the old accesses of memory that
# a System V segment is later attached over, so a window image landing where a
# finished thread's freed buffer was would be reported as a race by chance. The
# other builds keep the shared-memory path the product ships with.
if(PENDREL_SANITIZE STREQUAL "thread")
    target_compile_definitions(pendrel_juce_config INTERFACE JUCE_USE_XSHM=0)
endif()

# Renders must be reproducible across machines: no fused multiply-add
# contraction chosen by the compiler, no fast-math.
add_library(pendrel_fp_config INTERFACE)
target_compile_options(pendrel_fp_config INTERFACE -ffp-contract=off)
