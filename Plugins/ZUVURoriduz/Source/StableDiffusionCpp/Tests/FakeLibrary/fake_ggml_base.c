/* A stand-in for ggml's base library: the loader only needs a library of that name to load. */

int fake_ggml_base_marker(void)
{
    return 1;
}
