// The scene's message box as a modal Dear ImGui popup in the application's modal loop, and the
// record of where its buttons were drawn.

#include "MeshScene/SceneMessageBoxWindow.h"

#include "Application/ModalLoop.h"
#include "Engine/Engine.h"
#include "Engine/GameViewportClient.h"
#include "ImGuiModule.h"
#include "Logging/Log.h"

#include "imgui.h"

#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace
{
// ImGui also identifies the popup by this title, so the open and begin calls must use the same
// string.
const char* const PopupTitle = "Qelmark 2";
constexpr float MessageWrapWidth = 480.0f;
constexpr float ButtonWidth = 90.0f;

using FButton = std::pair<const char*, EZVSceneMessageReply>;

// Guards GButtonRects, so the rectangles can be read from another thread than the one drawing the
// popup.
std::mutex GButtonRectsLock;
std::vector<FIntRect> GButtonRects;

void PublishButtonRects(std::vector<FIntRect> Rects)
{
    std::lock_guard<std::mutex> Guard(GButtonRectsLock);
    GButtonRects = std::move(Rects);
}

// The order is the drawing order, and the first entry is also what Enter chooses, so the list must
// not be empty. The final return covers a value outside the enum.
std::vector<FButton> ButtonsOf(EZVSceneMessageButtons Buttons)
{
    switch (Buttons)
    {
    case EZVSceneMessageButtons::Ok: return {{"OK", EZVSceneMessageReply::Ok}};
    case EZVSceneMessageButtons::OkCancel: return {{"OK", EZVSceneMessageReply::Ok}, {"Cancel", EZVSceneMessageReply::Cancel}};
    case EZVSceneMessageButtons::YesNoCancel:
        return {{"Yes", EZVSceneMessageReply::Yes}, {"No", EZVSceneMessageReply::No}, {"Cancel", EZVSceneMessageReply::Cancel}};
    }
    return {{"OK", EZVSceneMessageReply::Ok}};
}

EZVSceneMessageReply EscapeReply(EZVSceneMessageButtons Buttons)
{
    return Buttons == EZVSceneMessageButtons::Ok ? EZVSceneMessageReply::Ok : EZVSceneMessageReply::Cancel;
}

/** One frame of the popup; sets Reply once a button (or Enter, or Escape) is chosen. */
void DrawPopup(const FString& Text, EZVSceneMessageButtons Buttons, std::optional<EZVSceneMessageReply>& Reply)
{
    // Opened only when it is not open yet, since this runs again for each frame.
    if (!ImGui::IsPopupOpen(PopupTitle))
    {
        ImGui::OpenPopup(PopupTitle);
    }
    const ImVec2 Center(ImGui::GetIO().DisplaySize.x * 0.5f, ImGui::GetIO().DisplaySize.y * 0.5f);
    // The pivot of 0.5 puts the window's middle on Center: a 1280 by 720 display gives (640, 360),
    // whatever size the text needs.
    ImGui::SetNextWindowPos(Center, ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    // EndPopup may only follow a successful begin, hence the early return.
    if (!ImGui::BeginPopupModal(PopupTitle, nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove))
    {
        return;
    }
    ImGui::PushTextWrapPos(MessageWrapWidth);
    ImGui::TextUnformatted(Text.c_str());
    ImGui::PopTextWrapPos();
    ImGui::Spacing();
    const std::vector<FButton> Choices = ButtonsOf(Buttons);
    std::vector<FIntRect> Rects;
    for (size_t Index = 0; Index < Choices.size(); ++Index)
    {
        if (Index > 0)
        {
            ImGui::SameLine();
        }
        if (ImGui::Button(Choices[Index].first, ImVec2(ButtonWidth, 0.0f)))
        {
            Reply = Choices[Index].second;
        }
        // These calls describe the item submitted last, so they must directly follow the button.
        const ImVec2 Min = ImGui::GetItemRectMin();
        const ImVec2 Max = ImGui::GetItemRectMax();
        Rects.emplace_back(FIntPoint(int32(Min.x), int32(Min.y)), FIntPoint(int32(Max.x), int32(Max.y)));
    }
    PublishButtonRects(std::move(Rects));
    // A click in the same frame wins over the keys. The false turns off key repeat, so holding
    // Enter down does not keep counting as new presses.
    if (!Reply && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false))
    {
        Reply = Choices.front().second;
    }
    if (!Reply && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false))
    {
        Reply = EscapeReply(Buttons);
    }
    if (Reply)
    {
        // Has to be called between begin and end, where the popup is the current one.
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

// Gives null when there is no game viewport, world, ImGui module or context for that world.
ImGuiContext* GameWorldInterfaceContext()
{
    UWorld* World = (GEngine && GEngine->GameViewport) ? GEngine->GameViewport->GetWorld() : nullptr;
    if (!World || !FImGuiModule::IsAvailable())
    {
        return nullptr;
    }
    FImGuiWorldContext* Context = FImGuiModule::Get().GetContextManager().FindWorldContext(World);
    return Context ? Context->GetContext() : nullptr;
}
} // namespace

EZVSceneMessageReply RunSceneMessageBoxWindow(EZVSceneMessageButtons Buttons, const FText& Message)
{
    const FString Text = Message.ToString();
    std::optional<EZVSceneMessageReply> Reply;
    // Both lambdas use locals by reference, so the loop must finish before this function returns.
    // It ends once DrawPopup has filled Reply.
    const bool bRan = RunModalLoop([&Reply] { return Reply.has_value(); }, [&] { DrawPopup(Text, Buttons, Reply); });
    // Cleared whether or not the loop ran, so no rectangles of a closed box are reported.
    PublishButtonRects({});
    if (!bRan)
    {
        // No window (or already inside a modal interaction): nothing can be asked, nothing is discarded.
        UE_LOG(LogTemp, Warning, "%s", Text.c_str());
        return EscapeReply(Buttons);
    }
    // Reading Reply requires that the loop returns true only after a choice was made.
    return *Reply;
}

std::vector<FIntRect> GetSceneMessageBoxButtonRects()
{
    std::lock_guard<std::mutex> Guard(GButtonRectsLock);
    return GButtonRects;
}

// After this call, ShowSceneMessageBox opens the window instead of logging. The look provider is a
// function, so the context is looked up when needed and not fixed here.
void InstallSceneMessageBoxWindow()
{
    SetModalLoopLookProvider(&GameWorldInterfaceContext);
    SetSceneMessageBoxHandler(&RunSceneMessageBoxWindow);
}
