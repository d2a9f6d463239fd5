# package.cmake: what `make package` puts in the Debian packages besides the programs and the data:
# the desktop entry, the man pages, the copyright file and the changelog, and the CPack settings.
# Two packages: marovel (component programs: the programs, their man pages and the desktop entry,
# for the target's architecture) and marovel-data (component data: the data set and the icon,
# Architecture: all, the same bytes from every build). marovel's Depends is worked out from the
# libraries the programs link (dpkg-shlibdeps), plus marovel-data of the same version. The
# architecture is the target's (MAROVEL_DEB_ARCHITECTURE), so a cross build packs for the machine
# it targets.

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
  install(FILES ${out} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT programs)
  set(MAROVEL_MAN_PAGES ${MAROVEL_MAN_PAGES} ${out} PARENT_SCOPE)
endfunction()
marovel_man_page(marovel 6 "a self-running, software-rendered audiovisual presentation")
marovel_man_page(yip 1 "inspect and read marovel archives")
marovel_man_page(forge 1 "generate the marovel data set")
add_custom_target(man_pages ALL DEPENDS ${MAROVEL_MAN_PAGES})

install(FILES ${CMAKE_SOURCE_DIR}/packaging/marovel.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT programs)
# The compilers' version notes (.comment) are of no use in an installed program: removed from the
# installed copies, after the strip, as Debian's own packaging removes them.
if(CMAKE_OBJCOPY AND NOT WIN32)
  foreach(program ${MAROVEL_INSTALLED_PROGRAMS})
    install(CODE "execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\")"
            COMPONENT programs)
  endforeach()
endif()

# What lintian reports that is not so, each with its reason.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME marovel COMPONENT programs)

# /usr/share/doc/marovel: the copyright file as it stands, and the Debian changelog (a native
# package's: changelog.gz), gzipped without name or time stamp.
set(MAROVEL_CHANGELOG ${CMAKE_BINARY_DIR}/doc/changelog.gz)
add_custom_command(OUTPUT ${MAROVEL_CHANGELOG}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
  COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/packaging/changelog > ${MAROVEL_CHANGELOG}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog
  COMMENT "Compressing the Debian changelog")
add_custom_target(package_docs ALL DEPENDS ${MAROVEL_CHANGELOG})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${MAROVEL_CHANGELOG}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/marovel COMPONENT programs)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${MAROVEL_CHANGELOG}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/marovel-data COMPONENT data)

# The Debian name of the target's architecture: from the processor CMake builds for, or dpkg's
# own answer for a native build on anything else. Set MAROVEL_DEB_ARCHITECTURE to override.
set(marovel_deb_arch_of_x86_64 amd64)
set(marovel_deb_arch_of_AMD64 amd64)
set(marovel_deb_arch_of_aarch64 arm64)
set(marovel_deb_arch_of_arm64 arm64)
set(marovel_deb_arch_of_i686 i386)
set(marovel_deb_arch_of_i386 i386)
set(marovel_deb_arch_of_armv7l armhf)
set(marovel_deb_arch_of_riscv64 riscv64)
set(marovel_deb_arch_of_ppc64le ppc64el)
set(marovel_deb_arch_of_s390x s390x)
set(marovel_deb_arch "${marovel_deb_arch_of_${CMAKE_SYSTEM_PROCESSOR}}")
if(NOT marovel_deb_arch AND NOT CMAKE_CROSSCOMPILING)
  execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE marovel_deb_arch
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
set(MAROVEL_DEB_ARCHITECTURE "${marovel_deb_arch}" CACHE STRING
    "Debian architecture of the package (amd64, arm64, ...)")
if(NOT MAROVEL_DEB_ARCHITECTURE)
  message(FATAL_ERROR "no Debian architecture known for processor ${CMAKE_SYSTEM_PROCESSOR}: "
                      "set MAROVEL_DEB_ARCHITECTURE")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL programs data)
set(CPACK_PACKAGE_NAME marovel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Each description's first line is its package's summary (CPack puts a CPACK_PACKAGE_DESCRIPTION_SUMMARY
# before both, so that is left unset). The long descriptions are in lines that stay under 80 columns once CPack indents each by one space.
string(JOIN "\n" marovel_about
  "marovel plays a presentation of seven scenes on a timeline driven by its"
  "soundtrack, a tracker module: bump-mapped landscapes, mosaics, a ring"
  "tunnel, a sphere warp, morphing solids and wire flights, every 640x480 frame"
  "computed on the CPU. It plays in a window or full screen, or writes the"
  "frames and the sound to a video file."
)
string(JOIN "\n" CPACK_DEBIAN_PROGRAMS_DESCRIPTION
  "self-running, software-rendered audiovisual presentation"
  "${marovel_about}"
  "."
  "This package holds the program and two tools: yip, which inspects and reads"
  "its archives, and forge, which generates the whole data set, music included."
)
string(JOIN "\n" CPACK_DEBIAN_DATA_DESCRIPTION
  "data set and icon of the marovel presentation"
  "${marovel_about}"
  "."
  "This package holds the default data set marovel plays (pictures, meshes,"
  "camera paths and the soundtrack, all generated by forge) and the program's"
  "icon. It is the same for every architecture."
)
set(CPACK_PACKAGE_CONTACT "marovel developers <marovel-devel@lists.marovel.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME marovel)
set(CPACK_DEBIAN_DATA_PACKAGE_NAME marovel-data)
# Watched, not played: a self-running presentation with sound, which can also be captured to a
# video file.
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_ARCHITECTURE ${MAROVEL_DEB_ARCHITECTURE})
set(CPACK_DEBIAN_DATA_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_DEPENDS "marovel-data (= ${PROJECT_VERSION})")
include(CPack)
