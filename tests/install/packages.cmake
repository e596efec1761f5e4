# "make package" as a packager runs it, into WORK: the .tar.gz holds the
# programs, their data, pages and licence and no source; the .deb holds the
# games layout under /usr, carries its fields, and its solo and duel run from
# where dpkg-deb unpacks them. The .deb's checks need dpkg-deb.
file(REMOVE_RECURSE ${WORK})
include(${CMAKE_CURRENT_LIST_DIR}/run.cmake)
# The lines of text, as a list.
function(lines_of text out)
  string(REGEX REPLACE "\n$" "" text "${text}")
  string(REPLACE "\n" ";" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
function(expect_same what actual wanted)
  list(SORT actual)
  list(SORT wanted)
  if(NOT actual STREQUAL wanted)
    string(REPLACE ";" "\n  " actual "${actual}")
    string(REPLACE ";" "\n  " wanted "${wanted}")
    message(FATAL_ERROR "${what}:\n  ${actual}\nwhere these were wanted:\n  ${wanted}")
  endif()
endfunction()

# A make test run's own make must not pass its flags and variables on.
set(jobs "")
if(DEFINED ENV{CMAKE_BUILD_PARALLEL_LEVEL})
  set(jobs JOBS=$ENV{CMAKE_BUILD_PARALLEL_LEVEL})
endif()
run(${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MFLAGS --unset=MAKELEVEL
    make -C ${SOURCE} package PACKAGE=${WORK} ${jobs})

file(GLOB archives ${WORK}/zoltrane-${VERSION}-*.tar.gz)
file(GLOB debs ${WORK}/zoltrane_${VERSION}_*.deb)
list(LENGTH archives archive_count)
list(LENGTH debs deb_count)
if(NOT archive_count EQUAL 1 OR NOT deb_count EQUAL 1)
  message(FATAL_ERROR "make package made [${archives}] and [${debs}], not one of each")
endif()

run(${CMAKE_COMMAND} -E tar tf ${archives})
lines_of("${output}" entries)
list(FILTER entries EXCLUDE REGEX "/$")
get_filename_component(top ${archives} NAME)
string(REGEX REPLACE "\\.tar\\.gz$" "" top ${top})
set(wanted "")
foreach(file bin/solo bin/duel share/zoltrane/gamma.zt1 share/zoltrane/gamma.pal
             share/man/man6/solo.6 share/man/man6/duel.6 share/doc/zoltrane/LICENSE)
  list(APPEND wanted ${top}/${file})
endforeach()
expect_same("${archives} holds" "${entries}" "${wanted}")

find_program(DPKG_DEB dpkg-deb)
if(NOT DPKG_DEB)
  message("dpkg-deb is not installed: the .deb is made but not looked into")  # the test's skip mark
  return()
endif()
run(${DPKG_DEB} -c ${debs})
lines_of("${output}" entries)
list(FILTER entries EXCLUDE REGEX "/$")
list(TRANSFORM entries REPLACE "^.* \\./" "")
expect_same("${debs} holds" "${entries}"
  "usr/games/solo;usr/games/duel;usr/share/games/zoltrane/gamma.zt1;usr/share/games/zoltrane/gamma.pal;usr/share/man/man6/solo.6.gz;usr/share/man/man6/duel.6.gz;usr/share/doc/zoltrane/copyright")

run(${DPKG_DEB} -f ${debs} Package Version Section Depends Description)
foreach(wanted "^Package: zoltrane\n" "\nVersion: ${VERSION}\n" "\nSection: games\n"
               "\nDepends: [^\n]*libncursesw[0-9]" "\nDescription: [^\n]+\n [^\n]+")
  if(NOT output MATCHES "${wanted}")
    message(FATAL_ERROR "${debs}'s fields lack \"${wanted}\":\n${output}")
  endif()
endforeach()

set(root ${WORK}/root)
run(${DPKG_DEB} -x ${debs} ${root})
file(READ ${SOURCE}/LICENSE licence)
file(READ ${root}/usr/share/doc/zoltrane/copyright copyright)
if(NOT copyright STREQUAL licence)
  message(FATAL_ERROR "usr/share/doc/zoltrane/copyright is not the LICENSE")
endif()
foreach(program solo duel)
  run(${root}/usr/games/${program} --version)
  if(NOT output STREQUAL "${program} (Zoltrane) ${VERSION}\n")
    message(FATAL_ERROR "usr/games/${program} --version said: ${output}")
  endif()
  run(gzip -dc ${root}/usr/share/man/man6/${program}.6.gz)
  file(READ ${SOURCE}/man/${program}.6 page)
  if(NOT output STREQUAL page)
    message(FATAL_ERROR "usr/share/man/man6/${program}.6.gz is not man/${program}.6 compressed")
  endif()
endforeach()
