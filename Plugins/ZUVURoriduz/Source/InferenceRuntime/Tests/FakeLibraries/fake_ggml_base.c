/* A stand-in for ggml's base library: nothing but its name, which the loader needs first. */
int fake_ggml_base_marker(void) { return 1; }
