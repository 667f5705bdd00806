/* A stand-in for "libggml.so", built twice: the plug-in's copy and another copy elsewhere on the
   machine. Each says which it is, so a test sees which one a module library was bound to. */
const char* fake_ggml_copy(void) { return FAKE_GGML_COPY; }
