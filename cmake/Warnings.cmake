# The project's warnings, for the product library, the engine library, the
# tests and the benchmarks alike (GCC and Clang).
add_library(pendrel_warnings INTERFACE)
target_compile_options(pendrel_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wstrict-aliasing -Wuninitialized -Wunused-parameter -Wsign-compare
    -Wsign-conversion -Wunreachable-code -Wcast-align -Wno-implicit-fallthrough -Wno-ignored-qualifiers
    -Wswitch-enum -Wredundant-decls -Wno-strict-overflow -Wshadow
    $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>
    $<$<COMPILE_LANGUAGE:CXX>:-Woverloaded-virtual -Wreorder -Wzero-as-null-pointer-constant>)

# The project's warnings for tests and benchmarks, without the ambiguous-else
# warning that every unbraced EXPECT inside an if sets off. JUCE=ON for
# targets that see JUCE: its headers are read as system headers there (their
# inline code trips GCC's dangling-pointer check).
function(pendrel_test_warnings target)
    cmake_parse_arguments(ARG "" "JUCE" "" ${ARGN})
    if(ARG_JUCE)
        target_include_directories(${target} SYSTEM PRIVATE ${JUCE_MODULES_DIR})
    endif()
    target_link_libraries(${target} PRIVATE pendrel_warnings)
    target_compile_options(${target} PRIVATE -Wno-dangling-else)
endfunction()
