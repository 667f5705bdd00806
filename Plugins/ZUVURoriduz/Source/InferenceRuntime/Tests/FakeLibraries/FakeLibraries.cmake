# Stand-ins of ggml and of a module library, for the loader's dependency tests: "ggml-base", the
# plug-in's "libggml.so", another "libggml.so" in a folder of its own, and a module library that
# needs "libggml.so" with a run path to that other folder.
set(fake_src "${CMAKE_CURRENT_LIST_DIR}")
set(fake_out "${CMAKE_CURRENT_BINARY_DIR}/FakeLibraries")
add_library(LoaderFakeGgmlBase SHARED "${fake_src}/fake_ggml_base.c")
add_library(LoaderFakePluginGgml SHARED "${fake_src}/fake_ggml.c")
add_library(LoaderFakeOtherGgml SHARED "${fake_src}/fake_ggml.c")
add_library(LoaderFakeModule SHARED "${fake_src}/fake_module.c")
target_compile_definitions(LoaderFakePluginGgml PRIVATE FAKE_GGML_COPY="plugin")
target_compile_definitions(LoaderFakeOtherGgml PRIVATE FAKE_GGML_COPY="other")
target_link_libraries(LoaderFakeModule PRIVATE LoaderFakeOtherGgml)
set_target_properties(LoaderFakeGgmlBase PROPERTIES OUTPUT_NAME ggml-base LIBRARY_OUTPUT_DIRECTORY "${fake_out}/plugin")
set_target_properties(LoaderFakePluginGgml PROPERTIES OUTPUT_NAME ggml LIBRARY_OUTPUT_DIRECTORY "${fake_out}/plugin")
set_target_properties(LoaderFakeOtherGgml PROPERTIES OUTPUT_NAME ggml LIBRARY_OUTPUT_DIRECTORY "${fake_out}/other")
set_target_properties(LoaderFakeModule PROPERTIES OUTPUT_NAME test LIBRARY_OUTPUT_DIRECTORY "${fake_out}/plugin")

add_dependencies(InferenceRuntimeTests LoaderFakeGgmlBase LoaderFakePluginGgml LoaderFakeOtherGgml LoaderFakeModule)
target_compile_definitions(InferenceRuntimeTests PRIVATE
  QELMARK_FAKE_PLUGIN_LIBRARY_DIR="${fake_out}/plugin" QELMARK_FAKE_OTHER_LIBRARY_DIR="${fake_out}/other")
