# Prebuilt native libraries that the application loads at run time (llama.cpp and ggml, and any
# other library scripts/setup.sh installs with npm), laid out in the folders beside the executable
# where its loaders look for them.
#
# qelmark_native_library_folder(
#     FROM <folder>            where set-up installs the files (a folder under QELMARK_NODE_TOOLS_DIR)
#     FILES <pattern>...       the file names to take; globs allowed ("libggml-cpu-*.so")
#     TO <folder>)             the folder relative to the executable's folder
#   Records one folder. A module declares the folders its loader reads, wherever its CMakeLists is.
#
# qelmark_lay_out_native_libraries(<executable> [USED_BY <target>...] [INSTALL_DESTINATION <dir>])
#   Lays every recorded folder out beside <executable> whenever it (or a USED_BY target, such as a
#   test executable in the same folder that starts the application) is built, and, with
#   INSTALL_DESTINATION, beside the executable installed there. The copy runs at build time, not at
#   configure time, so running set-up after configuring still counts; copies are real files, so the
#   executable's folder can be moved as a whole; files in a laid-out folder that set-up no longer
#   provides are removed, so a stale version is never loaded. A pattern that matches nothing (set-up
#   not run, or npm missing) is reported and skipped: the application then says at start that the
#   library is missing.
set(QELMARK_NODE_TOOLS_DIR "${CMAKE_SOURCE_DIR}/build/node-tools/node_modules")
set(QELMARK_LAY_OUT_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/LayOutNativeLibraries.cmake")

function(qelmark_native_library_folder)
  cmake_parse_arguments(ARG "" "FROM;TO" "FILES" ${ARGN})
  if(NOT ARG_FROM OR NOT ARG_TO OR NOT ARG_FILES)
    message(FATAL_ERROR "qelmark_native_library_folder needs FROM, FILES and TO")
  endif()
  string(JOIN "," patterns ${ARG_FILES})
  set_property(GLOBAL APPEND PROPERTY QELMARK_NATIVE_LIBRARY_FOLDERS "${ARG_FROM}|${ARG_TO}|${patterns}")
endfunction()

function(qelmark_lay_out_native_libraries executable)
  cmake_parse_arguments(ARG "" "INSTALL_DESTINATION" "USED_BY" ${ARGN})
  get_property(folders GLOBAL PROPERTY QELMARK_NATIVE_LIBRARY_FOLDERS)
  set(commands)
  foreach(folder IN LISTS folders)
    string(REPLACE "|" ";" parts "${folder}")
    list(GET parts 0 from)
    list(GET parts 1 to)
    list(GET parts 2 patterns)
    list(APPEND commands COMMAND "${CMAKE_COMMAND}" "-DFROM=${from}" "-DTO=$<TARGET_FILE_DIR:${executable}>/${to}"
         "-DFILES=${patterns}" -P "${QELMARK_LAY_OUT_SCRIPT}")
    if(ARG_INSTALL_DESTINATION)
      install(CODE "execute_process(COMMAND \"${CMAKE_COMMAND}\" \"-DFROM=${from}\"
                      \"-DTO=\${CMAKE_INSTALL_PREFIX}/${ARG_INSTALL_DESTINATION}/${to}\" \"-DFILES=${patterns}\"
                      -P \"${QELMARK_LAY_OUT_SCRIPT}\" COMMAND_ERROR_IS_FATAL ANY)")
    endif()
  endforeach()
  if(NOT commands)
    return()
  endif()
  # No outputs: it runs on every build and copies only what changed.
  add_custom_target(${executable}NativeLibraries ${commands}
    COMMENT "Laying out the native libraries beside ${executable}" VERBATIM)
  foreach(target IN ITEMS ${executable} ${ARG_USED_BY})
    if(TARGET ${target})
      add_dependencies(${target} ${executable}NativeLibraries)
    endif()
  endforeach()
endfunction()
