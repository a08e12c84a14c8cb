# The Debian package, built by `cpack` in the build folder (scripts/package): the install rules
# under /usr, its dependencies the runtime libraries dpkg-shlibdeps finds the executable linked
# to (dpkg-dev), plus what it opens at run time and so no scan can see: the font the interface
# looks up, and OpenGL, which SDL2 and libepoxy load only when the window opens.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME horde)
set(CPACK_PACKAGE_VERSION 0.1.0)
set(CPACK_PACKAGE_CONTACT "Horde developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "first-person wave-survival shooter")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Hold an arena against ever larger waves of zombies and wolves, with bosses at"
  "chosen levels, seven firearms, hand grenades and explosive props. Made for"
  "touch screens; keyboard, mouse and gamepads drive the same controls.")
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/package")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, libgl1")
include(CPack)
