# Run by the install (install(SCRIPT)) as its first step, with sonavire_install_step "first", and as its last,
# with "last". The first notes which folders exist already where the program's files go; the last writes
# share/sonavire-sound-librarian/install-manifest.txt below the prefix for scripts/uninstall.sh: every file it
# laid down, then every folder it made (ending in "/"), as paths relative to the prefix, so a staged (DESTDIR)
# install lists them alike.
cmake_policy(VERSION 3.22)
set(sonavire_root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")

if(sonavire_install_step STREQUAL "first")
  # The folders whose entries are noted: a folder below one of them that is missing now is made by the install.
  set(sonavire_watched_folders . share share/icons share/mime share/sonavire-sound-librarian)
  file(GLOB themes LIST_DIRECTORIES true RELATIVE "${sonavire_root}" "${sonavire_root}/share/icons/*")
  file(GLOB sizes LIST_DIRECTORIES true RELATIVE "${sonavire_root}" "${sonavire_root}/share/icons/*/*")
  list(APPEND sonavire_watched_folders ${themes} ${sizes})
  set(sonavire_folders_before "")
  foreach(folder IN LISTS sonavire_watched_folders)
    file(GLOB entries LIST_DIRECTORIES true RELATIVE "${sonavire_root}" "${sonavire_root}/${folder}/*")
    list(APPEND sonavire_folders_before ${entries})
  endforeach()
  return()
endif()

set(manifest share/sonavire-sound-librarian/install-manifest.txt)
set(lines "${manifest}\n")
set(made "")
foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
  file(RELATIVE_PATH relative "${sonavire_root}" "${file}")
  string(APPEND lines "${relative}\n")
  # Down the file's folders: one is made when the folder above it was, or was watched and lacked it.
  get_filename_component(folder "${relative}" DIRECTORY)
  string(REPLACE "/" ";" parts "${folder}")
  set(above .)
  foreach(part IN LISTS parts)
    if(above STREQUAL ".")
      set(path "${part}")
    else()
      set(path "${above}/${part}")
    endif()
    if(above IN_LIST made OR (above IN_LIST sonavire_watched_folders AND NOT path IN_LIST sonavire_folders_before))
      list(APPEND made "${path}")
    endif()
    set(above "${path}")
  endforeach()
endforeach()
list(REMOVE_DUPLICATES made)
foreach(folder IN LISTS made)
  string(APPEND lines "${folder}/\n")
endforeach()

get_filename_component(name "${manifest}" NAME)
get_filename_component(destination "${manifest}" DIRECTORY)
file(WRITE "${sonavire_manifest_staging}/${name}" "${lines}")
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${destination}" TYPE FILE FILES
     "${sonavire_manifest_staging}/${name}")
