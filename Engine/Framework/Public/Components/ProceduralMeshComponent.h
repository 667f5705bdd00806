#pragma once

// UProceduralMeshComponent: a mesh given as sections of plain vertex arrays, each section drawn with
// the material of its index, plus the convex shapes that stand in for it in simple collision. Section
// input is checked: index lists are cut to whole triangles, triangles naming a vertex that does not
// exist are dropped, and attribute arrays shorter than the positions give the missing vertices
// defaults (normal +Z, UV 0, white).

#include "Components/PrimitiveComponent.h"

#include <functional>
#include <vector>

struct FProcMeshTangent
{
    FVector TangentX = FVector(1, 0, 0);
    bool bFlipTangentY = false;
};

struct FProcMeshVertex
{
    FVector Position = FVector(0, 0, 0);
    FVector Normal = FVector(0, 0, 1);
    FProcMeshTangent Tangent;
    FColor Color = FColor(255, 255, 255, 255);
    FVector2D UV0 = FVector2D(0, 0);
    FVector2D UV1 = FVector2D(0, 0);
    FVector2D UV2 = FVector2D(0, 0);
    FVector2D UV3 = FVector2D(0, 0);
};

struct FProcMeshSection
{
    std::vector<FProcMeshVertex> ProcVertexBuffer;
    std::vector<uint32> ProcIndexBuffer;
    FBox SectionLocalBox = FBox(ForceInit);
    bool bEnableCollision = false;
    bool bSectionVisible = true;

    void Reset() { *this = FProcMeshSection(); }
};

class UProceduralMeshComponent : public UMeshComponent
{
    OBJECT_BODY(UProceduralMeshComponent, UMeshComponent)

public:
    /** Replaces section SectionIndex (0..4095); colours are converted from sRGB when bSRGBConversion. */
    void CreateMeshSection_LinearColor(int32 SectionIndex, const std::vector<FVector>& Vertices, const std::vector<int32>& Triangles,
                                       const std::vector<FVector>& Normals, const std::vector<FVector2D>& UV0,
                                       const std::vector<FVector2D>& UV1, const std::vector<FVector2D>& UV2,
                                       const std::vector<FVector2D>& UV3, const std::vector<FLinearColor>& VertexColors,
                                       const std::vector<FProcMeshTangent>& Tangents, bool bCreateCollision, bool bSRGBConversion = false);
    void ClearMeshSection(int32 SectionIndex);
    void ClearAllMeshSections();
    void SetMeshSectionVisible(int32 SectionIndex, bool bNewVisibility);
    int32 GetNumSections() const { return int32(Sections.size()); }
    /** Null for an index with no section slot. */
    const FProcMeshSection* GetProcMeshSection(int32 SectionIndex) const;

    void ClearCollisionConvexMeshes();
    void AddCollisionConvexMesh(std::vector<FVector> ConvexVerts);
    const std::vector<std::vector<FVector>>& GetCollisionConvexMeshes() const { return CollisionConvexMeshes; }

    /** Collision traces the sections' triangles rather than the convex shapes. */
    bool bUseComplexAsSimpleCollision = true;
    /** Collision data is cooked off the game thread. */
    bool bUseAsyncCooking = false;

    int32 GetNumMaterials() const override;
    FPrimitiveSceneProxy* CreateSceneProxy() override;
    FBoxSphereBounds CalcBounds(const FTransform& LocalToWorld) const override;

    /** Set by the renderer: makes the proxy of a procedural-mesh component. */
    static std::function<FPrimitiveSceneProxy*(UProceduralMeshComponent*)> SceneProxyFactory;

private:
    std::vector<FProcMeshSection> Sections;
    std::vector<std::vector<FVector>> CollisionConvexMeshes;
};
