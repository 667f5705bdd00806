// Image bytes from outside (a stamp's image file, a hosted service's result image), decoded as the
// application decodes them: the format found from the signature, the size read from the header and
// refused past 8192 pixels a side before any pixel is decoded, then the pixels as 8-bit BGRA,
// which must fill exactly the size the header gave.
#include "ImageWrapper/IImageWrapperModule.h"

#include "Modules/ModuleManager.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    auto& Module = FModuleManager::Get().LoadModuleChecked<IImageWrapperModule>(FName("ImageWrapper"));
    const std::shared_ptr<IImageWrapper> Wrapper = Module.CreateImageWrapper(Module.DetectImageFormat(Data, int64(Size)));
    if (!Wrapper || !Wrapper->SetCompressed(Data, int64(Size)))
        return 0;
    const int32 Width = Wrapper->GetWidth(), Height = Wrapper->GetHeight();
    if (Width < 1 || Height < 1 || Width > 8192 || Height > 8192)
        return 0;
    std::vector<uint8> Pixels;
    if (Wrapper->GetRaw(ERGBFormat::BGRA, 8, Pixels) && Pixels.size() != size_t(Width) * size_t(Height) * 4)
        std::abort();
    return 0;
}
