# Installation and the Debian package (`cpack -G DEB` in the build folder).
#
# The programs find their data files in their own folder, so an installation keeps them
# together: the three executables and every data file in /usr/lib/krd5, each program linked
# from /usr/bin (the link is resolved to the executable's real folder at run time). The udev
# rule that lets the logged-in user open the module goes where udev reads packaged rules.

set(KRD5_PROGRAM_DIR "lib/krd5")
set(KRD5_PACKAGE_NAME "krd5loader")
set(KRD5_PACKAGE_MAINTAINER "KRD5Loader developers <krd5loader@users.noreply.invalid>"
    CACHE STRING "Maintainer field of the Debian package")

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(krd5_programs KRD5Loader Lexitor krd5)
foreach(program IN LISTS krd5_programs)
  if(NOT TARGET ${program})
    return()  # a build without the Qt programs installs nothing
  endif()
endforeach()

install(TARGETS ${krd5_programs} RUNTIME DESTINATION ${KRD5_PROGRAM_DIR})

# comps.txt, CID_Descriptions.txt, CustomCIDSMS.txt, APN.txt, "voice phrases/" and Manuals/
# when present: the same files the build copies beside the executables.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ DESTINATION ${KRD5_PROGRAM_DIR}
        PATTERN udev EXCLUDE)
# The rule file the build generates from the module's match table.
install(FILES ${PROJECT_SOURCE_DIR}/data/udev/60-krd5.rules DESTINATION lib/udev/rules.d)

set(links_dir ${CMAKE_CURRENT_BINARY_DIR}/packaging/bin)
file(MAKE_DIRECTORY ${links_dir})
foreach(program IN LISTS krd5_programs)
  file(CREATE_LINK ../${KRD5_PROGRAM_DIR}/${program} ${links_dir}/${program} SYMBOLIC)
  install(FILES ${links_dir}/${program} DESTINATION bin)
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/packaging/krd5loader.desktop
              ${PROJECT_SOURCE_DIR}/packaging/krd5loader-lexitor.desktop
        DESTINATION share/applications)
foreach(icon krd5loader krd5loader-lexitor)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/${icon}.svg
          DESTINATION share/icons/hicolor/scalable/apps)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/${icon}-48.png
          DESTINATION share/icons/hicolor/48x48/apps RENAME ${icon}.png)
endforeach()

# Debian wants the changelog compressed without a time stamp.
set(doc_dir ${CMAKE_CURRENT_BINARY_DIR}/packaging/doc)
file(MAKE_DIRECTORY ${doc_dir})
find_program(KRD5_GZIP gzip REQUIRED)
add_custom_command(
  OUTPUT ${doc_dir}/changelog.gz
  COMMAND ${KRD5_GZIP} -9nc ${PROJECT_SOURCE_DIR}/packaging/changelog > ${doc_dir}/changelog.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  COMMENT "Compressing the package's changelog")
# What krd5 --json prints, which its help and manual page point to.
add_custom_command(
  OUTPUT ${doc_dir}/krd5-json.md.gz
  COMMAND ${KRD5_GZIP} -9nc ${PROJECT_SOURCE_DIR}/docs/krd5-json.md > ${doc_dir}/krd5-json.md.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/docs/krd5-json.md
  COMMENT "Compressing the description of krd5's JSON output")
add_custom_target(krd5_package_doc ALL DEPENDS ${doc_dir}/changelog.gz ${doc_dir}/krd5-json.md.gz)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${doc_dir}/changelog.gz
        ${doc_dir}/krd5-json.md.gz DESTINATION share/doc/${KRD5_PACKAGE_NAME})

# An installed program folder is marked, so the programs never write their settings into it
# (not even when run as root, who may).
install(FILES ${PROJECT_SOURCE_DIR}/packaging/installed-by-package DESTINATION ${KRD5_PROGRAM_DIR})

# Manual pages: the configurator's and Lexitor's written by hand, krd5's made from its own help
# texts after it is built; all compressed without a time stamp.
set(man_dir ${CMAKE_CURRENT_BINARY_DIR}/packaging/man)
file(MAKE_DIRECTORY ${man_dir})
set(man_pages)
foreach(page KRD5Loader Lexitor)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/man/${page}.1.in ${man_dir}/${page}.1 @ONLY)
  add_custom_command(
    OUTPUT ${man_dir}/${page}.1.gz
    COMMAND ${KRD5_GZIP} -9nc ${man_dir}/${page}.1 > ${man_dir}/${page}.1.gz
    DEPENDS ${man_dir}/${page}.1
    COMMENT "Compressing the manual page of ${page}")
  list(APPEND man_pages ${man_dir}/${page}.1.gz)
endforeach()
add_custom_command(
  OUTPUT ${man_dir}/krd5.1.gz
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
          sh ${PROJECT_SOURCE_DIR}/packaging/man/make_krd5_man.sh $<TARGET_FILE:krd5>
          ${man_dir}/krd5.1 ${PROJECT_VERSION}
  COMMAND ${KRD5_GZIP} -9nf ${man_dir}/krd5.1
  DEPENDS krd5 ${PROJECT_SOURCE_DIR}/packaging/man/make_krd5_man.sh
  COMMENT "Writing the manual page of krd5 from its help texts")
list(APPEND man_pages ${man_dir}/krd5.1.gz)
add_custom_target(krd5_man_pages ALL DEPENDS ${man_pages})
install(FILES ${man_pages} DESTINATION share/man/man1)

# The bash completion of krd5, written by the program from its option table.
set(completion_file ${CMAKE_CURRENT_BINARY_DIR}/packaging/krd5.bash-completion)
add_custom_command(
  OUTPUT ${completion_file}
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:krd5> completion bash > ${completion_file}
  DEPENDS krd5
  COMMENT "Writing the bash completion of krd5 from its option table")
add_custom_target(krd5_bash_completion ALL DEPENDS ${completion_file})
install(FILES ${completion_file} DESTINATION share/bash-completion/completions RENAME krd5)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${KRD5_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "KRD5Loader developers")
set(CPACK_PACKAGE_CONTACT ${KRD5_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_INSTALL_DIRECTORY ${KRD5_PACKAGE_NAME})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configurator for the KRD5 GSM/GPRS alarm communicator")
set(CPACK_PACKAGE_DESCRIPTION
    "KRD5Loader reads every setting of a KRD5 GSM/GPRS alarm communicator\n"
    "plugged in by USB, shows them on the pages of a wizard, writes them back,\n"
    "saves and opens configuration templates and decodes the module's event log.\n"
    "Lexitor edits the language file of its interface, and krd5 does the\n"
    "configurator's work on the command line. A udev rule lets the logged-in\n"
    "user open the module.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/postinst ${PROJECT_SOURCE_DIR}/packaging/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
