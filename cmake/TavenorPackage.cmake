# Installed files and the Debian package (cpack -G DEB).
# Every destination is relative to the prefix: the package installs under
# /usr whatever CMAKE_INSTALL_PREFIX was at configure time.

set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(app_id io.github.tavenor.Tavenor)

# The PDF export's module, loaded by the program from here (src/export/pdfdocument.h).
if(TARGET tavenor-pdf)
  install(TARGETS tavenor-pdf LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/tavenor)
endif()

# The executables. The course checker is installed once its target exists.
foreach(program tavenor tavenor-check)
  if(NOT TARGET ${program})
    continue()
  endif()
  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # Man pages, English and Spanish, gzip-compressed as Debian installs them.
  foreach(lang en es)
    if(lang STREQUAL en)
      set(source ${packaging}/${program}.1)
      set(mandir ${CMAKE_INSTALL_MANDIR}/man1)
    else()
      set(source ${packaging}/${lang}/${program}.1)
      set(mandir ${CMAKE_INSTALL_MANDIR}/${lang}/man1)
    endif()
    if(NOT EXISTS ${source})
      continue()
    endif()
    set(built ${CMAKE_CURRENT_BINARY_DIR}/man/${lang}/${program}.1)
    configure_file(${source} ${built} @ONLY)
    add_custom_command(OUTPUT ${built}.gz
      COMMAND gzip -9nfk ${program}.1
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/man/${lang}
      DEPENDS ${built})
    add_custom_target(${program}_man_${lang} ALL DEPENDS ${built}.gz)
    install(FILES ${built}.gz DESTINATION ${mandir})
  endforeach()
endforeach()

# Desktop entry, AppStream metainfo, icons.
install(FILES ${packaging}/${app_id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${packaging}/${app_id}.metainfo.xml ${CMAKE_CURRENT_BINARY_DIR}/${app_id}.metainfo.xml @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${app_id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 32 48 128)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/tavenor-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME tavenor.png)
endforeach()

# The demo course; --demo copies it into the user's data folder.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/course/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tavenor/course
  PATTERN "tools" EXCLUDE)

# What Debian asks of every package under its doc folder: the copyright and
# the changelog, compressed reproducibly.
set(docdir ${CMAKE_INSTALL_DATADIR}/doc/tavenor)
install(FILES ${packaging}/copyright DESTINATION ${docdir})
configure_file(${packaging}/changelog.Debian ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.Debian @ONLY)
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.Debian.gz
  COMMAND gzip -9nfk changelog.Debian
  WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/doc
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.Debian)
add_custom_target(tavenor_changelog ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.Debian.gz)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.Debian.gz DESTINATION ${docdir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavenor)
set(CPACK_PACKAGE_VENDOR "The Tavenor developers")
set(CPACK_PACKAGE_CONTACT "The Tavenor developers <tavenor@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "reader for courses made of local HTML pages")
set(CPACK_PACKAGE_DESCRIPTION "Shows a course made of local HTML pages: the table of contents
on the left, the selected page on the right, a presentation video at start
and a small rich-text editor for the reader's notes. Comes with the ORVANEL
demo course.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# tavenor_<version>-<release>_<arch>.deb
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The first Debian revision of the version: the package is not Debian-native,
# so its changelog is changelog.Debian.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
# Libraries the binaries link come from dpkg-shlibdeps; these are what the
# program needs at run time without linking them (Qt WebEngine's helper
# process comes with the libraries' own dependencies): GStreamer's plugins for the video (libav for every AVI codec but
# MJPEG and raw), the fonts the course's Windows faces map to, and the CUPS
# client side for printing (libcups2 is opened on the first print, not linked).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-libav, fonts-liberation2, cups-client, libcups2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cups")
include(CPack)
