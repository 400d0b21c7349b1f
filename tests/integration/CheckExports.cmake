# Lists the dynamic symbols the module defines and fails on any beyond the
# entry points a VST3 host calls, and on a missing entry point.
#   -DNM=<nm> -DMODULE=<module .so> -DENTRY_POINTS=<a;b;c>
cmake_minimum_required(VERSION 3.22)
execute_process(COMMAND "${NM}" -D --defined-only --demangle "${MODULE}"
                OUTPUT_VARIABLE listing
                ERROR_VARIABLE errors
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${NM} could not read ${MODULE}: ${errors}")
endif()

# Lines are "<address> <type> <name>"; a unique object (type u) keeps the
# module loaded for the life of the process, so it is named as such.
string(REPLACE "\n" ";" lines "${listing}")
set(extra)
set(unique)
set(found)
foreach(line IN LISTS lines)
    if(NOT line MATCHES "^[0-9a-fA-F]* *([A-Za-z]) (.+)$")
        continue()
    endif()
    set(type "${CMAKE_MATCH_1}")
    set(name "${CMAKE_MATCH_2}")
    if(name IN_LIST ENTRY_POINTS)
        list(APPEND found "${name}")
    else()
        list(APPEND extra "${name}")
        if(type STREQUAL "u")
            list(APPEND unique "${name}")
        endif()
    endif()
endforeach()

set(failed FALSE)
foreach(entry IN LISTS ENTRY_POINTS)
    if(NOT entry IN_LIST found)
        message(SEND_ERROR "the module does not export ${entry}")
        set(failed TRUE)
    endif()
endforeach()

list(LENGTH extra extra_count)
if(extra_count GREATER 0)
    list(LENGTH unique unique_count)
    list(JOIN extra "\n  " extra_text)
    message(SEND_ERROR "the module exports ${extra_count} symbols beyond its entry points"
                       " (${unique_count} of them unique objects):\n  ${extra_text}")
    set(failed TRUE)
endif()

if(NOT failed)
    message(STATUS "the module exports its entry points only: ${found}")
endif()
