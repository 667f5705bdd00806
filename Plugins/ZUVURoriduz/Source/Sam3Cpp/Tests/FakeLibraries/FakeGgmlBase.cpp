// The stand-in for ggml's base library: it only has to exist and load.

extern "C" __attribute__((visibility("default"))) int fake_ggml_base_marker()
{
    return 1;
}
