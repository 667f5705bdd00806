/* A stand-in for a module's library that needs "libggml.so" and whose run path names the folder of
   the other copy, as a library built against a system-wide ggml would. */
const char* fake_ggml_copy(void);
const char* fake_module_ggml_copy(void) { return fake_ggml_copy(); }
