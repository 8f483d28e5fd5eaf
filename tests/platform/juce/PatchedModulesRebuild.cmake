# A changed or removed toolkit patch reaches the next build of an existing build folder, although a file that
# a patch no longer changes comes back from the package with the package's old time stamp; a build with no
# change to the patches compiles nothing. A tiny project patches a stand-in module with the project's
# PatchedModules.cmake and is built and run after each change.
#   cmake -DPATCHED_MODULES=<PatchedModules.cmake> -DWORK=<empty folder> -DGENERATOR=<generator>
#         -DCXX=<compiler> -P PatchedModulesRebuild.cmake
cmake_minimum_required(VERSION 3.18)
file(REMOVE_RECURSE "${WORK}")
set(modules "${WORK}/package")
set(source "${WORK}/source")
set(build "${WORK}/build")

# The stand-in package: one module of two files, one for each patch, as old as an installed package.
file(WRITE "${modules}/juce_probe/juce_probe.cpp" "#include \"first.cpp\"\n#include \"second.cpp\"\n")
foreach(name first second)
  file(WRITE "${modules}/juce_probe/${name}.cpp" "int ${name}() { return 1; }\n")
endforeach()
execute_process(COMMAND touch -d "2020-01-01 00:00" "${modules}/juce_probe/juce_probe.cpp"
                        "${modules}/juce_probe/first.cpp" "${modules}/juce_probe/second.cpp"
                COMMAND_ERROR_IS_FATAL ANY)

file(WRITE "${source}/CMakeLists.txt" "
cmake_minimum_required(VERSION 3.18)
project(probe CXX)
set(JUCE_MODULES_DIR \"${modules}\")
add_library(juce_probe INTERFACE)
target_sources(juce_probe INTERFACE \"${modules}/juce_probe/juce_probe.cpp\")
include(\"${PATCHED_MODULES}\")
sonavire_patch_juce_modules()
add_executable(probe main.cpp)
target_link_libraries(probe PRIVATE juce_probe)
")
file(WRITE "${source}/main.cpp" "#include <cstdio>
int first();
int second();
int main() { std::printf(\"%d %d\\n\", first(), second()); }
")

# Writes the patch that makes name() return value.
function(write_patch number name value)
  file(WRITE "${source}/patches/${number}-${name}.patch"
       "Returns ${value}.\n\n--- a/juce_probe/${name}.cpp\n+++ b/juce_probe/${name}.cpp\n@@ -1 +1 @@\n"
       "-int ${name}() { return 1; }\n+int ${name}() { return ${value}; }\n")
endfunction()

# Builds (configuring as the build asks) and checks what the program prints and whether anything compiled.
function(build_and_expect step printed compiled)
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${build}" RESULT_VARIABLE result OUTPUT_VARIABLE output
                  ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${step}: the build failed:\n${output}")
  endif()
  execute_process(COMMAND "${build}/probe" OUTPUT_VARIABLE shown OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(FIND "${output}" "Building CXX" at)
  set(did FALSE)
  if(at GREATER -1)
    set(did TRUE)
  endif()
  if(NOT shown STREQUAL printed OR NOT did STREQUAL compiled)
    message(FATAL_ERROR "${step}: the program prints \"${shown}\" (expected \"${printed}\"), compiled: ${did} "
                        "(expected ${compiled}); build output:\n${output}")
  endif()
  message(STATUS "${step}: ${shown}")
endfunction()

write_patch(01 first 2)
write_patch(02 second 2)
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${source}" -B "${build}" -G "${GENERATOR}"
                        "-DCMAKE_CXX_COMPILER=${CXX}" RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The configure failed:\n${output}")
endif()
build_and_expect("both patches" "2 2" TRUE)

# A patch touched but not changed: configured again, nothing to compile.
execute_process(COMMAND "${CMAKE_COMMAND}" -E touch "${source}/patches/01-first.patch")
build_and_expect("a patch touched" "2 2" FALSE)

write_patch(01 first 3)
build_and_expect("a patch changed" "3 2" TRUE)

file(REMOVE "${source}/patches/02-second.patch")
build_and_expect("a patch removed" "3 1" TRUE)

file(REMOVE "${source}/patches/01-first.patch")
write_patch(03 second 4)
build_and_expect("one patch removed, another added" "1 4" TRUE)
