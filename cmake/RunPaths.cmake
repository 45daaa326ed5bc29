# Where every program and shared library of the project looks for the
# project's libraries at run time: from its own folder ($ORIGIN), never from
# an empty or relative entry, which the loader searches from the current
# folder. The build tree has the installed shape (programs in bin/, libraries
# in lib/), so each object carries its installed run path in the build tree
# too and installing changes nothing: a separate build path would end in an
# empty entry, CMake's room for rewriting it at install time.
#
# The rule is set at the end of the configuration for every target that does
# not set INSTALL_RPATH itself: libraries find their siblings beside them,
# programs in the lib/ folder beside their bin/ folder.
set(CMAKE_BUILD_WITH_INSTALL_RPATH ON)

file(RELATIVE_PATH lum_build_bin_to_lib ${CMAKE_RUNTIME_OUTPUT_DIRECTORY} ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
file(RELATIVE_PATH lum_installed_bin_to_lib /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
set(lum_program_run_path "$ORIGIN/${lum_build_bin_to_lib}" "$ORIGIN/${lum_installed_bin_to_lib}")
list(REMOVE_DUPLICATES lum_program_run_path)

function(lum_set_run_paths folder)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(own ${target} INSTALL_RPATH)
    if(own)
      continue()
    elseif(type STREQUAL "EXECUTABLE")
      set_target_properties(${target} PROPERTIES INSTALL_RPATH "${lum_program_run_path}")
    elseif(type MATCHES "^(SHARED|MODULE)_LIBRARY$")
      set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
    endif()
  endforeach()
  get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(subfolder IN LISTS subfolders)
    lum_set_run_paths(${subfolder})
  endforeach()
endfunction()

cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL lum_set_run_paths ${PROJECT_SOURCE_DIR})
