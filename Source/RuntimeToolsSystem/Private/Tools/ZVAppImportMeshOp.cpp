#include "Tools/ZVAppImportMeshOp.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "DynamicMesh/MeshNormals.h"
#include "MeshTransforms.h"
#include "Operations/MergeCoincidentMeshEdges.h"
#include "Tools/ZVAppImportMeshTool.h"
#include "Tools/ZVMeshImportUtils.h"
#include "Tools/UnfilledArray.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <span>

using namespace UE::Geometry;

namespace
{
/** Files whose coordinates all lie within this extent are taken as metres. */
constexpr double MinCentimeterExtent = 5.0;
constexpr int64 MaxMeshVertices = std::numeric_limits<int32>::max() / 2;

FVector3d ToVector(const ZV::Vector3f& V) { return FVector3d(V.x, V.y, V.z); }
bool IsFinite(const FVector3d& P) { return std::isfinite(P.X) && std::isfinite(P.Y) && std::isfinite(P.Z); }

/** The indices I in [0, Count) for which Keep(I) holds, in increasing order, found in parallel chunks. */
template <typename KeepType> std::vector<size_t> SelectInOrder(size_t Count, KeepType&& Keep)
{
    constexpr size_t Chunk = 65536;
    const size_t NumChunks = (Count + Chunk - 1) / Chunk;
    std::vector<size_t> Before(NumChunks + 1, 0);
    const auto ChunkEnd = [Count](size_t C) { return std::min(Count, (C + 1) * Chunk); };
    tbb::parallel_for(size_t(0), NumChunks, [&](size_t C) {
        size_t Kept = 0;
        for (size_t I = C * Chunk; I < ChunkEnd(C); ++I) Kept += Keep(I) ? 1 : 0;
        Before[C + 1] = Kept;
    });
    for (size_t C = 0; C < NumChunks; ++C) Before[C + 1] += Before[C];
    std::vector<size_t> Selected(Before[NumChunks]);
    tbb::parallel_for(size_t(0), NumChunks, [&](size_t C) {
        size_t Next = Before[C];
        for (size_t I = C * Chunk; I < ChunkEnd(C); ++I)
        {
            if (Keep(I)) Selected[Next++] = I;
        }
    });
    return Selected;
}

void FlipNormalElements(FDynamicMesh3& Mesh)
{
    FDynamicMeshNormalOverlay* Normals = Mesh.HasAttributes() ? Mesh.Attributes()->PrimaryNormals() : nullptr;
    if (!Normals) return;
    for (int32 Element : Normals->ElementIndicesItr()) Normals->SetElement(Element, -Normals->GetElement(Element));
}
} // namespace

void FZVAppImportMeshOp::CalculateResult(FProgressCancel* Progress)
{
    ResultMesh = std::make_unique<FDynamicMesh3>();
    const bool bSuccess = GenerateMesh(*ResultMesh, Progress);
    SetResultInfo(FGeometryResult(bSuccess ? EGeometryResultType::Success : EGeometryResultType::Failure));
}

bool FZVAppImportMeshOp::GenerateMesh(FDynamicMesh3& Result, FProgressCancel* Progress)
{
    (void)Progress;
    if (!Content) return false;
    EffectiveUnits = SourceUnits;
    if (SourceUnits == EZVAppImportMeshSourceUnits::Centimeters)
    {
        const FAxisAlignedBox3d Bounds = ComputeContentBounds();
        double Extent = 0.0;
        if (!Bounds.IsEmpty())
        {
            Extent = std::max({Bounds.Max.X - Bounds.Min.X, Bounds.Max.Y - Bounds.Min.Y, Bounds.Max.Z - Bounds.Min.Z, 0.0});
        }
        if (!(Extent >= MinCentimeterExtent)) EffectiveUnits = EZVAppImportMeshSourceUnits::Meters;
    }
    EffectiveScale = GetImportUnitFactor(EffectiveUnits) * Scale;
    switch (Content->Format)
    {
    case EZVAppImportMeshFormatType::OBJFormat: return BuildFromOBJ(Result);
    case EZVAppImportMeshFormatType::STLFormat: return BuildFromSTL(Result);
    case EZVAppImportMeshFormatType::GLTFFormat:
    case EZVAppImportMeshFormatType::GLBFormat: return BuildFromGLTF(Result);
    }
    return false;
}

bool FZVAppImportMeshOp::BuildFromOBJ(FDynamicMesh3& Result)
{
    FDynamicMesh3 Mesh;
    if (!ZVMeshImportUtils::BuildDynamicMeshFromOBJ(Content->OBJData, EffectiveScale, ZV::OBJBuildOptions{bWeldVertices, GroupMode}, Mesh))
    {
        return false;
    }
    ApplyImportTransforms(Mesh, Mesh.Attributes()->PrimaryNormals()->ElementCount() == 0);
    Result = std::move(Mesh);
    return true;
}

bool FZVAppImportMeshOp::BuildFromGLTF(FDynamicMesh3& Result)
{
    int32 MeshIndex = -1;
    ZVMeshImportUtils::FGLTFWorldTransform World;
    if (!ZVMeshImportUtils::FindFirstGLTFMeshNode(Content->GLTFDocument, MeshIndex, World)) return false;
    FDynamicMesh3 Mesh;
    if (!ZVMeshImportUtils::BuildDynamicMeshFromGLTFMesh(Content->GLTFDocument, Content->GLTFBuffers, MeshIndex, World, EffectiveScale,
                                                         Content->GLTFOptions, Mesh))
    {
        return false;
    }
    ApplyImportTransforms(Mesh, Mesh.Attributes()->PrimaryNormals()->ElementCount() == 0);
    Result = std::move(Mesh);
    return true;
}

bool FZVAppImportMeshOp::BuildFromSTL(FDynamicMesh3& Result)
{
    const auto& Facets = Content->STLData.Triangles;
    if (int64(Facets.size()) * 3 > MaxMeshVertices) return false;
    const size_t NumCorners = Facets.size() * 3;
    // The corners as the file holds them, in one packed array; a corner's position is the scaled
    // double of its floats.
    ZVMeshImportUtils::TUnfilledArray<FVector3f> CornerFloats = ZVMeshImportUtils::MakeUnfilledArray<FVector3f>(NumCorners);
    tbb::parallel_for(tbb::blocked_range<size_t>(0, Facets.size(), 16384), [&](const tbb::blocked_range<size_t>& Range) {
        for (size_t F = Range.begin(); F != Range.end(); ++F)
        {
            const ZV::STLTriangle& Facet = Facets[F];
            CornerFloats[3 * F] = FVector3f(Facet.Vertex0.x, Facet.Vertex0.y, Facet.Vertex0.z);
            CornerFloats[3 * F + 1] = FVector3f(Facet.Vertex1.x, Facet.Vertex1.y, Facet.Vertex1.z);
            CornerFloats[3 * F + 2] = FVector3f(Facet.Vertex2.x, Facet.Vertex2.y, Facet.Vertex2.z);
        }
    });
    const auto Corner = [&](size_t C) { return FVector3d(CornerFloats[C].X, CornerFloats[C].Y, CornerFloats[C].Z) * EffectiveScale; };
    const std::vector<size_t> FacetOfTriangle = SelectInOrder(Facets.size(), [&](size_t F) {
        return IsFinite(Corner(3 * F)) && IsFinite(Corner(3 * F + 1)) && IsFinite(Corner(3 * F + 2));
    });

    // The soup's coincident edges are welded: coincident corners are joined first and the mesh is built
    // once; then shells that only touch at a point are split there again, which leaves joined exactly
    // what coincident edges join. Facets that the welded mesh cannot take (a third triangle on an
    // edge, a repeated facet, corners that coincide) keep corners of their own, as they would stay
    // open in the soup; those vertices follow the welded ones, in facet order.
    // A welded vertex is made for each cluster's first corner, in corner order; every corner of the
    // cluster then takes the vertex of that first one.
    std::vector<int32> Representative;
    std::vector<size_t> FirstCorners;
    ZVMeshImportUtils::TUnfilledArray<int32> VertexOfCorner;
    if (Content->bSTLWeldVertices)
    {
        ClusterCoincidentPoints(std::span<const FVector3f>(CornerFloats.get(), NumCorners), EffectiveScale, double(1e-6f), Representative);
        FirstCorners = SelectInOrder(NumCorners, [&](size_t C) { return size_t(Representative[C]) == C; });
        VertexOfCorner = ZVMeshImportUtils::MakeUnfilledArray<int32>(NumCorners);
        tbb::parallel_for(tbb::blocked_range<size_t>(0, FirstCorners.size(), 16384), [&](const tbb::blocked_range<size_t>& Range) {
            for (size_t K = Range.begin(); K != Range.end(); ++K) VertexOfCorner[FirstCorners[K]] = int32(K);
        });
        tbb::parallel_for(tbb::blocked_range<size_t>(0, NumCorners, 16384), [&](const tbb::blocked_range<size_t>& Range) {
            for (size_t C = Range.begin(); C != Range.end(); ++C)
            {
                const size_t R = size_t(Representative[C]);
                if (R != C) VertexOfCorner[C] = VertexOfCorner[R];
            }
        });
    }
    // Appends the positions of the corners CornerAt(K), K in [0, Count), in one bulk step; returns the first id.
    const auto AppendCornerVertices = [&](FDynamicMesh3& Mesh, size_t Count, auto&& CornerAt) {
        ZVMeshImportUtils::TUnfilledArray<FVector3d> Positions = ZVMeshImportUtils::MakeUnfilledArray<FVector3d>(Count);
        tbb::parallel_for(tbb::blocked_range<size_t>(0, Count, 16384), [&](const tbb::blocked_range<size_t>& Range) {
            for (size_t K = Range.begin(); K != Range.end(); ++K) Positions[K] = Corner(CornerAt(K));
        });
        return Mesh.AppendVertices(std::span<const FVector3d>(Positions.get(), Count));
    };
    // On a fresh mesh the welded vertices take ids 0, 1, ... in the order of FirstCorners.
    const auto AppendWeldedVertices = [&](FDynamicMesh3& Mesh) {
        AppendCornerVertices(Mesh, FirstCorners.size(), [&](size_t K) { return FirstCorners[K]; });
    };
    std::vector<FIndex3i> Triangles(FacetOfTriangle.size());

    FDynamicMesh3 Mesh;
    std::vector<int32> Results;
    bool bAllTaken = false;
    if (Content->bSTLWeldVertices)
    {
        AppendWeldedVertices(Mesh);
        tbb::parallel_for(tbb::blocked_range<size_t>(0, Triangles.size(), 16384), [&](const tbb::blocked_range<size_t>& Range) {
            for (size_t T = Range.begin(); T != Range.end(); ++T)
            {
                const size_t F = FacetOfTriangle[T];
                Triangles[T] = FIndex3i(VertexOfCorner[3 * F], VertexOfCorner[3 * F + 1], VertexOfCorner[3 * F + 2]);
            }
        });
        Mesh.AppendTriangles(Triangles, {}, Results);
        bAllTaken = std::all_of(Results.begin(), Results.end(), [](int32 Tid) { return Tid >= 0; });
    }
    if (!bAllTaken)
    {
        // Rebuild with corners of their own for every refused (or, without welding, every) facet.
        Mesh = FDynamicMesh3();
        if (Content->bSTLWeldVertices) AppendWeldedVertices(Mesh);
        // The corners of those triangles follow, three per triangle in triangle order.
        const std::vector<size_t> OwnTriangles =
            SelectInOrder(Triangles.size(), [&](size_t T) { return !Content->bSTLWeldVertices || Results[T] < 0; });
        const int32 First =
            AppendCornerVertices(Mesh, 3 * OwnTriangles.size(), [&](size_t K) { return 3 * FacetOfTriangle[OwnTriangles[K / 3]] + K % 3; });
        tbb::parallel_for(tbb::blocked_range<size_t>(0, OwnTriangles.size(), 16384), [&](const tbb::blocked_range<size_t>& Range) {
            for (size_t K = Range.begin(); K != Range.end(); ++K)
            {
                const int32 A = First + int32(3 * K);
                Triangles[OwnTriangles[K]] = FIndex3i(A, A + 1, A + 2);
            }
        });
        Mesh.AppendTriangles(Triangles, {}, Results);
    }
    // The corner arrays are large; they go before the steps that allocate more.
    CornerFloats.reset();
    VertexOfCorner.reset();
    if (Content->bSTLWeldVertices) ZVMeshImportUtils::SplitBowtieVertices(Mesh);
    // Corners of skipped facets may have made vertices that no triangle uses.
    if (Mesh.RemoveUnusedVertices() > 0) Mesh.CompactInPlace();
    Mesh.EnableAttributes();
    Mesh.EnableTriangleGroups(0);
    ZVMeshImportUtils::SetGroupsFromConnectedTriangles(Mesh, false);
    ApplyImportTransforms(Mesh, true);
    Result = std::move(Mesh);
    return true;
}

void FZVAppImportMeshOp::ApplyImportTransforms(FDynamicMesh3& Mesh, bool bInitializeNormals) const
{
    if (UpTransform == EZVAppImportMeshUpMode::YUpToZUp)
    {
        // +90 degrees about X: Y-up content stands on Z.
        MeshTransforms::ApplyTransform(
            Mesh, [](const FVector3d& P) { return FVector3d(P.X, -P.Z, P.Y); },
            [](const FVector3f& N) { return FVector3f(N.X, -N.Z, N.Y); });
    }
    const bool bMirror = HandedTransform == EZVAppImportMeshHandedMode::RHStoLHS;
    if (bMirror)
    {
        MeshTransforms::ApplyTransform(
            Mesh, [](const FVector3d& P) { return FVector3d(-P.X, P.Y, P.Z); },
            [](const FVector3f& N) { return FVector3f(-N.X, N.Y, N.Z); });
    }
    if (PivotLocation != EZVAppImportMeshPivotMode::FromFile && Mesh.TriangleCount() > 0)
    {
        const FAxisAlignedBox3d Bounds = Mesh.GetBounds(true);
        const FVector3d Center = (Bounds.Min + Bounds.Max) * 0.5;
        const FVector3d Pivot = PivotLocation == EZVAppImportMeshPivotMode::Center ? Center : FVector3d(Center.X, Center.Y, Bounds.Min.Z);
        MeshTransforms::Translate(Mesh, -Pivot);
    }
    // The mirror turns triangles inside out; bInvert asks for the opposite of what the file holds.
    if (bInvert != bMirror)
    {
        Mesh.ReverseOrientation(true);
        FlipNormalElements(Mesh);
    }
    if (bInitializeNormals) ZVMeshImportUtils::InitializePerVertexNormals(Mesh);
}

FAxisAlignedBox3d FZVAppImportMeshOp::ComputeContentBounds() const
{
    FAxisAlignedBox3d Bounds = FAxisAlignedBox3d::Empty();
    if (!Content) return Bounds;
    switch (Content->Format)
    {
    case EZVAppImportMeshFormatType::OBJFormat:
        for (size_t I = 0; I < Content->OBJData.Positions.size(); ++I)
        {
            const ZV::Vector3d& P = Content->OBJData.Positions[I];
            if (IsFinite(FVector3d(P.x, P.y, P.z))) Bounds.Contain(FVector3d(P.x, P.y, P.z));
        }
        break;
    case EZVAppImportMeshFormatType::STLFormat:
        for (size_t I = 0; I < Content->STLData.Triangles.size(); ++I)
        {
            const ZV::STLTriangle& T = Content->STLData.Triangles[I];
            for (const ZV::Vector3f* V : {&T.Vertex0, &T.Vertex1, &T.Vertex2})
            {
                if (IsFinite(ToVector(*V))) Bounds.Contain(ToVector(*V));
            }
        }
        break;
    case EZVAppImportMeshFormatType::GLTFFormat:
    case EZVAppImportMeshFormatType::GLBFormat:
    {
        const ZV::GLTF::Document& Document = Content->GLTFDocument;
        for (const ZV::GLTF::Mesh& Mesh : Document.meshes)
        {
            for (const ZV::GLTF::Primitive& Primitive : Mesh.primitives)
            {
                const auto It = Primitive.attributes.find("POSITION");
                if (It == Primitive.attributes.end() || It->second < 0 || size_t(It->second) >= Document.accessors.size()) continue;
                const ZV::GLTF::Accessor& Accessor = Document.accessors[size_t(It->second)];
                for (const auto* Limit : {&Accessor.min, &Accessor.max})
                {
                    if (!*Limit || (*Limit)->size() < 3) continue;
                    const FVector3d P((**Limit)[0], (**Limit)[1], (**Limit)[2]);
                    if (IsFinite(P)) Bounds.Contain(P);
                }
            }
        }
        break;
    }
    }
    return Bounds;
}

std::unique_ptr<FDynamicMeshOperator> FZVAppImportMeshOpFactory::MakeNewOperator()
{
    auto Op = std::make_unique<FZVAppImportMeshOp>();
    Op->Content = Content;
    if (Tool && Tool->TransformOptions)
    {
        const UZVAppImportMeshTool_TransformOptions& Options = *Tool->TransformOptions;
        Op->SourceUnits = Options.SourceUnits;
        Op->Scale = Options.Scale;
        Op->bInvert = Options.bInvert;
        Op->PivotLocation = Options.PivotLocation;
        Op->UpTransform = Options.UpTransform;
        Op->HandedTransform = Options.HandedTransform;
    }
    if (Tool && Tool->OBJFormatOptions)
    {
        Op->GroupMode = Tool->OBJFormatOptions->GroupMode;
        Op->bWeldVertices = Tool->OBJFormatOptions->bWeldVertices;
    }
    Op->SetResultTransform(FTransformSRT3d());
    return Op;
}
