# The bare-X-server workaround, a unit of its own so that the GUI test
# programs and the tools that open windows (the gallery, screenshot tools)
# share it. Included from wherever it is first needed.
include_guard(GLOBAL)

add_library(pendrel_window_manager_atoms STATIC "${CMAKE_CURRENT_LIST_DIR}/WindowManagerAtoms.cpp")
target_include_directories(pendrel_window_manager_atoms PUBLIC "${PROJECT_SOURCE_DIR}")
target_link_libraries(pendrel_window_manager_atoms PRIVATE X11)
