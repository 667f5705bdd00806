#pragma once

// The texture-edit tools' window tests start from here: the tools' window fixture plus a square
// facing the camera, UV-mapped over the whole texture (u along the screen's right, v along its up),
// carrying one base-colour image of a single colour, selected; and the user's pointer and keys as
// the platform hands them to the window, with frames run after each.

#include "ToolWindowTest.h"

#include "Application/EngineApplication.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Engine/GameViewportClient.h"
#include "MeshScene/DynamicMeshSO.h"
#include "MeshScene/ZVMaterial.h"
#include "RuntimeToolsFramework/ToolsContextActor.h"

#include <cstring>
#include <cstdlib>

/** A square of side 2 x HalfSide in the plane spanned by Right and Up, u along Right and v along Up. */
inline UE::Geometry::FDynamicMesh3 MakeTexturedSquare(const FVector& Right, const FVector& Up, double HalfSide)
{
    UE::Geometry::FDynamicMesh3 Mesh;
    const double Signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& S : Signs)
        Mesh.AppendVertex(Right * (S[0] * HalfSide) + Up * (S[1] * HalfSide));
    Mesh.AppendTriangle(0, 1, 2);
    Mesh.AppendTriangle(0, 2, 3);
    Mesh.EnableAttributes();
    UE::Geometry::FDynamicMeshUVOverlay* UVs = Mesh.Attributes()->PrimaryUV();
    UVs->ClearElements();
    for (const auto& S : Signs)
    {
        const float UV[2] = {float(0.5 + 0.5 * S[0]), float(0.5 + 0.5 * S[1])};
        UVs->AppendElement(UV);
    }
    UVs->SetTriangle(0, UE::Geometry::FIndex3i(0, 1, 2));
    UVs->SetTriangle(1, UE::Geometry::FIndex3i(0, 2, 3));
    return Mesh;
}

class FTextureToolWindowTest : public FToolWindowTest
{
protected:
    using FToolWindowTest::FToolWindowTest;

    /** Half the square's side and its distance in front of the camera, in world units. */
    static constexpr double Half = 60.0;
    static constexpr double Distance = 300.0;

    /** The square with a Size x Size image of Fill, selected. */
    UDynamicMeshSO* AddSquare(FColor Fill, int32 Size = 256)
    {
        const FTransform Camera = Tools->ContextActor->GetCameraTransform();
        const FQuat Q = Camera.GetRotation();
        const UE::Geometry::FDynamicMesh3 Square = MakeTexturedSquare(Q.GetAxisY(), Q.GetAxisZ(), Half);
        UDynamicMeshSO* Object = Scene->CreateDynamicMeshSO([&](UDynamicMeshSO* Created) {
            Created->InitializeFromMesh(App->GetWorld(), Square);
            Created->SetTransform(FTransform(Camera.GetLocation() + Q.GetAxisX() * Distance));
        });
        UZVMaterialSet* Set = NewObject<UZVMaterialSet>(Object);
        UZVMaterial* Material = NewObject<UZVMaterial>(Set);
        Material->BaseColorImage = FImage(Size, Size, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
        for (size_t Pixel = 0; Pixel < size_t(Size) * size_t(Size); ++Pixel)
            std::memcpy(&Material->BaseColorImage.RawData[Pixel * 4], &Fill, 4);
        Set->Materials.push_back(Material);
        Object->SetMaterialSet(Set);
        Scene->SetSelected(Object, false, true);
        App->RunFrames(2);
        return Object;
    }

    /** A viewport point as fractions of its width and height. */
    FVector2D At(double FractionX, double FractionY) const
    {
        const FIntPoint Size = App->GetViewportClient()->GetViewportSizeXY();
        return FVector2D(FractionX * Size.X, FractionY * Size.Y);
    }
    void Send(EApplicationInputEventType Type, const char* Key, FVector2D Pixel, int32 Frames = 2)
    {
        SendWindowInput(Type, Key, Pixel);
        App->RunFrames(Frames);
    }
    void PressKey(const char* Key, FVector2D Pixel = FVector2D(5, 5))
    {
        Send(EApplicationInputEventType::KeyDown, Key, Pixel);
        Send(EApplicationInputEventType::KeyUp, Key, Pixel);
    }
    /** Key pressed and released with Ctrl held, as the platform reports it (the modifier rides on
        the events). */
    void PressKeyWithControl(const char* Key, FVector2D Pixel = FVector2D(5, 5))
    {
        for (const EApplicationInputEventType Type : {EApplicationInputEventType::KeyDown, EApplicationInputEventType::KeyUp})
        {
            FApplicationInputEvent Event;
            Event.Type = Type;
            Event.Key = FName(Key);
            Event.CursorPosition = Pixel;
            Event.bFocused = true;
            Event.Modifiers.bControl = true;
            AsyncTask(ENamedThreads::GameThread, [Event] {
                FApplicationWindowHooks& Hooks = FApplicationWindowHooks::Get();
                Hooks.GetInputState().ApplyEvent(Event, Hooks.PreprocessInput(Event));
            });
            App->RunFrames(2);
        }
    }
    void Click(FVector2D Pixel)
    {
        Send(EApplicationInputEventType::MouseMove, "", Pixel);
        Send(EApplicationInputEventType::MouseButtonDown, "LeftMouseButton", Pixel);
        Send(EApplicationInputEventType::MouseButtonUp, "LeftMouseButton", Pixel, 3);
    }
    /** A left-button drag in Steps moves. */
    void Drag(FVector2D From, FVector2D To, int32 Steps = 8)
    {
        Send(EApplicationInputEventType::MouseMove, "", From);
        Send(EApplicationInputEventType::MouseButtonDown, "LeftMouseButton", From);
        for (int32 Step = 1; Step <= Steps; ++Step)
            Send(EApplicationInputEventType::MouseMove, "", From + (To - From) * (double(Step) / Steps));
        Send(EApplicationInputEventType::MouseButtonUp, "LeftMouseButton", To, 3);
    }

    FColor PixelAt(const std::vector<FColor>& Pixels, int32 X, int32 Y) const
    {
        return Pixels[size_t(Y) * size_t(CaptureSize.X) + size_t(X)];
    }
    /** Pixels within Tolerance (sum over R, G, B) of Wanted in a box of 2 Half x 2 Half around (X, Y). */
    size_t CountNear(const std::vector<FColor>& Pixels, int32 X, int32 Y, int32 HalfBox, FColor Wanted, int32 Tolerance) const
    {
        size_t Count = 0;
        for (int32 Row = std::max(0, Y - HalfBox); Row < std::min(CaptureSize.Y, Y + HalfBox); ++Row)
            for (int32 Column = std::max(0, X - HalfBox); Column < std::min(CaptureSize.X, X + HalfBox); ++Column)
            {
                const FColor C = PixelAt(Pixels, Column, Row);
                const int32 Distance = std::abs(int32(C.R) - Wanted.R) + std::abs(int32(C.G) - Wanted.G) + std::abs(int32(C.B) - Wanted.B);
                Count += Distance <= Tolerance ? 1 : 0;
            }
        return Count;
    }
};
