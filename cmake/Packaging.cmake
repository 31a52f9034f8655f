# The Debian package of an installation: `cpack -G DEB` in a Release build configured with the
# prefix /usr (scripts/package does both). The library dependencies are found by dpkg-shlibdeps
# from the programs themselves, so the Depends field follows whatever the build links.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME duzazidedovu)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Quendal)
set(VANTOR_PACKAGE_MAINTAINER "DuzaziDedovu maintainers <maintainers@duzazidedovu.example>" CACHE STRING
    "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${VANTOR_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "configuration and alignment utility for the Vantor digital setting circles")
set(CPACK_PACKAGE_DESCRIPTION [=[
The Vantor reads the encoders on both axes of a telescope mount and reports
over Wi-Fi where the telescope points. DuzaziDedovu reads the unit's
configuration (encoder parameters, Wi-Fi settings, serial ports and port
routing) over the network, lets you edit it and saves it back, and takes you
through an initial alignment and a two-star alignment on its Align page.
.
The package also holds vantorctl, which shows, changes, backs up and
restores the configuration of many units at once from the command line,
watches their encoders and finds them on a network, and vantor-sim, a
stand-in unit on the network for trying the utility without the hardware.]=])
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
# The package is made from the install rules alone, not from a copy of the source tree.
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
