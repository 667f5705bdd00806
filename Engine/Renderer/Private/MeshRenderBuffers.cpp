#include "MeshRenderBuffers.h"

#include "Async/ParallelFor.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"

#include <algorithm>
#include <cmath>

using UE::Geometry::FDynamicMesh3;

namespace
{
uint8 ToByte(float Value)
{
    return static_cast<uint8>(std::clamp(Value, 0.0f, 1.0f) * 255.0f + 0.5f);
}

float TransformColorChannel(float Value, EDynamicMeshVertexColorTransformMode Mode)
{
    switch (Mode)
    {
    case EDynamicMeshVertexColorTransformMode::LinearToSRGB:
        return Value <= 0.0031308f ? Value * 12.92f : 1.055f * std::pow(Value, 1.0f / 2.4f) - 0.055f;
    case EDynamicMeshVertexColorTransformMode::SRGBToLinear:
        return Value <= 0.04045f ? Value / 12.92f : std::pow((Value + 0.055f) / 1.055f, 2.4f);
    default:
        return Value;
    }
}

int32 MaterialOf(const FDynamicMesh3& Mesh, int32 TriangleID)
{
    const auto* Attributes = Mesh.Attributes();
    return Attributes && Attributes->HasMaterialID() ? std::max(0, int32(Attributes->GetMaterialID()->GetValue(TriangleID))) : 0;
}
} // namespace

FColor FMeshRenderBuffers::GetGroupColor(int32 Group)
{
    // Golden-ratio hue steps keep neighbouring ids apart; saturation and value stay readable.
    const float Hue = std::fmod(float(uint32(Group)) * 0.618033988f, 1.0f) * 6.0f;
    const float Saturation = 0.55f;
    const float Value = 0.9f;
    const int32 Sector = static_cast<int32>(Hue) % 6;
    const float Fraction = Hue - std::floor(Hue);
    const float P = Value * (1 - Saturation);
    const float Q = Value * (1 - Saturation * Fraction);
    const float T = Value * (1 - Saturation * (1 - Fraction));
    const float Rgb[6][3] = {{Value, T, P}, {Q, Value, P}, {P, Value, T}, {P, Q, Value}, {T, P, Value}, {Value, P, Q}};
    return FColor(ToByte(Rgb[Sector][0]), ToByte(Rgb[Sector][1]), ToByte(Rgb[Sector][2]), 255);
}

void FMeshRenderBuffers::Build(const FDynamicMesh3& Mesh, const FMeshRenderBuildOptions& Options)
{
    struct FSortKey
    {
        int32 Secondary;
        int32 Material;
        int32 TriangleID;
    };
    std::vector<FSortKey> Keys;
    Keys.reserve(size_t(Mesh.TriangleCount()));
    for (const int32 TriangleID : Mesh.TriangleIndicesItr())
    {
        const bool bSecondary = Options.SecondaryFilter && Options.SecondaryFilter(&Mesh, TriangleID);
        Keys.push_back({bSecondary ? 1 : 0, MaterialOf(Mesh, TriangleID), TriangleID});
    }
    std::stable_sort(Keys.begin(), Keys.end(), [](const FSortKey& A, const FSortKey& B) {
        return A.Secondary != B.Secondary ? A.Secondary < B.Secondary : A.Material < B.Material;
    });
    TriangleOrder.resize(Keys.size());
    Ranges.clear();
    for (size_t Slot = 0; Slot < Keys.size(); ++Slot)
    {
        TriangleOrder[Slot] = Keys[Slot].TriangleID;
        const bool bSecondary = Keys[Slot].Secondary != 0;
        if (Ranges.empty() || Ranges.back().bSecondary != bSecondary || Ranges.back().MaterialIndex != Keys[Slot].Material)
        {
            Ranges.push_back({int32(Slot) * 3, 0, Keys[Slot].Material, bSecondary});
        }
        Ranges.back().VertexCount += 3;
    }
    Vertices.resize(Keys.size() * 3);
    BuiltTriangleCount = Mesh.TriangleCount();
    BuiltMaxTriangleID = Mesh.MaxTriangleID();
    WriteCorners(Mesh, Options, EMeshRenderAttributeFlags::AllVertexAttribs);
}

bool FMeshRenderBuffers::UpdateVertexData(const FDynamicMesh3& Mesh, const FMeshRenderBuildOptions& Options,
                                          EMeshRenderAttributeFlags Flags)
{
    if (Mesh.TriangleCount() != BuiltTriangleCount || Mesh.MaxTriangleID() != BuiltMaxTriangleID)
    {
        return false;
    }
    for (const int32 TriangleID : TriangleOrder)
    {
        if (!Mesh.IsTriangle(TriangleID))
        {
            return false;
        }
    }
    WriteCorners(Mesh, Options, Flags);
    return true;
}

void FMeshRenderBuffers::WriteCorners(const FDynamicMesh3& Mesh, const FMeshRenderBuildOptions& Options,
                                      EMeshRenderAttributeFlags Flags)
{
    const auto* Attributes = Mesh.Attributes();
    const auto* Normals = Attributes ? Attributes->PrimaryNormals() : nullptr;
    const auto* UVs = Attributes ? Attributes->PrimaryUV() : nullptr;
    const auto* Colors = Attributes ? Attributes->PrimaryColors() : nullptr;
    const bool bPositions = HasAnyFlags(Flags, EMeshRenderAttributeFlags::Positions);
    // Flat normals follow the positions, so a position update refreshes them too.
    const bool bNormals = HasAnyFlags(Flags, EMeshRenderAttributeFlags::VertexNormals) || (bPositions && Options.bFlatShading);
    const bool bUVs = HasAnyFlags(Flags, EMeshRenderAttributeFlags::VertexUVs);
    const bool bColors = HasAnyFlags(Flags, EMeshRenderAttributeFlags::VertexColors);

    ParallelFor("FMeshRenderBuffers::WriteCorners", int32(TriangleOrder.size()), 4096, [&](int32 Slot) {
        const int32 TriangleID = TriangleOrder[size_t(Slot)];
        const UE::Geometry::FIndex3i Triangle = Mesh.GetTriangle(TriangleID);
        FMeshRenderVertex* Corner = &Vertices[size_t(Slot) * 3];
        const FVector3f FaceNormal = bNormals ? FVector3f(Mesh.GetTriNormal(TriangleID)) : FVector3f();
        const bool bHasNormalElements = Normals && Normals->IsSetTriangle(TriangleID);
        const bool bHasUVElements = UVs && UVs->IsSetTriangle(TriangleID);
        const bool bHasColorElements = Colors && Colors->IsSetTriangle(TriangleID);
        FColor TriangleColor = Options.ConstantColor;
        if (Options.ColorMode == EDynamicMeshComponentColorOverrideMode::Polygroups)
        {
            TriangleColor = GetGroupColor(Mesh.GetTriangleGroup(TriangleID));
        }
        for (int32 Index = 0; Index < 3; ++Index)
        {
            const int32 VertexID = Triangle[Index];
            FMeshRenderVertex& Out = Corner[Index];
            if (bPositions)
            {
                const FVector3d& P = Mesh.GetVertexRef(VertexID);
                Out.Position[0] = float(P.X);
                Out.Position[1] = float(P.Y);
                Out.Position[2] = float(P.Z);
            }
            if (bNormals)
            {
                FVector3f N = FaceNormal;
                if (!Options.bFlatShading)
                {
                    N = bHasNormalElements ? Normals->GetElement(Normals->GetTriangle(TriangleID)[Index])
                                           : Mesh.GetVertexNormal(VertexID);
                }
                Out.Normal[0] = N.X;
                Out.Normal[1] = N.Y;
                Out.Normal[2] = N.Z;
            }
            if (bUVs)
            {
                const FVector2f UV = bHasUVElements ? UVs->GetElement(UVs->GetTriangle(TriangleID)[Index]) : Mesh.GetVertexUV(VertexID);
                Out.UV[0] = UV.X;
                Out.UV[1] = UV.Y;
            }
            if (bColors)
            {
                FColor Color = TriangleColor;
                if (Options.ColorMode == EDynamicMeshComponentColorOverrideMode::None ||
                    Options.ColorMode == EDynamicMeshComponentColorOverrideMode::VertexColors)
                {
                    FVector4f Linear(1, 1, 1, 1);
                    if (bHasColorElements)
                    {
                        Linear = Colors->GetElement(Colors->GetTriangle(TriangleID)[Index]);
                    }
                    else if (Mesh.HasVertexColors())
                    {
                        const FVector3f C = Mesh.GetVertexColor(VertexID);
                        Linear = FVector4f(C.X, C.Y, C.Z, 1.0f);
                    }
                    Color = FColor(ToByte(TransformColorChannel(Linear.X, Options.ColorSpace)),
                                   ToByte(TransformColorChannel(Linear.Y, Options.ColorSpace)),
                                   ToByte(TransformColorChannel(Linear.Z, Options.ColorSpace)), ToByte(Linear.W));
                }
                Out.Color[0] = Color.R;
                Out.Color[1] = Color.G;
                Out.Color[2] = Color.B;
                Out.Color[3] = Color.A;
            }
        }
    });
}
