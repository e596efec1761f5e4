# Installs the build into a fresh prefix, as a player's "make install" would.
# The build's install manifest is the player's (make uninstall reads it): it is
# put back as it was.
set(manifest ${BUILD}/install_manifest.txt)
set(kept ${BUILD}/install_manifest.txt.kept)
file(REMOVE ${kept})
if(EXISTS ${manifest})
  file(RENAME ${manifest} ${kept})
endif()
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} RESULT_VARIABLE result)
file(REMOVE ${manifest})
if(EXISTS ${kept})
  file(RENAME ${kept} ${manifest})
endif()
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install ${BUILD} --prefix ${PREFIX} failed (${result})")
endif()
