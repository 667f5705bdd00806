/* A stand-in for an ONNX Runtime build that knows no interface version the runtime asks for:
   it exports the entry point, reports a version and answers every GetApi with null. */
#include <stddef.h>
#include <stdint.h>

struct ApiBase
{
    const void* (*GetApi)(uint32_t version);
    const char* (*GetVersionString)(void);
};

static const void* GetApi(uint32_t version)
{
    (void)version;
    return NULL;
}

static const char* GetVersionString(void)
{
    return "1.2.0";
}

static const struct ApiBase Base = {GetApi, GetVersionString};

const struct ApiBase* OrtGetApiBase(void)
{
    return &Base;
}
