# The product's layers, bottom to top. Each is a static library of its own
# that links only the layers below it, so a call upward fails to link; a check
# run before each layer compiles fails the build on an include from a layer
# above. The framework (JUCE's modules, compiled once inside the plug-in's
# shared-code library) sits under all of them; the engine library
# (processor/dsp) needs no framework and may be used by any layer.
#
#   platform <- toolkit <- family, presets, midi, updates <- processor <- editor <- targets
include_guard(GLOBAL)

# Every folder that belongs to a layer, and the layer it belongs to. The
# generated art tables ("resources/") count as part of the family layer.
set(PENDREL_LAYER_FOLDERS platform toolkit family presets midi updates processor editor resources targets)

set(pendrel_layer_check_script "${CMAKE_CURRENT_LIST_DIR}/CheckLayerIncludes.cmake")

# pendrel_add_layer(name USES layer...)
#   Builds pendrel_<name> from the .cpp files under <name>/ (processor/dsp is
#   the engine's and left out). ALLOWS names the folders its files may include
#   besides its own and those of the layers it uses.
function(pendrel_add_layer name)
    cmake_parse_arguments(ARG "" "" "USES;ALLOWS" ${ARGN})

    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${name}/*.cpp")
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${name}/*.h")
    list(FILTER sources EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/processor/dsp/")
    list(FILTER headers EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/processor/dsp/")

    set(target pendrel_${name})
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    set(layer_targets)
    foreach(used IN LISTS ARG_USES)
        list(APPEND layer_targets pendrel_${used})
    endforeach()
    target_link_libraries(${target}
        PUBLIC
            ${layer_targets}
            pendrel_framework
            pendrel_engine
        PRIVATE
            juce::juce_recommended_config_flags
            pendrel_warnings)

    # Everything a file of this layer may include: its own folder, the folders
    # of every layer below it (transitively) and the engine.
    set(allowed ${name} ${ARG_ALLOWS})
    foreach(used IN LISTS ARG_USES)
        get_property(below GLOBAL PROPERTY pendrel_layer_allowed_${used})
        list(APPEND allowed ${below})
    endforeach()
    list(REMOVE_DUPLICATES allowed)
    set_property(GLOBAL PROPERTY pendrel_layer_allowed_${name} ${allowed})

    set(stamp "${CMAKE_CURRENT_BINARY_DIR}/layer-${name}.checked")
    string(REPLACE ";" "," allowed_list "${allowed}")
    string(REPLACE ";" "," folder_list "${PENDREL_LAYER_FOLDERS}")
    add_custom_command(
        OUTPUT "${stamp}"
        COMMAND ${CMAKE_COMMAND} -DLAYER=${name} -DALLOWED=${allowed_list} -DFOLDERS=${folder_list}
                -DROOT=${PROJECT_SOURCE_DIR} -DSTAMP=${stamp} -P "${pendrel_layer_check_script}"
        DEPENDS ${sources} ${headers} "${pendrel_layer_check_script}"
        COMMENT "Checking that the ${name} layer includes nothing from a layer above it"
        VERBATIM)
    add_custom_target(${target}_includes DEPENDS "${stamp}")
    add_dependencies(${target} ${target}_includes)
endfunction()
