# The project's warnings, for the product library, the engine library, the
# tests, the benchmarks and the tools alike (GCC and Clang).
add_library(pendrel_warnings INTERFACE)
target_compile_options(pendrel_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wstrict-aliasing -Wuninitialized -Wunused-parameter -Wsign-compare
    -Wsign-conversion -Wunreachable-code -Wcast-align -Wno-implicit-fallthrough -Wno-ignored-qualifiers
    -Wswitch-enum -Wredundant-decls -Wno-strict-overflow -Wshadow
    $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>
    $<$<COMPILE_LANGUAGE:CXX>:-Woverloaded-virtual -Wreorder -Wzero-as-null-pointer-constant>)
