# Installation: the libraries, the stream modules beside the driver (where it
# looks for them), the public headers under include/lumpda, pdatool with its
# manual page, a CMake package (find_package(lumpda), targets lumpda::lumpda,
# lumpda::lumpdaxx, lumpda::conversions, lumpda::recognition, lumpda::server
# and lumpda::ruredori) and pkg-config files.
include(CMakePackageConfigHelpers)

set(LUMPDA_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/lumpda)

install(TARGETS lumpda lumpdaxx lumpdaxx_conversions lumpdaxx_recognition lumpdaxx_server ruredori vazarod EXPORT lumpdaTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Modules are loaded by file name at run time, never linked against.
foreach(module roradad lumnet)
  if(TARGET ${module})
    install(TARGETS ${module} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  endif()
endforeach()

install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/lumpda
  FILES_MATCHING PATTERN "*.h" PATTERN "*.hpp")
install(FILES ${PROJECT_SOURCE_DIR}/siblings/vazarod/vazarod.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/lumpda)

if(TARGET pdatool)
  install(TARGETS pdatool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/tools/pdatool/pdatool.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

install(EXPORT lumpdaTargets NAMESPACE lumpda:: DESTINATION ${LUMPDA_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/lumpdaConfig.cmake.in
  ${PROJECT_BINARY_DIR}/lumpdaConfig.cmake INSTALL_DESTINATION ${LUMPDA_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/lumpdaConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/lumpdaConfig.cmake ${PROJECT_BINARY_DIR}/lumpdaConfigVersion.cmake
  DESTINATION ${LUMPDA_CMAKE_DIR})

# pkg-config files find the prefix from their own place, so the tree can move.
file(RELATIVE_PATH LUMPDA_PC_TO_PREFIX
  ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
get_target_property(RUREDORI_VERSION ruredori VERSION)
foreach(pc lumpda lumpdaxx lumpdaxx_conversions lumpdaxx_recognition lumpdaxx_server ruredori)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/${pc}.pc.in ${PROJECT_BINARY_DIR}/${pc}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()
