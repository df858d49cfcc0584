# The Debian package: `cpack -G DEB` in a Release build gives sonorel_<version>_<arch>.deb.
#
# Its dependencies are read from the binaries by dpkg-shlibdeps (dpkg-dev), not written by
# hand; only what no binary links is named here: Qt's SVG icon engine (the window's icon)
# and its X11 platform plugin. After installation, dpkg's triggers refresh the MIME, menu
# and icon databases (packaging/debian/triggers), as every Debian package shipping such
# files has them refreshed.
set(CPACK_PACKAGE_NAME sonorel)
set(CPACK_PACKAGE_VENDOR Tarnwick)
set(CPACK_PACKAGE_CONTACT "Tarnwick <sonorel@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Player for Westwood AUD sound files")
# The lines of the long description stay within the 80 columns Debian's tools show.
set(CPACK_PACKAGE_DESCRIPTION "Sonorel plays the AUD sound files of Westwood's games: a 12-byte header,
then IMA ADPCM (16-bit, mono or stereo) or Westwood ADPCM (8-bit, mono), played
at the rate the file declares through PulseAudio or PipeWire, with pause,
repeat and rewind, and media-key control over MPRIS. A WAV file of 8-bit or
16-bit PCM under an .aud name plays too. sonorel-decode decodes an AUD file to
16-bit samples or a WAV file.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.example.org/sonorel/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pulseaudio | pipewire-pulse")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/debian/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Debian asks every package for its copyright and licence, and its changelog, in this
# place.
include(GNUInstallDirs)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/sonorel)
sonorel_install_compressed(${PROJECT_SOURCE_DIR}/packaging/debian/changelog ${CMAKE_INSTALL_DATAROOTDIR}/doc/sonorel)

set(CPACK_GENERATOR DEB)
include(CPack)
