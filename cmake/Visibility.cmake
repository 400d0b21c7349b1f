# The VST3 module shares a host process with other plug-ins, among them this
# maker's other products, built on the same family code and the framework at
# other versions. Every symbol a module exports is bound by name across the
# whole process, so the module shows the host its entry points and nothing else:
# everything compiles with hidden visibility (the framework's sources, the
# engine and the art tables included), and the module's link keeps only the
# entry points (PendrelDelay_VST3 in targets/CMakeLists.txt), since the
# standard library's templates are declared visible whatever the setting.
#
# GCC makes an inline function's static objects and inline variables
# process-wide unique objects (STB_GNU_UNIQUE), and the loader never unloads a
# module that holds one: dlclose would keep the module and its static state in
# the host until the process ends. -fno-gnu-unique makes them plain weak
# objects, which is all a module that shares nothing needs.
#
# Set for every target: the tests, benchmarks and tools link the very objects
# the module is made of, and nothing of ours is meant to be seen from outside.
set(CMAKE_C_VISIBILITY_PRESET hidden)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
add_compile_options($<$<COMPILE_LANG_AND_ID:CXX,GNU>:-fno-gnu-unique>)

# What a VST3 host calls in a Linux module, as the framework's wrapper defines
# them: the factory and the module's entry and exit.
set(PENDREL_VST3_ENTRY_POINTS GetPluginFactory ModuleEntry ModuleExit)

# Links a module so that its dynamic symbol table holds the entry points only.
function(pendrel_export_entry_points_only target)
    set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}.exports")
    list(JOIN PENDREL_VST3_ENTRY_POINTS "; " names)
    file(CONFIGURE OUTPUT "${script}" CONTENT "{\n    global: ${names};\n    local: *;\n};\n")
    target_link_options(${target} PRIVATE "LINKER:--version-script=${script}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${script}")
endfunction()
