# The downloads: Quellmark-<version>-win64.zip from a Windows build,
# quellmark-<version>-linux-x86_64.tar.gz from a Linux one, made by CPack
# (`--target package`). Each is one folder: the program with its settings
# file beside it, so the folder is the user's, never a system location.
#
# With QUELLMARK_REPRODUCIBLE (the package presets set it) the same commit
# gives the same bytes wherever and whenever it is built. scripts/release.sh
# builds both from a clean copy of the commit; tests/release builds them
# twice and compares.

option(QUELLMARK_REPRODUCIBLE "Build bit-identical programs and packages from the same commit" OFF)

# The time of the build is taken from SOURCE_DATE_EPOCH, else the commit's
# time, so nothing depends on when it ran.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(quellmark_epoch "$ENV{SOURCE_DATE_EPOCH}")
else()
  execute_process(COMMAND git -C "${PROJECT_SOURCE_DIR}" log -1 --format=%ct
    OUTPUT_VARIABLE quellmark_epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE no_git)
  if(no_git OR NOT quellmark_epoch)
    set(quellmark_epoch 0)
  endif()
endif()
if(NOT quellmark_epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH must be a number of seconds, not '${quellmark_epoch}'")
endif()

if(QUELLMARK_REPRODUCIBLE AND NOT MSVC)
  # No build folder's path in the objects (__FILE__, debug info); the last
  # map given is tried first, so a build folder inside the sources keeps
  # its place relative to them.
  add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=" "-ffile-prefix-map=${PROJECT_BINARY_DIR}/=build/")
  # Static libraries with zero times, owners and modes, whatever ar's default.
  foreach(lang IN ITEMS C CXX)
    set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcD <TARGET> <LINK_FLAGS> <OBJECTS>")
    set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qD <TARGET> <LINK_FLAGS> <OBJECTS>")
    set(CMAKE_${lang}_ARCHIVE_FINISH "<CMAKE_RANLIB> -D <TARGET>")
  endforeach()
  if(WIN32)
    # A PE header carries the link time unless told not to.
    add_link_options(-Wl,--no-insert-timestamp)
  endif()
endif()

# What goes beside the program; the program itself is installed where it
# is built (src/app).
if(WIN32)
  # Notepad of older Windows shows LF-only text as one line.
  configure_file(resources/package/README-windows.txt README.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES LICENSE "${PROJECT_BINARY_DIR}/README.txt" DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "Quellmark-${PROJECT_VERSION}-win64")
  # Windows' "Extract all" makes a folder of the zip's name already.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  configure_file(resources/package/README-linux.txt README @ONLY)
  install(FILES LICENSE "${PROJECT_BINARY_DIR}/README" resources/quellmark.desktop resources/quellmark.png
    DESTINATION .)
  install(PROGRAMS resources/package/add-to-menu DESTINATION .)
  set(CPACK_GENERATOR TGZ)
  set(CPACK_PACKAGE_FILE_NAME "quellmark-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR}")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
endif()

set(CPACK_PACKAGE_NAME Quellmark)
set(CPACK_PACKAGE_VENDOR "the Quellmark authors")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/packages")
# Entries get the same times, owners, modes and order whoever builds them,
# whenever and wherever (cmake/ReproduciblePackage.cmake.in). The owner is
# the builder's: scripts/release.sh packs as root, or under fakeroot.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(QUELLMARK_PACKAGE_EPOCH "${quellmark_epoch}")
configure_file(cmake/ReproduciblePackage.cmake.in ReproduciblePackage.cmake @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_BINARY_DIR}/ReproduciblePackage.cmake")
set(CPACK_POST_BUILD_SCRIPTS "${PROJECT_BINARY_DIR}/ReproduciblePackage.cmake")
include(CPack)
