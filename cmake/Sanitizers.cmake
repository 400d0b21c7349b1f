# Sanitizer builds instrument everything, JUCE included, so that races and
# memory faults inside framework callbacks are reported too.
if(PENDREL_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
elseif(PENDREL_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(NOT PENDREL_SANITIZE STREQUAL "")
    message(FATAL_ERROR "PENDREL_SANITIZE must be empty, address or thread")
endif()
