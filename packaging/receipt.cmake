# Run as the install's last step: writes ZT_RECEIPT, what this install put in
# place, for uninstall to tell the install's own files from what came after.
# Three lines a file: the path as the manifest has it, the SHA-256 of what was
# written, and the real folder it went into (links on the way resolved, under
# DESTDIR), so that a folder turned into a link since is not followed.
set(receipt "")
foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
  set(path "$ENV{DESTDIR}${file}")
  if(IS_SYMLINK "${path}" OR IS_DIRECTORY "${path}")
    continue()  # the game installs neither: uninstall leaves any such path alone
  endif()
  file(SHA256 "${path}" hash)
  get_filename_component(folder "${path}" DIRECTORY)
  file(REAL_PATH "${folder}" real)
  string(APPEND receipt "file ${file}\nsha256 ${hash}\nfolder ${real}\n")
endforeach()
file(WRITE "${ZT_RECEIPT}" "${receipt}")
