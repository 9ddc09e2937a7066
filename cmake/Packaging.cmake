# Installing, and the Debian package (cpack -G DEB): both programs, the menu entry
# with its icons, the manual pages, the README and bash completion. The package's library
# dependencies come from the binaries (dpkg-shlibdeps); what they load at run time
# without linking it (Qt's platform plugin, its Japanese translations, a Japanese
# font) is named here.
include(GNUInstallDirs)

install(TARGETS pixanta pixanta-measure RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  BUNDLE DESTINATION .)
install(FILES packaging/pixanta.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 16 32 48 64 128 256)
  install(FILES packaging/icons/${size}x${size}/pixanta.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES packaging/pixanta-measure.bash
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME pixanta-measure)

# The manual pages, compressed as Debian keeps them (no name or time in the gzip
# header, so the same sources give the same bytes). pixanta-measure's is made from
# its own --help by help2man, so that the two never differ.
set(man ${CMAKE_CURRENT_BINARY_DIR}/man)
find_program(HELP2MAN help2man)
find_program(GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${man}/pixanta.1.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${man}
  COMMAND ${GZIP} -9n -c ${CMAKE_CURRENT_SOURCE_DIR}/packaging/pixanta.1 > ${man}/pixanta.1.gz
  DEPENDS packaging/pixanta.1 VERBATIM)
set(pages ${man}/pixanta.1.gz)
if(HELP2MAN)
  add_custom_command(OUTPUT ${man}/pixanta-measure.1.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${man}
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=1798761600
      ${HELP2MAN} --no-info --section=1
      "--name=measure the share of pictures' area in a colour density range"
      --include=${CMAKE_CURRENT_SOURCE_DIR}/packaging/pixanta-measure.h2m
      --output=${man}/pixanta-measure.1 $<TARGET_FILE:pixanta-measure>
    COMMAND ${GZIP} -9nf ${man}/pixanta-measure.1
    DEPENDS pixanta-measure packaging/pixanta-measure.h2m VERBATIM)
  list(APPEND pages ${man}/pixanta-measure.1.gz)
else()
  message(STATUS "help2man not found: pixanta-measure gets no manual page")
endif()
add_custom_target(manpages ALL DEPENDS ${pages})
install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(docs ${CMAKE_CURRENT_BINARY_DIR}/doc)
add_custom_command(OUTPUT ${docs}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${docs}
  COMMAND ${GZIP} -9n -c ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog > ${docs}/changelog.gz
  DEPENDS packaging/changelog VERBATIM)
# The README, the user's guide to both programs, compressed as Debian keeps
# documents larger than 4 kB.
add_custom_command(OUTPUT ${docs}/README.md.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${docs}
  COMMAND ${GZIP} -9n -c ${CMAKE_CURRENT_SOURCE_DIR}/README.md > ${docs}/README.md.gz
  DEPENDS README.md VERBATIM)
add_custom_target(packagedocs ALL DEPENDS ${docs}/changelog.gz ${docs}/README.md.gz)
install(FILES packaging/copyright ${docs}/changelog.gz ${docs}/README.md.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pixanta)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pixanta)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Pixanta developers")
set(CPACK_PACKAGE_CONTACT "The Pixanta developers <pixanta@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "share of a picture's area with a colour density in a range")
set(CPACK_PACKAGE_DESCRIPTION
  "Pixanta measures what share of a picture's area has a colour density in a
range: the area of a lake on a map, the fat in a slice of meat, the leaf cover
of a field. The window (in Japanese) shows a live histogram and the count,
total and ratio of the pixels in the range; pixanta-measure does the same
measurement for folders of pictures from the command line, with colour rules,
regions, real units and pictures of any size.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "qt6-qpa-plugins, qt6-translations-l10n, fonts-ipafont-gothic | fonts-japanese-gothic")
# pixanta-measure's completion is loaded by bash-completion.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bash-completion")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
