// The import preview's operator: one content record (OBJ, STL, glTF or GLB) becomes a dynamic mesh
// with the tool's units, axes, pivot, orientation and normals. The STL path welds a triangle soup of
// millions of facets; each of its passes runs in parallel over arrays that are not filled on
// allocation, and it hands the big scratch arrays to a worker to free.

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
#include <tbb/parallel_invoke.h>
#include <tbb/parallel_reduce.h>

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

constexpr size_t ParallelGrain = 16384;

/** Body(I) for every I in [0, Count), in parallel chunks. */
template <typename BodyType> void ParallelChunks(size_t Count, BodyType&& Body)
{
    tbb::parallel_for(tbb::blocked_range<size_t>(0, Count, ParallelGrain), [&](const tbb::blocked_range<size_t>& Range) {
        for (size_t I = Range.begin(); I != Range.end(); ++I) Body(I);
    });
}

/** The indices I in [0, Count) for which Keep(I) holds, in increasing order, into Out (room for
    Count entries); returns how many. Found in parallel chunks. */
template <typename KeepType> size_t SelectInOrder(size_t Count, int32* Out, KeepType&& Keep)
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
    tbb::parallel_for(size_t(0), NumChunks, [&](size_t C) {
        size_t Next = Before[C];
        for (size_t I = C * Chunk; I < ChunkEnd(C); ++I)
        {
            if (Keep(I)) Out[Next++] = int32(I);
        }
    });
    return Before[NumChunks];
}

/** The facets' corners, three per facet in file order, in one packed array. */
ZVMeshImportUtils::TUnfilledArray<FVector3f> PackCorners(const ZV::unsafe_vector<ZV::STLTriangle>& Facets)
{
    auto Corners = ZVMeshImportUtils::MakeUnfilledArray<FVector3f>(Facets.size() * 3);
    ParallelChunks(Facets.size(), [&](size_t F) {
        const ZV::STLTriangle& Facet = Facets[F];
        Corners[3 * F] = FVector3f(Facet.Vertex0.x, Facet.Vertex0.y, Facet.Vertex0.z);
        Corners[3 * F + 1] = FVector3f(Facet.Vertex1.x, Facet.Vertex1.y, Facet.Vertex1.z);
        Corners[3 * F + 2] = FVector3f(Facet.Vertex2.x, Facet.Vertex2.y, Facet.Vertex2.z);
    });
    return Corners;
}

/** The up-axis turn followed by the mirror: both only swap and negate coordinates. */
struct FAxisSwap
{
    bool bYUpToZUp = false;
    bool bMirror = false;
    FVector3d operator()(FVector3d P) const
    {
        // +90 degrees about X: Y-up content stands on Z.
        if (bYUpToZUp) P = FVector3d(P.X, -P.Z, P.Y);
        if (bMirror) P.X = -P.X;
        return P;
    }
    FVector3f operator()(FVector3f N) const
    {
        if (bYUpToZUp) N = FVector3f(N.X, -N.Z, N.Y);
        if (bMirror) N.X = -N.X;
        return N;
    }
};

FAxisSwap AxisSwapOf(EZVAppImportMeshUpMode Up, EZVAppImportMeshHandedMode Handed)
{
    return FAxisSwap{Up == EZVAppImportMeshUpMode::YUpToZUp, Handed == EZVAppImportMeshHandedMode::RHStoLHS};
}

void FlipNormalElements(FDynamicMesh3& Mesh)
{
    FDynamicMeshNormalOverlay* Normals = Mesh.HasAttributes() ? Mesh.Attributes()->PrimaryNormals() : nullptr;
    if (!Normals) return;
    for (int32 Element : Normals->ElementIndicesItr()) Normals->SetElement(Element, -Normals->GetElement(Element));
}

/** What the import does after the axis swap, before the normals: the pivot and the orientation. */
void ApplyPlacement(const FZVAppImportMeshOp& Op, FDynamicMesh3& Mesh)
{
    if (Op.PivotLocation != EZVAppImportMeshPivotMode::FromFile && Mesh.TriangleCount() > 0)
    {
        const FAxisAlignedBox3d Bounds = Mesh.GetBounds(true);
        const FVector3d Center = (Bounds.Min + Bounds.Max) * 0.5;
        const FVector3d Pivot = Op.PivotLocation == EZVAppImportMeshPivotMode::Center ? Center : FVector3d(Center.X, Center.Y, Bounds.Min.Z);
        MeshTransforms::Translate(Mesh, -Pivot);
    }
    // The mirror turns triangles inside out; bInvert asks for the opposite of what the file holds.
    const bool bMirror = Op.HandedTransform == EZVAppImportMeshHandedMode::RHStoLHS;
    if (Op.bInvert != bMirror)
    {
        Mesh.ReverseOrientation(true);
        FlipNormalElements(Mesh);
    }
}

/** The placement and, with bInitializeNormals, one normal per vertex. */
void ApplyPlacementAndNormals(const FZVAppImportMeshOp& Op, FDynamicMesh3& Mesh, bool bInitializeNormals)
{
    ApplyPlacement(Op, Mesh);
    if (bInitializeNormals) ZVMeshImportUtils::InitializePerVertexNormals(Mesh);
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
    // The up axis and the mirror only swap and negate coordinates: the builder applies them as it makes
    // the vertices and normals, instead of a pass over the built mesh.
    ZV::OBJBuildOptions Options{bWeldVertices, GroupMode};
    const FAxisSwap Swap = AxisSwapOf(UpTransform, HandedTransform);
    // Normals the file does not give are made by the builder when the placement leaves every vertex
    // and triangle where the builder put them.
    Options.bVertexNormals = PivotLocation == EZVAppImportMeshPivotMode::FromFile && bInvert == Swap.bMirror;
    if (Swap.bYUpToZUp || Swap.bMirror)
    {
        Options.PositionTransform = [Swap](const FVector3d& P) { return Swap(P); };
        Options.NormalTransform = [Swap](const FVector3f& N) { return Swap(N); };
    }
    FDynamicMesh3 Mesh;
    if (!ZVMeshImportUtils::BuildDynamicMeshFromOBJ(Content->OBJData, EffectiveScale, Options, Mesh)) return false;
    ApplyPlacementAndNormals(*this, Mesh, Mesh.Attributes()->PrimaryNormals()->ElementCount() == 0);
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
    using ZVMeshImportUtils::MakeUnfilledArray;
    using ZVMeshImportUtils::ReleaseInBackground;
    using ZVMeshImportUtils::TUnfilledArray;
    const auto& Facets = Content->STLData.Triangles;
    if (int64(Facets.size()) * 3 > MaxMeshVertices) return false;
    const size_t NumCorners = Facets.size() * 3;
    // The corners as the file holds them, in one packed array; a corner's position is the scaled
    // double of its floats.
    TUnfilledArray<FVector3f> CornerFloats = PackCorners(Facets);
    const auto Corner = [&](size_t C) { return FVector3d(CornerFloats[C].X, CornerFloats[C].Y, CornerFloats[C].Z) * EffectiveScale; };
    // The up axis and the mirror only swap and negate coordinates, which is exact: the vertices are
    // made with them, instead of in passes over the built mesh.
    const FAxisSwap Swap = AxisSwapOf(UpTransform, HandedTransform);
    // The facets that become triangles: those whose corners are all finite, in file order.
    TUnfilledArray<int32> FacetOfTriangle = MakeUnfilledArray<int32>(Facets.size());
    size_t NumTriangles = 0;
    const auto SelectFiniteFacets = [&] {
        NumTriangles = SelectInOrder(Facets.size(), FacetOfTriangle.get(), [&](size_t F) {
            return IsFinite(Corner(3 * F)) && IsFinite(Corner(3 * F + 1)) && IsFinite(Corner(3 * F + 2));
        });
    };

    // The soup's coincident edges are welded: coincident corners are joined first and the mesh is built
    // once; then shells that only touch at a point are split there again, which leaves joined exactly
    // what coincident edges join. Facets that the welded mesh cannot take (a third triangle on an
    // edge, a repeated facet, corners that coincide) keep corners of their own, as they would stay
    // open in the soup; those vertices follow the welded ones, in facet order.
    // A welded vertex is made for each cluster's first corner, in corner order; every corner of the
    // cluster then takes the vertex of that first one.
    const bool bWeld = Content->bSTLWeldVertices;
    TUnfilledArray<int32> FirstCorners, VertexOfCorner;
    size_t NumWelded = 0;
    if (bWeld)
    {
        std::vector<int32> Representative;
        // Both only read the corners: the selection's passes fill the clustering's idle workers.
        tbb::parallel_invoke(SelectFiniteFacets, [&] {
            ClusterCoincidentPoints(std::span<const FVector3f>(CornerFloats.get(), NumCorners), EffectiveScale, double(1e-6f), Representative);
        });
        FirstCorners = MakeUnfilledArray<int32>(NumCorners);
        NumWelded = SelectInOrder(NumCorners, FirstCorners.get(), [&](size_t C) { return size_t(Representative[C]) == C; });
        VertexOfCorner = MakeUnfilledArray<int32>(NumCorners);
        ParallelChunks(NumWelded, [&](size_t K) { VertexOfCorner[size_t(FirstCorners[K])] = int32(K); });
        ParallelChunks(NumCorners, [&](size_t C) {
            const size_t R = size_t(Representative[C]);
            if (R != C) VertexOfCorner[C] = VertexOfCorner[R];
        });
        ReleaseInBackground(Representative);
    }
    else
    {
        SelectFiniteFacets();
    }
    // Appends the positions of the corners CornerAt(K), K in [0, Count), in one bulk step that writes them
    // straight into the mesh; returns the first id.
    const auto AppendCornerVertices = [&](FDynamicMesh3& Mesh, size_t Count, auto&& CornerAt) {
        return Mesh.AppendVertices(Count, [&](size_t Begin, size_t End, FVector3d* Out) {
            for (size_t K = Begin; K < End; ++K) Out[K - Begin] = Swap(Corner(size_t(CornerAt(K))));
        });
    };
    // On a fresh mesh the welded vertices take ids 0, 1, ... in the order of FirstCorners.
    const auto AppendWeldedVertices = [&](FDynamicMesh3& Mesh) {
        AppendCornerVertices(Mesh, NumWelded, [&](size_t K) { return FirstCorners[K]; });
    };
    std::vector<FIndex3i> Triangles(NumTriangles);

    FDynamicMesh3 Mesh;
    std::vector<int32> Results;
    bool bAllTaken = false;
    if (bWeld)
    {
        AppendWeldedVertices(Mesh);
        ParallelChunks(NumTriangles, [&](size_t T) {
            const size_t F = size_t(FacetOfTriangle[T]);
            Triangles[T] = FIndex3i(VertexOfCorner[3 * F], VertexOfCorner[3 * F + 1], VertexOfCorner[3 * F + 2]);
        });
        Mesh.AppendTriangles(Triangles, {}, Results);
        bAllTaken = std::all_of(Results.begin(), Results.end(), [](int32 Tid) { return Tid >= 0; });
    }
    if (!bAllTaken)
    {
        // Rebuild with corners of their own for every refused (or, without welding, every) facet.
        if (bWeld)
        {
            ReleaseInBackground(Mesh);
            AppendWeldedVertices(Mesh);
        }
        // The corners of those triangles follow, three per triangle in triangle order.
        TUnfilledArray<int32> OwnTriangles = MakeUnfilledArray<int32>(NumTriangles);
        const size_t NumOwn = SelectInOrder(NumTriangles, OwnTriangles.get(), [&](size_t T) { return !bWeld || Results[T] < 0; });
        const int32 First = AppendCornerVertices(Mesh, 3 * NumOwn, [&](size_t K) {
            return 3 * size_t(FacetOfTriangle[size_t(OwnTriangles[K / 3])]) + K % 3;
        });
        ParallelChunks(NumOwn, [&](size_t K) {
            const int32 A = First + int32(3 * K);
            Triangles[size_t(OwnTriangles[K])] = FIndex3i(A, A + 1, A + 2);
        });
        Mesh.AppendTriangles(Triangles, {}, Results);
    }
    // The big scratch arrays go to a worker: returning them is off the path the preview waits on.
    ReleaseInBackground(CornerFloats);
    ReleaseInBackground(VertexOfCorner);
    ReleaseInBackground(FirstCorners);
    ReleaseInBackground(FacetOfTriangle);
    ReleaseInBackground(Triangles);
    ReleaseInBackground(Results);
    if (bWeld) ZVMeshImportUtils::SplitBowtieVertices(Mesh);
    // Corners of skipped facets may have made vertices that no triangle uses.
    if (Mesh.RemoveUnusedVertices() > 0) Mesh.CompactInPlace();
    // Both are enabled here, on one thread: their fills running beside the normals' first-touch passes
    // cost more than they save. The groups follow connectivity alone, which the placement keeps, and they
    // write only the triangles' groups, which the normals never read: the two run side by side, each
    // filling the other's idle workers.
    Mesh.EnableAttributes();
    Mesh.EnableTriangleGroups(0);
    ApplyPlacement(*this, Mesh);
    tbb::parallel_invoke([&Mesh] { ZVMeshImportUtils::SetGroupsFromConnectedTriangles(Mesh, false); },
                         [&Mesh] { ZVMeshImportUtils::InitializePerVertexNormals(Mesh); });
    Result = std::move(Mesh);
    return true;
}

void FZVAppImportMeshOp::ApplyImportTransforms(FDynamicMesh3& Mesh, bool bInitializeNormals) const
{
    const FAxisSwap Swap = AxisSwapOf(UpTransform, HandedTransform);
    if (Swap.bYUpToZUp || Swap.bMirror)
    {
        MeshTransforms::ApplyTransform(
            Mesh, [&Swap](const FVector3d& P) { return Swap(P); }, [&Swap](const FVector3f& N) { return Swap(N); });
    }
    ApplyPlacementAndNormals(*this, Mesh, bInitializeNormals);
}

FAxisAlignedBox3d FZVAppImportMeshOp::ComputeContentBounds() const
{
    FAxisAlignedBox3d Bounds = FAxisAlignedBox3d::Empty();
    if (!Content) return Bounds;
    switch (Content->Format)
    {
    case EZVAppImportMeshFormatType::OBJFormat:
    {
        // As for STL below: exact minima and maxima join to the serial bounds in any order.
        const auto& Positions = Content->OBJData.Positions;
        Bounds = tbb::parallel_reduce(
            tbb::blocked_range<size_t>(0, Positions.size(), ParallelGrain), Bounds,
            [&Positions](const tbb::blocked_range<size_t>& Range, FAxisAlignedBox3d Part) {
                for (size_t I = Range.begin(); I != Range.end(); ++I)
                {
                    const FVector3d P(Positions[I].x, Positions[I].y, Positions[I].z);
                    if (IsFinite(P)) Part.Contain(P);
                }
                return Part;
            },
            [](FAxisAlignedBox3d A, const FAxisAlignedBox3d& B) {
                A.Contain(B);
                return A;
            });
        break;
    }
    case EZVAppImportMeshFormatType::STLFormat:
    {
        // Minima and maxima are exact, so the bounds of parallel chunks join to the serial ones.
        const auto& Facets = Content->STLData.Triangles;
        Bounds = tbb::parallel_reduce(
            tbb::blocked_range<size_t>(0, Facets.size(), ParallelGrain), Bounds,
            [&Facets](const tbb::blocked_range<size_t>& Range, FAxisAlignedBox3d Part) {
                for (size_t I = Range.begin(); I != Range.end(); ++I)
                {
                    const ZV::STLTriangle& T = Facets[I];
                    for (const ZV::Vector3f* V : {&T.Vertex0, &T.Vertex1, &T.Vertex2})
                    {
                        if (IsFinite(ToVector(*V))) Part.Contain(ToVector(*V));
                    }
                }
                return Part;
            },
            [](FAxisAlignedBox3d A, const FAxisAlignedBox3d& B) {
                A.Contain(B);
                return A;
            });
        break;
    }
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
