#pragma once

// The headless application with "Feature Eraser" registered, and a textured closed box whose UVs
// fill u in [0, 0.6] and v in [0, 0.9], with a patch of its +X face selected for erasing.

#include "TexturePaintFixture.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Tools/FeatureEraser/QKFeatureEraserTool.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace FeatureEraserTest
{
inline constexpr double UMax = 0.6, VMax = 0.9;

/** The box with its UV layer squeezed into [0, UMax] x [0, VMax]. */
inline UE::Geometry::FDynamicMesh3 MakeTexturedBox()
{
    UE::Geometry::FGridBoxMeshGenerator Box;
    Box.Box = UE::Geometry::FOrientedBox3d(FVector3d(0, 0, 0), FVector3d(40, 40, 40));
    Box.EdgeVertices = UE::Geometry::FIndex3i(9, 9, 9);
    UE::Geometry::FDynamicMesh3 Mesh(&Box.Generate());
    UE::Geometry::FDynamicMeshUVOverlay* UVs = Mesh.Attributes()->PrimaryUV();
    FVector2f Lo(1e9f, 1e9f), Hi(-1e9f, -1e9f);
    for (int32 E : UVs->ElementIndicesItr())
    {
        const FVector2f UV = UVs->GetElement(E);
        Lo = FVector2f(std::min(Lo.X, UV.X), std::min(Lo.Y, UV.Y));
        Hi = FVector2f(std::max(Hi.X, UV.X), std::max(Hi.Y, UV.Y));
    }
    for (int32 E : UVs->ElementIndicesItr())
    {
        const FVector2f UV = UVs->GetElement(E);
        UVs->SetElement(E, FVector2f(float((UV.X - Lo.X) / (Hi.X - Lo.X) * UMax), float((UV.Y - Lo.Y) / (Hi.Y - Lo.Y) * VMax)));
    }
    return Mesh;
}

/** The triangles of the +X face whose centroid lies within HalfSize of the face centre. */
inline std::vector<int32> FacePatch(const UE::Geometry::FDynamicMesh3& Mesh, double HalfSize = 10)
{
    std::vector<int32> Out;
    for (int32 Tid : Mesh.TriangleIndicesItr())
    {
        FVector3d A, B, C;
        Mesh.GetTriVertices(Tid, A, B, C);
        const FVector3d Centre = (A + B + C) / 3.0;
        if (Centre.X > 39.9 && std::abs(Centre.Y) < HalfSize && std::abs(Centre.Z) < HalfSize)
            Out.push_back(Tid);
    }
    return Out;
}

inline int32 CountBoundaryEdges(const UE::Geometry::FDynamicMesh3& Mesh)
{
    int32 Count = 0;
    for (int32 Eid : Mesh.EdgeIndicesItr())
        Count += Mesh.IsBoundaryEdge(Eid);
    return Count;
}
} // namespace FeatureEraserTest

class FFeatureEraserFixture : public FTexturePaintFixture
{
protected:
    void SetUp() override
    {
        FTexturePaintFixture::SetUp();
        GetMutableDefault<UQKFeatureEraserToolSettings>()->CachedPropertiesMap.clear();
        Tools->GetToolManager()->RegisterToolTypeWithInfo(GetMutableDefault<UQKFeatureEraserTool>(), "Feature Eraser",
                                                          NewObject<UQKFeatureEraserToolBuilder>(GetTransientPackage()));
    }

    /** The box with one material of a W x H grey texture, its face patch selected, the object selected. */
    UDynamicMeshSO* AddBoxWithPatch(int32 W = 256, int32 H = 256, bool bSelectPatch = true)
    {
        UDynamicMeshSO* Object = AddObject(FeatureEraserTest::MakeTexturedBox());
        UZVMaterialSet* Set = NewObject<UZVMaterialSet>(Object);
        UZVMaterial* Material = NewObject<UZVMaterial>(Set);
        Material->BaseColorImage = MakeImage(W, H, FColor(90, 90, 90, 255));
        Set->Materials.push_back(Material);
        Object->SetMaterialSet(Set);
        Object->EnableElementSelection();
        if (bSelectPatch)
            Object->ModifyTriangleSelectionFromList(FeatureEraserTest::FacePatch(MeshOf(Object)), false);
        Select({Object});
        return Object;
    }
    /** The tool started on the selection, with its first fill region built. */
    UQKFeatureEraserTool* StartEraser()
    {
        UQKFeatureEraserTool* Tool = Start<UQKFeatureEraserTool>("Feature Eraser");
        if (Tool)
            WaitForFillRegion(Tool);
        return Tool;
    }
    /** Frames until the tool's fill-region build has been taken; gives up after a minute, which only
        a stuck build takes (a loaded test machine can take seconds for one build). */
    bool WaitForFillRegion(UQKFeatureEraserTool* Tool)
    {
        Frame();
        const auto GiveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (Tool->IsRebuildingFillRegion() && std::chrono::steady_clock::now() < GiveUp)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            Frame();
        }
        return !Tool->IsRebuildingFillRegion();
    }
};
