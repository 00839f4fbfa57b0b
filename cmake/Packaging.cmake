# What a desktop installs beside the programs and the picture library (the desktop entry, the
# icons, the software catalogue's record, the manual pages, the shell completion), and the Debian
# package of it all, made by scripts/package through CPack.

set(SONOPIX_APP_ID org.sonopix.sonopix)
set(SONOPIX_FOTODEC_INSTALL_DIR ${CMAKE_INSTALL_FULL_LIBDIR})

if(SONOPIX_BUILD_GUI)
    install(FILES ${PROJECT_SOURCE_DIR}/resources/sonopix.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    foreach(size 16 32 48)
        install(FILES ${PROJECT_SOURCE_DIR}/resources/sonopix-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME sonopix.png)
    endforeach()
    install(FILES ${PROJECT_SOURCE_DIR}/resources/sonopix.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

    configure_file(${PROJECT_SOURCE_DIR}/resources/sonopix.metainfo.xml.in
        ${PROJECT_BINARY_DIR}/metainfo/${SONOPIX_APP_ID}.metainfo.xml @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/metainfo/${SONOPIX_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

# Manual pages, compressed as Debian keeps them (gzip -n: no name or time inside, so the same
# page gives the same bytes).
set(SONOPIX_MAN_PAGES sonopix-convert)
if(SONOPIX_BUILD_GUI)
    list(APPEND SONOPIX_MAN_PAGES sonopix)
endif()
set(SONOPIX_COMPRESSED_MAN_PAGES)
foreach(page ${SONOPIX_MAN_PAGES})
    set(source ${PROJECT_BINARY_DIR}/man/${page}.1)
    configure_file(${PROJECT_SOURCE_DIR}/man/${page}.1.in ${source} @ONLY)
    add_custom_command(OUTPUT ${source}.gz
        COMMAND gzip -9 -n -c ${source} > ${source}.gz
        DEPENDS ${source}
        VERBATIM)
    list(APPEND SONOPIX_COMPRESSED_MAN_PAGES ${source}.gz)
endforeach()
add_custom_target(sonopix_man_pages ALL DEPENDS ${SONOPIX_COMPRESSED_MAN_PAGES})
install(FILES ${SONOPIX_COMPRESSED_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${PROJECT_SOURCE_DIR}/completion/sonopix-convert
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# The package's copyright file and changelog, where Debian keeps them: a package whose version
# has no Debian revision is native, and its changelog is changelog.gz.
set(SONOPIX_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/sonopix)
execute_process(COMMAND date -u -R -d "${SONOPIX_RELEASE_DATE} 00:00:00"
    OUTPUT_VARIABLE SONOPIX_CHANGELOG_DATE OUTPUT_STRIP_TRAILING_WHITESPACE)
configure_file(${PROJECT_SOURCE_DIR}/resources/debian/changelog.in ${PROJECT_BINARY_DIR}/doc/changelog @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/doc/changelog.gz
    COMMAND gzip -9 -n -c ${PROJECT_BINARY_DIR}/doc/changelog > ${PROJECT_BINARY_DIR}/doc/changelog.gz
    DEPENDS ${PROJECT_BINARY_DIR}/doc/changelog
    VERBATIM)
add_custom_target(sonopix_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/doc/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/resources/debian/copyright ${PROJECT_BINARY_DIR}/doc/changelog.gz
    DESTINATION ${SONOPIX_DOC_DIR})

set(CPACK_PACKAGE_NAME sonopix)
set(CPACK_PACKAGE_VENDOR "Sonopix developers")
set(CPACK_PACKAGE_CONTACT "Sonopix developers <developers@sonopix.org>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Sonopix developers <developers@sonopix.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn a picture into sound")
set(CPACK_PACKAGE_DESCRIPTION [[
Sonopix reads a picture as a score: columns are time from left to right,
rows are loudness from the top row to the bottom one, and each of its
colours (at most 32) is a sine tone. It shows the waveform, plays it and
saves it as a WAV file. sonopix-convert does the same from the command line.]])
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
# The dependencies are those of the programs' and the picture library's own linked libraries,
# and the libraries opened only when first needed, which dpkg-shlibdeps cannot see: libpulse and
# libasound, which the sound output opens when a sound is first played, libheif, which the
# picture library opens for the first file that may be HEIF, and the codec libraries (libsndfile,
# soxr, LAME, libopus, libogg), which the first sound file other than a 16-bit WAV opens.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libpulse0, libasound2, libheif1, libsndfile1, libsoxr0, libmp3lame0, libopus0, libogg0")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS bash-completion)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
include(CPack)
