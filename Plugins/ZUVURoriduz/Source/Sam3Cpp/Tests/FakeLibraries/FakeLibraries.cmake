# The stand-ins for ggml and the SAM library that the tests load through the module's real loader.
# They are separate shared libraries in folders of their own, so a test can point the loader at
# them, or at an empty folder, and they are not part of the test executable.
set(fake_dir "${CMAKE_CURRENT_LIST_DIR}")
set(fake_out "${CMAKE_CURRENT_BINARY_DIR}/FakeLibraries")

add_library(Sam3FakeGgmlBase SHARED "${fake_dir}/FakeGgmlBase.cpp")
add_library(Sam3FakeGgml SHARED "${fake_dir}/FakeGgml.cpp")
add_library(Sam3FakeSam3 SHARED "${fake_dir}/FakeSam3.cpp")
set_target_properties(Sam3FakeGgmlBase PROPERTIES OUTPUT_NAME ggml-base LIBRARY_OUTPUT_DIRECTORY "${fake_out}/ggml")
set_target_properties(Sam3FakeGgml PROPERTIES OUTPUT_NAME ggml LIBRARY_OUTPUT_DIRECTORY "${fake_out}/ggml")
set_target_properties(Sam3FakeSam3 PROPERTIES OUTPUT_NAME sam3 LIBRARY_OUTPUT_DIRECTORY "${fake_out}/sam3")
target_link_libraries(Sam3FakeGgml PRIVATE Sam3FakeGgmlBase)
target_link_libraries(Sam3FakeSam3 PRIVATE Sam3FakeGgml)
foreach(fake Sam3FakeGgmlBase Sam3FakeGgml Sam3FakeSam3)
  target_compile_options(${fake} PRIVATE ${QELMARK_WARNINGS})
  target_include_directories(${fake} PRIVATE "${fake_dir}")
endforeach()

# The module's test glob picks up every source under Tests/; the fakes are built only here.
get_target_property(sam3_test_sources Sam3CppTests SOURCES)
list(FILTER sam3_test_sources EXCLUDE REGEX "/Tests/FakeLibraries/")
set_target_properties(Sam3CppTests PROPERTIES SOURCES "${sam3_test_sources}")
add_dependencies(Sam3CppTests Sam3FakeGgml Sam3FakeSam3)
target_include_directories(Sam3CppTests PRIVATE "${fake_dir}" "${CMAKE_SOURCE_DIR}/Engine/Services/Tests")
target_compile_definitions(Sam3CppTests PRIVATE
  QELMARK_FAKE_GGML_DIR="${fake_out}/ggml" QELMARK_FAKE_SAM3_DIR="${fake_out}/sam3")
