# The release archive (CPack, ZIP): Kestrave.dll with the README and the settings window's
# picture for people who run a host (component "plugin"), and the kit for plug-in authors
# (component "kit": headers, libraries, CMake package, the example and the authors' documents).
# The unpacked archive is itself an installed kit: its folder is the prefix an author names.
# `bash scripts/release` makes it.
install(FILES $<TARGET_FILE:Kestrave> README.md DESTINATION . COMPONENT plugin)
install(DIRECTORY examples/echo-plugin DESTINATION examples COMPONENT kit
  PATTERN "build*" EXCLUDE)

install(FILES docs/settings-window.png DESTINATION docs COMPONENT plugin)
install(FILES docs/plugin-authors.md docs/host-api.md DESTINATION docs COMPONENT kit)
# The files the archive's test looks for beside the kit's headers, libraries and package.
set(KESTRAVE_RELEASE_FILES
  Kestrave.dll README.md docs/settings-window.png docs/plugin-authors.md docs/host-api.md)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Kestrave)
set(CPACK_PACKAGE_VENDOR Kestrave)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Kestrave file transfer plug-in and development kit")
set(CPACK_PACKAGE_FILE_NAME Kestrave-${PROJECT_VERSION}-win32)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/release)
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
include(CPack)
