# package.cmake: what `make package` puts in the Debian package besides the programs and the data:
# the desktop entry and the man pages, and the CPack settings. Depends is worked out from the
# libraries the programs link (dpkg-shlibdeps).

# The man pages, written from each program's --help once it is built.
set(MAROVEL_MAN_DIR ${CMAKE_BINARY_DIR}/man)
set(MAROVEL_MAN_PAGES)
function(marovel_man_page program section summary)
  if(NOT TARGET ${program})
    return()
  endif()
  set(out ${MAROVEL_MAN_DIR}/${program}.${section}.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}> "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}" -DNAME=${program}
            -DSECTION=${section} "-DSUMMARY=${summary}" -DVERSION=${PROJECT_VERSION} -DOUT=${out}
            -P ${CMAKE_SOURCE_DIR}/packaging/man_page.cmake
    DEPENDS ${program} ${CMAKE_SOURCE_DIR}/packaging/man_page.cmake
    COMMENT "Writing the ${program} man page")
  install(FILES ${out} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
  set(MAROVEL_MAN_PAGES ${MAROVEL_MAN_PAGES} ${out} PARENT_SCOPE)
endfunction()
marovel_man_page(marovel 6 "a self-running, software-rendered audiovisual presentation")
marovel_man_page(yip 1 "inspect and read marovel archives")
marovel_man_page(forge 1 "generate the marovel data set")
add_custom_target(man_pages ALL DEPENDS ${MAROVEL_MAN_PAGES})

install(FILES ${CMAKE_SOURCE_DIR}/packaging/marovel.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME marovel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "self-running, software-rendered audiovisual presentation")
set(CPACK_PACKAGE_DESCRIPTION "640x480 frames computed on the CPU: seven scenes on a timeline \
driven by a tracker-module soundtrack. With its data, yip, which reads its archives, and forge, \
which makes the data.")
set(CPACK_PACKAGE_CONTACT "marovel developers <marovel@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
