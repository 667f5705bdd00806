# qelmark_module(<Name>
#     [USES <module>...]           modules whose Public/ interface this one may include
#     [PACKAGES <package>...]      third-party packages (names of QelmarkDependencies.cmake)
#     [TEST_USES <module>...]      extra modules the module's tests may use
#     [TEST_PACKAGES <package>...] extra packages the module's tests may use)
#
# Declares the library <Name> from the calling folder: Public/ is its interface,
# Private/ (recursively) its sources. When the folder has Tests/, every *.cpp in it
# is built into <Name>Tests and registered with CTest under the label <Name>.
# Modules are shared libraries: classes, modules and log categories register
# themselves during static initialisation, which a static archive would drop
# whenever nothing else in the object file is referenced.
# The dependency lines are the architecture: a module links only what it declares.
set(QELMARK_WARNINGS -Wall -Wextra)

function(qelmark_module name)
  cmake_parse_arguments(ARG "" "" "USES;PACKAGES;TEST_USES;TEST_PACKAGES" ${ARGN})
  set(dir "${CMAKE_CURRENT_SOURCE_DIR}")

  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/Private/*.cpp")
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS "${dir}/Public/*.h" "${dir}/Private/*.h")
  if(sources)
    add_library(${name} SHARED ${sources} ${headers})
    if(NOT QELMARK_BUILD_FUZZERS)
      # Sanitizer runtimes live in the executable, so only plain builds can insist on this.
      target_link_options(${name} PRIVATE "LINKER:--no-undefined")
    endif()
    set(scope PUBLIC)
    target_include_directories(${name} PUBLIC "${dir}/Public" PRIVATE "${dir}/Private")
    target_compile_options(${name} PRIVATE ${QELMARK_WARNINGS})
  else()
    add_library(${name} INTERFACE ${headers})
    set(scope INTERFACE)
    target_include_directories(${name} INTERFACE "${dir}/Public")
  endif()

  foreach(dep IN LISTS ARG_USES)
    target_link_libraries(${name} ${scope} ${dep})
  endforeach()
  foreach(pkg IN LISTS ARG_PACKAGES)
    qelmark_package_targets(${pkg} targets)
    target_link_libraries(${name} ${scope} ${targets})
  endforeach()

  if(QELMARK_BUILD_TESTS AND EXISTS "${dir}/Tests")
    file(GLOB_RECURSE test_sources CONFIGURE_DEPENDS "${dir}/Tests/*.cpp")
    if(test_sources)
      add_executable(${name}Tests ${test_sources})
      target_include_directories(${name}Tests PRIVATE "${dir}/Tests" "${dir}/Private")
      target_compile_options(${name}Tests PRIVATE ${QELMARK_WARNINGS})
      target_link_libraries(${name}Tests PRIVATE ${name} GTest::gtest GTest::gmock GTest::gtest_main)
      foreach(dep IN LISTS ARG_TEST_USES)
        target_link_libraries(${name}Tests PRIVATE ${dep})
      endforeach()
      foreach(pkg IN LISTS ARG_TEST_PACKAGES)
        qelmark_package_targets(${pkg} targets)
        target_link_libraries(${name}Tests PRIVATE ${targets})
      endforeach()
      target_compile_definitions(${name}Tests PRIVATE QELMARK_TEST_DATA_DIR="${dir}/Tests/Data")
      gtest_discover_tests(${name}Tests
        WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
        PROPERTIES LABELS ${name}
        DISCOVERY_TIMEOUT 60)
    endif()
  endif()
endfunction()

# qelmark_benchmark(<name> SOURCES <file>... USES <target>...)
# A Google Benchmark executable; built, never run by CI.
function(qelmark_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;USES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${QELMARK_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_USES} benchmark::benchmark)
endfunction()

# qelmark_fuzzer(<name> SOURCES <file>... USES <target>...)
# A libFuzzer target, built only in the fuzz preset (clang with -fsanitize=fuzzer).
function(qelmark_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;USES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${ARG_USES})
  # The fuzz preset builds only the fuzzers and what they read with (target QelmarkFuzzers).
  set_property(GLOBAL APPEND PROPERTY QELMARK_FUZZERS ${name})
endfunction()
