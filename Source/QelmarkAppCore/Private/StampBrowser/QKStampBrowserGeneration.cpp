// Making a stamp: the image request to the local diffusion service, the matte (background removal or
// alpha from brightness), the file-name proposal of the text generator, the preview texture, and
// writing the stamp pair into the stamps folder.

#include "StampBrowser/QKStampBrowser.h"

#include "StampBrowser/QKStampFiles.h"
#include "Tools/Stamps/QKStampFileName.h"

#include "Tools/Common/QKServiceProblems.h"

#include "Engine/Texture2D.h"
#include "FrameworkUI/ZVToolMessages.h"
#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "ONNXProcessingCppSubsystem.h"
#include "StableDiffusionCppSubsystem.h"

#include <algorithm>
#include <cstring>

// Turns a prompt into a stamp on disk in two separate stages. Generate asks for a file name and an
// image; the image comes back through OnImageGenerated, is matted there or by a second
// asynchronous request, and ends in ShowGeneratedImage, which stores the pixels and the preview
// texture. CreateStamp later writes those stored pixels with a description, as often as it is
// called. bGenerating spans the whole first stage, so every way out of it has to clear the flag.
#define LOCTEXT_NAMESPACE "UQKStampBrowser"

namespace
{
/** The window's line for a stamp that could not be generated. */
void ShowGenerationFailure(const FText& Reason)
{
    FZVToolMessages::Get().Post(QK::FormatServiceFailure(LOCTEXT("VibeStamp", "Stamp generation"), Reason), EToolMessageLevel::UserError);
}

constexpr const char* FileNamePromptLead =
    "Generate a filename from the following text prompt used to create an image. The filename should be 1-3 words, in "
    "PascalCase. Only return the filename, no other text. The prompt is: ";

bool EqualsIgnoringAsciiCase(const FString& A, const FString& B)
{
    // The size test comes first because std::equal is given no end for B. Bytes outside A to Z are
    // compared as they are, so accented letters must match exactly.
    return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) {
               const auto Lower = [](char C) { return C >= 'A' && C <= 'Z' ? char(C - 'A' + 'a') : C; };
               return Lower(X) == Lower(Y);
           });
}

/** Image as 8-bit BGRA sRGB; false when its bytes do not hold its size. */
bool ToBGRA8(const FImage& Image, FImage& Out)
{
    // Pixels already in this format are copied untouched once their byte count fits: 512 x 512
    // needs 1048576 bytes. The casts come before the multiplication so that a large image does not
    // overflow int32. Other formats are converted.
    if (Image.Format == ERawImageFormat::BGRA8 && Image.NumSlices == 1)
    {
        if (Image.RawData.size() != size_t(Image.SizeX) * size_t(Image.SizeY) * 4)
            return false;
        Out = Image;
        return true;
    }
    return Image.CopyTo(Out, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
}

/** Brightness keys out dark backgrounds: alpha = max(R, G, B). */
void MatteByValue(FImage& Image)
{
    // Byte 3 of each pixel is alpha, and the order of the three colours does not matter to a
    // maximum. Colours 10, 200 and 30 give alpha 200, while pure black gives 0 and vanishes. The
    // bound skips an incomplete pixel at the end.
    for (size_t Offset = 0; Offset + 3 < Image.RawData.size(); Offset += 4)
    {
        uint8* Pixel = &Image.RawData[Offset];
        Pixel[3] = std::max({Pixel[0], Pixel[1], Pixel[2]});
    }
}
} // namespace

// Starts one image request and, where needed, one name request. A call during a running generation
// is ignored. The early returns happen before bGenerating is set, so a missing service does not
// leave the window busy.
void UQKStampBrowser::Generate(const FString& Prompt)
{
    if (bGenerating)
        return;
    const FText Missing = QK::DescribeMissingForService(QK::EQKService::LocalImages);
    if (!Missing.IsEmpty())
    {
        ShowGenerationFailure(Missing);
        return;
    }
    UStableDiffusionCppSubsystem* Diffusion = UStableDiffusionCppSubsystem::Get();
    if (!Diffusion)
    {
        UE_LOG(LogTemp, Error, "QKStampBrowser: StableDiffusionCpp subsystem unavailable");
        return;
    }
    // Set before the request goes out, so that an answer delivered at once could still clear it.
    bGenerating = true;
    // The same prompt, ignoring case, keeps its suggestion when the image is generated again. An
    // empty suggestion means the last attempt gave no usable name or has not answered yet, so it
    // is asked for again.
    if (!EqualsIgnoringAsciiCase(Prompt, LastPrompt) || SuggestedFileName.empty())
        RequestFileNameSuggestion(Prompt);

    FStableDiffusionRequest Request;
    Request.Model = EStableDiffusionModel(VibeModel);
    Request.Width = VibeSize;
    Request.Height = VibeSize;
    Request.Steps = VibeSteps;
    Request.CfgScale = VibeCfg;
    // The window's 0 is passed on as -1; any other seed goes through unchanged, so the same seed
    // can be asked for again.
    Request.Seed = VibeSeed == 0 ? -1 : VibeSeed;
    Request.BatchCount = 1;
    Request.bLowVram = UStableDiffusionCppSubsystem::IsLowVramForModel(Request.Model);
    TWeakObjectPtr<UQKStampBrowser> WeakThis(this);
    Diffusion->RequestGenerate(Prompt, Request, [WeakThis](bool bSuccess, const FImage& Image) {
        if (UQKStampBrowser* Browser = WeakThis.Get())
            Browser->OnImageGenerated(bSuccess, Image);
    });
}

void UQKStampBrowser::RequestFileNameSuggestion(const FString& Prompt)
{
    LastPrompt = Prompt;
    // Cleared at once so that the old prompt's name cannot be taken for the new image while the
    // answer is pending.
    SuggestedFileName.clear();
    // Each request keeps its own number. If request 7 is still open when 8 is made, the answer to
    // 7 finds 8 in the browser and is dropped. The number rises even without a bound generator,
    // which also cancels older answers.
    const int32 Serial = ++FileNameRequestSerial;
    const FQKStampTextGenerator& Generator = GetTextGenerator();
    if (!Generator.IsBound())
        return;
    FQKStampTextRequest Request;
    // The prompt is appended, never used as a format.
    Request.UserPrompt = FString(FileNamePromptLead) + Prompt;
    TWeakObjectPtr<UQKStampBrowser> WeakThis(this);
    Generator.RequestGenerateText(Request, [WeakThis, Serial](bool bSuccess, const FString& Text) {
        UQKStampBrowser* Browser = WeakThis.Get();
        // An answer to an older prompt is stale: a newer request is on its way.
        if (!Browser || !bSuccess || Serial != Browser->FileNameRequestSerial)
            return;
        const FString Name = QK::SanitizeStampFileName(Text);
        // An answer with nothing usable in it leaves the suggestion empty; CreateStamp then falls
        // back to the default name.
        if (!Name.empty())
            Browser->SuggestedFileName = Name;
    });
}

// Checks and mattes the arriving image. The failure exits clear bGenerating themselves; the others
// hand over to FinishGeneration, either now or when background removal answers.
void UQKStampBrowser::OnImageGenerated(bool bSuccess, const FImage& Image)
{
    if (!bSuccess)
    {
        UE_LOG(LogTemp, Error, "QKStampBrowser: SD generation failed");
        ShowGenerationFailure(QK::DescribeServiceFailure(QK::EQKService::LocalImages));
        bGenerating = false;
        return;
    }
    FImage Generated;
    if (Image.SizeX < 1 || Image.SizeY < 1 || !ToBGRA8(Image, Generated))
    {
        bGenerating = false;
        return;
    }
    UONNXProcessingCppSubsystem* Matting = UONNXProcessingCppSubsystem::Get();
    // The matte is read when the image arrives, not when it was requested, so a change made during
    // generation still counts. With RemBG chosen but no matting subsystem, the image goes on
    // unmatted.
    if (VibeMatte == EQKStampMatte::Value)
    {
        MatteByValue(Generated);
    }
    else if (VibeMatte == EQKStampMatte::RemBG && Matting)
    {
        TWeakObjectPtr<UQKStampBrowser> WeakThis(this);
        // The lambda carries its own copy of the image, since Generated ends with this function.
        // If removal fails, the user still gets the unmatted picture and a warning. bGenerating
        // stays true until the answer comes.
        Matting->RequestRemoveBackground(Generated, [WeakThis, Raw = Generated](bool bRemoved, FImage Result) {
            UQKStampBrowser* Browser = WeakThis.Get();
            if (!Browser)
                return;
            FImage Matted;
            if (bRemoved && ToBGRA8(Result, Matted) && Matted.SizeX > 0 && Matted.SizeY > 0)
            {
                Browser->FinishGeneration(&Matted);
                return;
            }
            UE_LOG(LogTemp, Warning, "QKStampBrowser: ONNX background removal failed; using raw SD image");
            FZVToolMessages::Get().Post(QK::FormatServiceFailure(LOCTEXT("RemoveBackground", "Background removal"),
                                                                 QK::DescribeServiceFailure(QK::EQKService::BackgroundRemoval)),
                                        EToolMessageLevel::UserWarning);
            Browser->FinishGeneration(&Raw);
        });
        return;
    }
    FinishGeneration(&Generated);
}

void UQKStampBrowser::FinishGeneration(const FImage* Image)
{
    if (Image)
        ShowGeneratedImage(*Image);
    bGenerating = false;
}

void UQKStampBrowser::ShowGeneratedImage(const FImage& Image)
{
    FImage Pixels;
    // An unusable image leaves the previous pixels, preview and revision as they were.
    if (!ToBGRA8(Image, Pixels) || Pixels.SizeX < 1 || Pixels.SizeY < 1)
        return;
    GeneratedWidth = Pixels.SizeX;
    GeneratedHeight = Pixels.SizeY;
    GeneratedPixels.resize(size_t(GeneratedWidth) * size_t(GeneratedHeight));
    // The buffer holds one four-byte FColor per pixel, and ToBGRA8 has left exactly that many
    // bytes in the same channel order, so a flat copy is enough.
    std::memcpy(GeneratedPixels.data(), Pixels.RawData.data(), GeneratedPixels.size() * sizeof(FColor));

    // If no texture can be made, the preview stays empty, but the stored pixels can still be saved
    // as a stamp.
    PreviewTexture = nullptr;
    if (UTexture2D* Texture = UTexture2D::CreateTransient(GeneratedWidth, GeneratedHeight))
    {
        std::copy(GeneratedPixels.begin(), GeneratedPixels.end(), Texture->GetPixels().begin());
        Texture->UpdateResource();
        PreviewTexture = Texture;
    }
    // The view compares this number with the one it registered last and takes a new texture handle
    // when they differ.
    ++PreviewRevision;
}

bool UQKStampBrowser::HasValidGeneratedImage() const
{
    // Both the Create button and CreateStamp rely on this: the writer is given the size and the
    // pixels separately, so they have to agree.
    return GeneratedWidth > 0 && GeneratedHeight > 0 && GeneratedPixels.size() == size_t(GeneratedWidth) * size_t(GeneratedHeight);
}

// Writes the current image as a new stamp and returns true only when both files are on disk. The
// name is the requested one, else the suggestion, else DefaultStampName, made unique in the
// folder. The generated image is kept, so a second call saves another stamp.
bool UQKStampBrowser::CreateStamp(const FString& RequestedName)
{
    if (!HasValidGeneratedImage())
        return false;
    const FString Folder = QK::GetStampsFolderPath();
    if (!FPaths::DirectoryExists(Folder) && !IFileManager::Get().MakeDirectory(Folder.c_str(), true))
    {
        UE_LOG(LogTemp, Error, "QKStampBrowser: could not create the stamps folder %s", Folder.c_str());
        return false;
    }
    FString BaseName = QK::SanitizeStampFileName(RequestedName);
    if (BaseName.empty())
        BaseName = SuggestedFileName.empty() ? FString(DefaultStampName) : SuggestedFileName;
    // The suggestion was sanitised when it arrived; sanitising again keeps every path through here
    // on the one rule.
    BaseName = QK::SanitizeStampFileName(BaseName);
    if (BaseName.empty())
        BaseName = DefaultStampName;
    const FString Name = QK::FindUniqueStampName(Folder, BaseName);
    if (Name.empty())
    {
        UE_LOG(LogTemp, Error, "QKStampBrowser: no free stamp name for %s in %s", BaseName.c_str(), Folder.c_str());
        return false;
    }

    const FString ImageFile = Name + ".png";
    const FString ImagePath = FPaths::Combine(Folder, ImageFile);
    // The image is written before the description, so that a description is never saved for an
    // image that failed to write.
    if (!QK::SaveStampImage(ImagePath, GeneratedPixels, GeneratedWidth, GeneratedHeight))
    {
        UE_LOG(LogTemp, Error, "QKStampBrowser: failed to write PNG %s", ImagePath.c_str());
        return false;
    }
    const std::optional<FString> Description = QK::BuildStampDescription(VibeOutputType, ImageFile);
    if (!Description)
    {
        UE_LOG(LogTemp, Error, "QKStampBrowser: failed to serialize stamp JSON");
        return false;
    }
    const FString JsonPath = FPaths::Combine(Folder, Name + ".json");
    if (!FFileHelper::SaveStringToFile(*Description, JsonPath.c_str()))
    {
        UE_LOG(LogTemp, Error, "QKStampBrowser: failed to write JSON %s", JsonPath.c_str());
        return false;
    }
    // Rescans the folder so that the new stamp appears in the list without reopening the window.
    RefreshStamps();
    return true;
}

#undef LOCTEXT_NAMESPACE
