# Our changes to the toolkit's behaviour are the patches in patches/ (why each exists is written at its top;
# how to add or refresh one: patches/README.md). sonavire_patch_juce_modules() applies them in name order to
# copies of the modules they touch and makes those modules' targets compile the copies.
#
# The patched files are made anew from the Debian sources on every configure, so applying is idempotent;
# the copies in the build tree keep their time stamps and only the files that differ are written: configuring
# again rebuilds nothing. The patched modules' sources also depend on a digest of the patches, written only
# when it changes: a file that a changed or removed patch no longer touches comes back from the package with
# the package's old time stamp, which alone would leave the old patched objects in place. A patch that does
# not apply stops the configure with the tool's output.

find_program(SONAVIRE_PATCH_EXECUTABLE patch REQUIRED)

# Outcome: the module copies in <build>/platform/juce/patched-modules.
function(sonavire_patch_juce_modules)
  set(patch_dir "${CMAKE_CURRENT_SOURCE_DIR}/patches")
  set(stage "${CMAKE_CURRENT_BINARY_DIR}/patched-files")
  set(copy "${CMAKE_CURRENT_BINARY_DIR}/patched-modules")

  file(GLOB patches CONFIGURE_DEPENDS "${patch_dir}/*.patch")
  list(SORT patches)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${patches})

  # The files a patch touches, from its "+++ b/<module>/<path>" lines.
  set(files "")
  set(modules "")
  foreach(patch IN LISTS patches)
    get_filename_component(name "${patch}" NAME)
    file(STRINGS "${patch}" targets REGEX "^\\+\\+\\+ ")
    if(NOT targets)
      message(FATAL_ERROR "The toolkit patch ${name} names no file (no \"+++ b/<module>/<file>\" line).")
    endif()
    foreach(line IN LISTS targets)
      if(NOT line MATCHES "^\\+\\+\\+ [^/\t ]+/((juce_[A-Za-z0-9_]+)/[^\t ]+)"
         OR NOT IS_DIRECTORY "${JUCE_MODULES_DIR}/${CMAKE_MATCH_2}")
        message(FATAL_ERROR "The toolkit patch ${name} touches a file outside the JUCE modules in "
                            "${JUCE_MODULES_DIR} (paths are b/<module>/<file>):\n${line}")
      endif()
      set(file "${CMAKE_MATCH_1}")
      set(module "${CMAKE_MATCH_2}")
      # Other modules and our own code include the Debian headers: a changed header would differ between them.
      if(file MATCHES "\\.(h|hpp)$")
        message(FATAL_ERROR "The toolkit patch ${name} changes a header, which only the patched module's own "
                            "sources would see; change the .cpp files instead:\n${line}")
      endif()
      list(APPEND files "${file}")
      list(APPEND modules "${module}")
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES files)
  list(REMOVE_DUPLICATES modules)

  # The pristine files with Unix line ends (Debian's have CRLF ones, which would make every patch line differ).
  file(REMOVE_RECURSE "${stage}")
  foreach(file IN LISTS files)
    if(EXISTS "${JUCE_MODULES_DIR}/${file}")
      file(READ "${JUCE_MODULES_DIR}/${file}" text)
      string(REPLACE "\r\n" "\n" text "${text}")
      file(WRITE "${stage}/${file}" "${text}")
    endif()
  endforeach()

  # No fuzz: a patch applies where its context matches exactly, or not at all.
  foreach(patch IN LISTS patches)
    get_filename_component(name "${patch}" NAME)
    execute_process(
      COMMAND "${SONAVIRE_PATCH_EXECUTABLE}" -p1 --batch --forward --fuzz=0 --no-backup-if-mismatch
              --reject-file=- --directory "${stage}" --input "${patch}"
      RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "The toolkit patch ${name} does not apply to the JUCE modules in ${JUCE_MODULES_DIR} "
                          "(another JUCE than 7.0.5, or a patch before it changed the same lines):\n${output}")
    endif()
  endforeach()

  set(digest "")
  foreach(patch IN LISTS patches)
    get_filename_component(name "${patch}" NAME)
    file(SHA256 "${patch}" hash)
    string(APPEND digest "${hash}  ${name}\n")
  endforeach()
  set(digest_file "${CMAKE_CURRENT_BINARY_DIR}/patches.sha256")
  file(CONFIGURE OUTPUT "${digest_file}" CONTENT "${digest}")

  string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" modules_dir_pattern "${JUCE_MODULES_DIR}")
  foreach(module IN LISTS modules)
    set(excluded "")
    foreach(file IN LISTS files)
      if(file MATCHES "^${module}/")
        string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" file_pattern "${file}")
        list(APPEND excluded REGEX "^${modules_dir_pattern}/${file_pattern}$" EXCLUDE)
      endif()
    endforeach()
    file(COPY "${JUCE_MODULES_DIR}/${module}" DESTINATION "${copy}" ${excluded})

    # The module's sources from the copy. A patch may include the project's headers as the project does
    # ("platform/system/..."): the project's folder is searched last, after the toolkit's and the system's.
    get_target_property(sources ${module} INTERFACE_SOURCES)
    list(TRANSFORM sources REPLACE "^${modules_dir_pattern}/${module}/" "${copy}/${module}/")
    set_target_properties(${module} PROPERTIES INTERFACE_SOURCES "${sources}")
    set_source_files_properties(${sources} PROPERTIES COMPILE_OPTIONS "-idirafter;${PROJECT_SOURCE_DIR}"
                                OBJECT_DEPENDS "${digest_file}")
  endforeach()

  foreach(file IN LISTS files)
    get_filename_component(folder "${copy}/${file}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    file(COPY_FILE "${stage}/${file}" "${copy}/${file}" ONLY_IF_DIFFERENT)
  endforeach()
endfunction()
