# The development kit as `cmake --install` puts it into a prefix: the public headers (the
# HEADERS file sets of the kit's libraries) under include/kestrave, the static libraries under
# lib, and the CMake package under lib/cmake/Kestrave, whose Kestrave::sdk links them all and
# carries what a plug-in's own code needs: the include directory, UTF-8 sources with GBK
# literals, and the runtime linked in statically so that the DLL needs no file beside it.
# The host simulator comes along (bin/hostsim.exe) with its Wine runner and file server, so
# that a plug-in can be tried out.
# A library joins the kit by its name in this list; its public headers by its file set.
include(CMakePackageConfigHelpers)

set(KESTRAVE_KIT_LIBRARIES
  kestrave_text kestrave_hostapi kestrave_json kestrave_media kestrave_plugin_base)
foreach(lib IN LISTS KESTRAVE_KIT_LIBRARIES)
  string(REPLACE "kestrave_" "" exported ${lib})
  set_target_properties(${lib} PROPERTIES EXPORT_NAME ${exported})
endforeach()

add_library(kestrave_sdk INTERFACE)
set_target_properties(kestrave_sdk PROPERTIES EXPORT_NAME sdk)
target_link_libraries(kestrave_sdk INTERFACE ${KESTRAVE_KIT_LIBRARIES})
target_compile_options(kestrave_sdk INTERFACE
  "$<$<COMPILE_LANGUAGE:C,CXX>:${KESTRAVE_CHARSET_OPTIONS}>")
target_compile_features(kestrave_sdk INTERFACE cxx_std_20)
target_link_options(kestrave_sdk INTERFACE ${KESTRAVE_STATIC_RUNTIME})

set(package_dir lib/cmake/Kestrave)
install(TARGETS ${KESTRAVE_KIT_LIBRARIES} kestrave_sdk EXPORT KestraveTargets COMPONENT kit
  ARCHIVE DESTINATION lib
  FILE_SET HEADERS DESTINATION include/kestrave)
install(TARGETS hostsim RUNTIME DESTINATION bin COMPONENT kit)
# What the authors' guide runs beside it: the Wine runner and the file server for downloads.
install(PROGRAMS ${PROJECT_SOURCE_DIR}/cmake/wine-run ${PROJECT_SOURCE_DIR}/tools/hostsim/serve-files
        DESTINATION bin COMPONENT kit)
install(EXPORT KestraveTargets NAMESPACE Kestrave:: DESTINATION ${package_dir} COMPONENT kit)

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/KestraveConfig.cmake.in
  ${PROJECT_BINARY_DIR}/KestraveConfig.cmake INSTALL_DESTINATION ${package_dir})
# The version file also refuses builds whose pointers are not 32 bits wide.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/KestraveConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/KestraveConfig.cmake
              ${PROJECT_BINARY_DIR}/KestraveConfigVersion.cmake
              ${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-i686.cmake
              ${CMAKE_CURRENT_LIST_DIR}/CheckImports.cmake
        DESTINATION ${package_dir} COMPONENT kit)
