# Build options shared by every target of the project.

option(LUMPDA_SANITIZE "Build with the address and undefined-behaviour sanitizers" OFF)
option(LUMPDA_TSAN "Build with the thread sanitizer" OFF)
option(LUMPDA_FUZZ "Build the libFuzzer targets (clang only), everything instrumented for them" OFF)
# Off for users, whose compilers and flags may warn where ours do not; the
# project's scripts and CI turn it on.
option(LUMPDA_WERROR "Make warnings in the project's own code errors" OFF)

if(LUMPDA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(LUMPDA_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(LUMPDA_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# The warnings of the project's own code; errors with LUMPDA_WERROR.
function(lum_strict_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow)
  if(LUMPDA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Exports only the names listed in a linker version script.
# (A fuzz build leaves the sanitizer and coverage hooks of shared libraries to
# the fuzzer program, so it cannot insist on fully resolved libraries.)
function(lum_export_only target map)
  target_link_options(${target} PRIVATE "-Wl,--version-script=${map}")
  if(NOT LUMPDA_FUZZ)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
endfunction()
