# The bare-X-server workaround, a unit of its own so that the GUI test
# programs and the tools that open windows (the gallery, screenshot tools)
# share it. Included from wherever it is first needed.
include_guard(GLOBAL)

add_library(pendrel_window_manager_atoms STATIC "${CMAKE_CURRENT_LIST_DIR}/WindowManagerAtoms.cpp")
target_include_directories(pendrel_window_manager_atoms PUBLIC "${PROJECT_SOURCE_DIR}")
target_link_libraries(pendrel_window_manager_atoms PRIVATE X11)

# A host's own X window for the editor to sit in, which the tests can hide behind the framework's
# back.
add_library(pendrel_host_window STATIC "${CMAKE_CURRENT_LIST_DIR}/HostWindow.cpp")
target_include_directories(pendrel_host_window PUBLIC "${PROJECT_SOURCE_DIR}")
target_link_libraries(pendrel_host_window PRIVATE X11)
