#include "FrameworkUI/ToolsContextHUD.h"

#include "FrameworkUI/ZVRenderComponentPDI.h"
#include "RuntimeToolsFramework/RuntimeToolsFrameworkSubsystem.h"
#include "RuntimeToolsFramework/ToolsContextActor.h"
#include "RuntimeToolsFramework/ToolsContextRenderComponent.h"
#include "RuntimeToolsFramework/ZVToolsContext.h"
#include "RuntimeToolsFramework/ZVToolsContextQueriesAPI.h"

#include "Engine/Engine.h"
#include "GameFramework/PlayerController.h"
#include "Logging/Log.h"
#include "UObject/Reflection.h"

#include "imgui.h"

float GToolsDPIScale = 1.0f;

BEGIN_OBJECT_CLASS(AToolsContextHUD, "RuntimeToolsSystem")
END_OBJECT_CLASS()

namespace
{
bool HasLocalPlayer(const AToolsContextActor* ContextActor)
{
    return ContextActor && Cast<APlayerController>(ContextActor->GetController()) != nullptr;
}

/** The pass's draw interface over Component. It holds nothing but the component, so one is kept
    while the component stays the same and an idle frame allocates nothing. */
std::shared_ptr<FPrimitiveDrawInterface> DrawInterfaceFor(UToolsContextRenderComponent* Component)
{
    static TWeakObjectPtr<UToolsContextRenderComponent> CachedComponent;
    static std::shared_ptr<FPrimitiveDrawInterface> Cached;
    if (!Cached || CachedComponent.Get() != Component)
    {
        Cached = std::make_shared<FZVRenderComponentPDI>(nullptr, Component);
        CachedComponent = Component;
    }
    return Cached;
}

void DrawToolsAndGizmos(URuntimeToolsFrameworkSubsystem& Tools, FCanvas* Canvas)
{
    UZVToolsContext* Context = Tools.ToolsContext.Get();
    if (!Context || !Tools.PDIRenderComponent)
    {
        return;
    }
    // The camera of the frame's routing, so HUD elements line up with what clicks and gizmos hit.
    FZVToolsContextRenderAPI RenderAPI(DrawInterfaceFor(Tools.PDIRenderComponent.Get()), Tools.GetCurrentViewCameraState(),
                                       &Tools.GetCurrentSceneView());
    if (Context->ToolManager)
    {
        Context->ToolManager->DrawHUD(Canvas, &RenderAPI);
    }
    if (Context->GizmoManager)
    {
        Context->GizmoManager->DrawHUD(Canvas, &RenderAPI);
    }
}

ImU32 ToImColor(const FLinearColor& Color)
{
    return ImGui::GetColorU32(ImVec4(Color.R, Color.G, Color.B, Color.A));
}

// Kept between passes so that a steady frame reuses the item storage.
FCanvas GHUDCanvas;
} // namespace

void AToolsContextHUD::DrawHUD()
{
    const float Scale = Canvas ? Canvas->GetDPIScale() : GToolsDPIScale;
    if (Scale != GToolsDPIScale)
    {
        UE_LOG(LogTemp, Warning, "Setting DPI scale to %f", double(Scale));
        GToolsDPIScale = Scale;
    }
    Super::DrawHUD();
    URuntimeToolsFrameworkSubsystem* Tools = URuntimeToolsFrameworkSubsystem::GetInstance();
    if (!Tools || !GEngine || !GEngine->GameViewport || !HasLocalPlayer(Tools->ContextActor.Get()))
    {
        return;
    }
    DrawToolsAndGizmos(*Tools, Canvas);
}

void RunToolsContextHUDPass(AToolsContextHUD& HUD, float DisplayScale)
{
    const ImGuiIO& IO = ImGui::GetIO();
    GHUDCanvas.Clear();
    GHUDCanvas.SetDPIScale(DisplayScale > 0.0f ? DisplayScale : 1.0f);
    HUD.Canvas = &GHUDCanvas;
    HUD.CanvasSize = FIntPoint(int32(IO.DisplaySize.x), int32(IO.DisplaySize.y));
    HUD.DrawHUD();
    HUD.Canvas = nullptr;
    // Beneath every interface window: menus, panels and the modal dimming stay on top of the HUD.
    ImDrawList* DrawList = ImGui::GetBackgroundDrawList();
    for (const FCanvas::FItem& Item : GHUDCanvas.GetItems())
    {
        const ImVec2 Min(float(Item.Position.X), float(Item.Position.Y));
        if (Item.bTile)
        {
            DrawList->AddRectFilled(Min, ImVec2(Min.x + float(Item.Size.X), Min.y + float(Item.Size.Y)),
                                    ToImColor(Item.Color));
        }
        else
        {
            DrawList->AddText(Min, ToImColor(Item.Color), Item.Text.c_str(), Item.Text.c_str() + Item.Text.size());
        }
    }
    GHUDCanvas.Clear();
}
