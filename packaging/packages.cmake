# The packages ("make package"): a binary .tar.gz of the configured layout, or
# with ZT_DEB a .deb under /usr; and "uninstall", which takes away what the last
# install put in place.
set(CPACK_PACKAGE_NAME zoltrane)
set(CPACK_PACKAGE_VENDOR "The Zoltrane developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "worm-and-ball game for the terminal")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Two worms crawl over a field that wraps at every edge, among walls, hard\n"
  "signs and balls that move by themselves. A worm scores by getting balls\n"
  "across the goal line in the middle of the field in its own direction, and\n"
  "grows by every hard sign it eats. A colour text-mode game for a terminal:\n"
  "solo plays against the computer, duel is for two players on one keyboard.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
if(NOT CPACK_OUTPUT_FILE_PREFIX)
  set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/packages)
endif()
if(ZT_DEB)
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION games)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # Whoever builds a .deb to hand on signs it: the placeholder is for trying
  # the package out, and lintian rightly refuses its address.
  set(ZT_PLACEHOLDER_MAINTAINER "The Zoltrane developers <zoltrane@localhost>")
  if(NOT CPACK_DEBIAN_PACKAGE_MAINTAINER)
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ZT_PLACEHOLDER_MAINTAINER})
  endif()
  if(CPACK_DEBIAN_PACKAGE_MAINTAINER STREQUAL ZT_PLACEHOLDER_MAINTAINER)
    message(WARNING "The .deb's maintainer is the placeholder \"${ZT_PLACEHOLDER_MAINTAINER}\"; "
                    "name yourself: make package MAINTAINER='Name <address>' (or "
                    "-DCPACK_DEBIAN_PACKAGE_MAINTAINER='Name <address>')")
  endif()
  # The changelog a native package carries, signed by its maintainer; its
  # newest entry must be this version's.
  file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/changelog.in newest LIMIT_COUNT 1)
  if(NOT newest MATCHES "^zoltrane \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/changelog.in begins \"${newest}\", not an entry for ${PROJECT_VERSION}")
  endif()
  set(ZT_CHANGELOG_SIGNER ${CPACK_DEBIAN_PACKAGE_MAINTAINER})
  configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog.text @ONLY)
  zt_gzip(${CMAKE_BINARY_DIR}/packaging/changelog.text ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
  add_custom_target(changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # The libraries' packages as dpkg-shlibdeps reads them off the programs (CPack
  # finds the programs with file); without them, the names Debian and Ubuntu
  # have given the runtime libraries since 2015.
  find_program(ZT_DPKG_SHLIBDEPS dpkg-shlibdeps)
  find_program(ZT_FILE file)
  if(ZT_DPKG_SHLIBDEPS AND ZT_FILE)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  else()
    message(WARNING "dpkg-shlibdeps or file (Debian: dpkg-dev, file) is missing: the .deb "
                    "depends on libncursesw6 and libtinfo6 as written, not as found")
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libncursesw6, libtinfo6")
  endif()
else()
  set(CPACK_GENERATOR TGZ)
  set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
endif()
include(CPack)

# What "make install" builds: what is installed, nothing of the tests.
add_custom_target(to_install)
add_dependencies(to_install solo duel)
if(ZT_DEB)
  add_dependencies(to_install manual_pages changelog)
endif()

# The last install rule: what the install put in place, as uninstall checks it
# (install_receipt.txt beside the manifest).
install(CODE "set(ZT_RECEIPT [==[${CMAKE_BINARY_DIR}/install_receipt.txt]==])")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/receipt.cmake)

add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
          -DRECEIPT=${CMAKE_BINARY_DIR}/install_receipt.txt
          -P ${CMAKE_CURRENT_LIST_DIR}/uninstall.cmake
  COMMENT "Removing what install_manifest.txt lists and the install put in place" VERBATIM)
