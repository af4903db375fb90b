# The release archive (CPack, ZIP): Kestrave.dll with the README and the settings window's
# picture for people who run a host (component "plugin"), and the kit for plug-in authors
# (component "kit": headers, libraries, CMake package, the example and the authors' documents).
# The unpacked archive is itself an installed kit: its folder is the prefix an author names.
# `bash scripts/release` makes it.
install(FILES $<TARGET_FILE:Kestrave> README.md DESTINATION . COMPONENT plugin)
install(DIRECTORY examples/echo-plugin DESTINATION examples COMPONENT kit
  PATTERN "build*" EXCLUDE)

# Documents that are part of the release, with their component.
set(KESTRAVE_RELEASE_DOCS
  plugin docs/settings-window.png
  kit docs/plugin-authors.md
  kit docs/host-api.md)
set(KESTRAVE_RELEASE_FILES Kestrave.dll README.md)
while(KESTRAVE_RELEASE_DOCS)
  list(POP_FRONT KESTRAVE_RELEASE_DOCS component doc)
  if(EXISTS ${PROJECT_SOURCE_DIR}/${doc})
    install(FILES ${doc} DESTINATION docs COMPONENT ${component})
    list(APPEND KESTRAVE_RELEASE_FILES ${doc})
  endif()
endwhile()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Kestrave)
set(CPACK_PACKAGE_VENDOR Kestrave)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Kestrave file transfer plug-in and development kit")
set(CPACK_PACKAGE_FILE_NAME Kestrave-${PROJECT_VERSION}-win32)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/release)
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
include(CPack)
