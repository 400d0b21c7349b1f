# Fails when a file of layer LAYER (under ROOT/LAYER) includes a header from a
# product folder that is not in ALLOWED. FOLDERS lists every product folder;
# includes of anything else (the framework, the standard library) are not
# looked at, and the engine (processor/dsp) may be included from anywhere.
# Run by the build before the layer compiles (cmake/Layers.cmake); writes
# STAMP when the layer is clean.
cmake_policy(SET CMP0057 NEW)
string(REPLACE "," ";" allowed "${ALLOWED}")
string(REPLACE "," ";" folders "${FOLDERS}")

file(GLOB_RECURSE files "${ROOT}/${LAYER}/*.cpp" "${ROOT}/${LAYER}/*.h")
list(FILTER files EXCLUDE REGEX "^${ROOT}/processor/dsp/")

set(violations)
foreach(file IN LISTS files)
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
    foreach(line IN LISTS lines)
        string(REGEX MATCH "\"([^\"]+)\"" quoted "${line}")
        set(path "${CMAKE_MATCH_1}")
        if(path MATCHES "^processor/dsp/")
            continue()
        endif()
        string(REGEX MATCH "^[^/]+" folder "${path}")
        if(folder IN_LIST folders AND NOT folder IN_LIST allowed)
            file(RELATIVE_PATH shown "${ROOT}" "${file}")
            list(APPEND violations "  ${shown} includes \"${path}\"")
        endif()
    endforeach()
endforeach()

if(violations)
    list(JOIN violations "\n" text)
    message(FATAL_ERROR "The ${LAYER} layer may include only from ${ALLOWED}; these reach a layer above it:\n${text}")
endif()
file(WRITE "${STAMP}" "")
