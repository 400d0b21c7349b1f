# cmake --install puts the deliverables where they are looked for: the VST3
# bundle in the Linux VST3 user folder, ~/.vst3, where hosts scan for plug-ins,
# and the standalone program in ~/.local/bin. The home is the one of whoever
# runs the install, read from $HOME when the install runs, not when the build
# was configured: root's install goes into root's home, and one build folder
# can be installed by several users. Either place can be set instead, as an
# absolute path or one under the install prefix (a system-wide install, for
# example: /usr/lib/vst3 and /usr/local/bin).
set(PENDREL_VST3_INSTALL_DIR "" CACHE STRING
    "Where cmake --install puts the VST3 bundle (empty: ~/.vst3 of the user who installs)")
set(PENDREL_PROGRAM_INSTALL_DIR "" CACHE STRING
    "Where cmake --install puts the standalone program (empty: ~/.local/bin of the user who installs)")

# The destination as the install script spells it; the escaped variables are
# read when the install runs. (install() itself would take "$ENV{HOME}/..." for
# a path under the prefix.)
function(pendrel_install_destination setting home_default out)
    if(setting STREQUAL "")
        set(${out} "\$ENV{HOME}/${home_default}" PARENT_SCOPE)
        set(pendrel_install_needs_home TRUE PARENT_SCOPE)
    elseif(IS_ABSOLUTE "${setting}")
        set(${out} "${setting}" PARENT_SCOPE)
    else()
        set(${out} "\${CMAKE_INSTALL_PREFIX}/${setting}" PARENT_SCOPE)
    endif()
endfunction()

set(pendrel_install_needs_home FALSE)
pendrel_install_destination("${PENDREL_VST3_INSTALL_DIR}" ".vst3" pendrel_vst3_destination)
pendrel_install_destination("${PENDREL_PROGRAM_INSTALL_DIR}" ".local/bin" pendrel_program_destination)

if(pendrel_install_needs_home)
    # Without a home the default places would be /.vst3 and /.local/bin.
    install(CODE [[
        if(NOT IS_ABSOLUTE "$ENV{HOME}" OR NOT IS_DIRECTORY "$ENV{HOME}")
            message(FATAL_ERROR "HOME is not set to a folder, so there is no ~/.vst3 or ~/.local/bin to install into; "
                                "set PENDREL_VST3_INSTALL_DIR and PENDREL_PROGRAM_INSTALL_DIR instead")
        endif()
    ]])
endif()

if(TARGET PendrelDelay_VST3)
    # The whole bundle folder, as the wrapper laid it out.
    install(CODE "file(INSTALL DESTINATION \"${pendrel_vst3_destination}\" TYPE DIRECTORY USE_SOURCE_PERMISSIONS
                       FILES \"$<GENEX_EVAL:$<TARGET_PROPERTY:PendrelDelay_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>\")")
endif()
if(TARGET PendrelDelay_Standalone)
    install(CODE "file(INSTALL DESTINATION \"${pendrel_program_destination}\" TYPE EXECUTABLE
                       FILES \"$<TARGET_FILE:PendrelDelay_Standalone>\")")
endif()
