# Install rules and packages. On Linux the program goes to bin/, its manual
# page to share/man/man1/, and the README, the file format, the copyright,
# the changelog and the bundled sample to share/doc/actionname2txt/; a
# Windows zip holds actionname2txt.exe, the README and the licence, with the
# sample and the Windows program's dump of it in examples/. In a package every directory is 0755 and every file 0644 (the
# program 0755), whatever the builder's umask, and every time stamp is
# SOURCE_DATE_EPOCH (the packaging presets' builds set it from the commit).

# The commit's time, for the manual page's date and the packages' time stamps
# where the builder gives no SOURCE_DATE_EPOCH; none where the source is no
# git checkout.
set(A2T_SOURCE_DATE_EPOCH "")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
                  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                  OUTPUT_VARIABLE A2T_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET)
endif()

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
if(WIN32)
  set(A2T_INSTALL_BINDIR .)
  set(A2T_INSTALL_DOCDIR .)
elseif(LINUX)
  include(GNUInstallDirs)
  set(A2T_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR})
  set(A2T_INSTALL_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/actionname2txt)
endif()
install(TARGETS actionname2txt RUNTIME DESTINATION ${A2T_INSTALL_BINDIR})
install(FILES README.md DESTINATION ${A2T_INSTALL_DOCDIR})
install(FILES examples/actionname-e.dat DESTINATION ${A2T_INSTALL_DOCDIR}/examples)
if(WIN32)
  # The dump that the Windows program makes of the sample, its commands in
  # code page 1252 (an English Windows), not the Linux program's UTF-8.
  install(FILES examples/actionname-e.cp1252.txt DESTINATION ${A2T_INSTALL_DOCDIR}/examples
          RENAME actionname-e.txt)
  install(FILES LICENSE DESTINATION ${A2T_INSTALL_DOCDIR})
elseif(LINUX)
  install(FILES examples/actionname-e.txt DESTINATION ${A2T_INSTALL_DOCDIR}/examples)
  install(FILES docs/file-format.md packaging/copyright DESTINATION ${A2T_INSTALL_DOCDIR})
  # The manual page names the version and the month of SOURCE_DATE_EPOCH,
  # else of the commit (the time of the configure where there is neither).
  if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT A2T_SOURCE_DATE_EPOCH STREQUAL "")
    set(ENV{SOURCE_DATE_EPOCH} ${A2T_SOURCE_DATE_EPOCH})
    string(TIMESTAMP A2T_MANUAL_DATE "%B %Y" UTC)
    unset(ENV{SOURCE_DATE_EPOCH})
  else()
    string(TIMESTAMP A2T_MANUAL_DATE "%B %Y" UTC)
  endif()
  configure_file(docs/actionname2txt.1.in actionname2txt.1 @ONLY)
  # Compressed without a name or a time in the header (-n), so that two
  # builds give the same bytes.
  set(A2T_COMPRESSED)
  foreach(source ${CMAKE_BINARY_DIR}/actionname2txt.1 ${CMAKE_SOURCE_DIR}/packaging/changelog)
    get_filename_component(name ${source} NAME)
    set(compressed ${CMAKE_BINARY_DIR}/${name}.gz)
    add_custom_command(OUTPUT ${compressed}
      COMMAND gzip -9 -n -c ${source} > ${compressed}
      DEPENDS ${source}
      VERBATIM)
    list(APPEND A2T_COMPRESSED ${compressed})
  endforeach()
  add_custom_target(compressed-docs ALL DEPENDS ${A2T_COMPRESSED})
  install(FILES ${CMAKE_BINARY_DIR}/actionname2txt.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${A2T_INSTALL_DOCDIR})
  install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          RENAME actionname2txt)
endif()

set(CPACK_PACKAGE_NAME actionname2txt)
set(CPACK_PACKAGE_VENDOR "actionname2txt developers")
set(CPACK_PACKAGE_CONTACT "actionname2txt developers <maintainers@actionname2txt.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "actionname2txt reads the binary action table actionname-e.dat in the current"
    "directory and writes its text dump actionname-e.txt beside it, one line for"
    "each action: its id and type, its category and secondary codes labelled, its"
    "command converted from UTF-16 to the locale's character set, and its icon,"
    "name and description as stored."
    "."
    "It takes no arguments and prints nothing when it succeeds; a failure is"
    "reported on standard error with exit status 1.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/package-modes.cmake)
configure_file(cmake/package-time.cmake.in package-time.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/package-time.cmake)
if(LINUX)
  set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/package-deb.cmake)
endif()
if(WIN32)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_SYSTEM_NAME win64)
  else()
    set(CPACK_SYSTEM_NAME win32)
  endif()
  set(CPACK_GENERATOR ZIP)
elseif(LINUX)
  set(CPACK_GENERATOR TGZ DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
