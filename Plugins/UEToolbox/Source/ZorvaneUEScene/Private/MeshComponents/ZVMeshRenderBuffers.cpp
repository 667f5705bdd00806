/*
 * Turns a mesh's triangle corners into indexed vertex streams and frees them on the render thread.
 * Build first checks the mesh, then walks the corners in order, reusing a recent vertex when
 * position and attributes match and appending a packed one otherwise. Upload must follow a
 * successful Build, and the streams must stay unchanged until it has run.
 */
#include "MeshComponents/ZVMeshRenderBuffers.h"

#include "Rendering/RenderCommands.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int32 CacheSlots = 32;

struct FCornerAttributes
{
    ZV::Vector3f Normal{0.0f, 0.0f, 1.0f};
    ZV::Vector2f UV{0.0f, 0.0f};
    std::array<uint8, 4> Color{255, 255, 255, 255};

    bool operator==(const FCornerAttributes& Other) const
    {
        return Normal.x == Other.Normal.x && Normal.y == Other.Normal.y && Normal.z == Other.Normal.z &&
               UV.x == Other.UV.x && UV.y == Other.UV.y && Color == Other.Color;
    }
};

// The most recent render vertex made for one position. An index of -1 marks an unused slot and
// matches no corner, since checked indices are never negative.
struct FCacheSlot
{
    int32 PositionIndex = -1;
    uint32 RenderVertex = 0;
    FCornerAttributes Attributes;
};

int8 PackUnit(float Value)
{
    // Rounds to the nearest step and keeps the range symmetric: 0.5 gives 64, and -1 gives -127,
    // so -128 is never produced.
    return int8(std::clamp(std::lround(Value * 127.0f), -127l, 127l));
}

ZV::Vector3f Cross(const ZV::Vector3f& A, const ZV::Vector3f& B)
{
    return {A.y * B.z - A.z * B.y, A.z * B.x - A.x * B.z, A.x * B.y - A.y * B.x};
}

// Build indexes the mesh without further checks, so everything it reads must be proved in range
// here.
bool IsWellFormed(const ZV::DenseMesh& Mesh)
{
    const size_t Corners = Mesh.TriangleCount() * 3;
    auto FitsCorners = [Corners](size_t Count) { return Count == 0 || Count == Corners; };
    if (!FitsCorners(Mesh.CornerNormals.count()) || !FitsCorners(Mesh.CornerUVs.count()) || !FitsCorners(Mesh.CornerColors.count()))
    {
        return false;
    }
    // Render indices are 32-bit.
    if (Corners > size_t(UINT32_MAX))
    {
        return false;
    }
    const int64 VertexCount = int64(Mesh.VertexCount());
    return std::all_of(Mesh.Triangles.begin(), Mesh.Triangles.end(), [VertexCount](const ZV::Index3i& T) {
        return T.a >= 0 && T.b >= 0 && T.c >= 0 && T.a < VertexCount && T.b < VertexCount && T.c < VertexCount;
    });
}

FCornerAttributes CornerAttributes(const ZV::DenseMesh& Mesh, size_t Corner)
{
    FCornerAttributes Attributes;
    if (!Mesh.CornerNormals.empty())
    {
        Attributes.Normal = Mesh.CornerNormals[Corner];
    }
    if (!Mesh.CornerUVs.empty())
    {
        Attributes.UV = Mesh.CornerUVs[Corner];
    }
    if (!Mesh.CornerColors.empty())
    {
        Attributes.Color = Mesh.CornerColors[Corner];
    }
    return Attributes;
}
}

FPackedTangentUVVertex PackTangentFrame(const ZV::Vector3f& N, const ZV::Vector2f& UV)
{
    ZV::Vector3f X, Y;
    // Branching on the sign of N.z keeps each denominator at 1 or more for a unit normal; a single
    // formula would divide by zero at one of the poles.
    if (N.z >= 0.0f)
    {
        const float A = 1.0f / (1.0f + N.z);
        X = {1.0f - N.x * N.x * A, -N.x * N.y * A, -N.x};
        Y = {-N.x * N.y * A, 1.0f - N.y * N.y * A, -N.y};
    }
    else
    {
        const float A = 1.0f / (1.0f - N.z);
        X = {1.0f - N.x * N.x * A, -N.x * N.y * A, N.x};
        Y = {N.x * N.y * A, N.y * N.y * A - 1.0f, -N.y};
    }
    const ZV::Vector3f ZCrossX = Cross(N, X);
    // The sign of dot(cross(N, X), Y) tells which way Y points. For N = (0, 0, 1), X is (1, 0, 0)
    // and Y is (0, 1, 0), so the result is 1 and 127 is stored.
    const float Handedness = ZCrossX.x * Y.x + ZCrossX.y * Y.y + ZCrossX.z * Y.z;
    FPackedTangentUVVertex Packed;
    Packed.TangentX[0] = PackUnit(X.x);
    Packed.TangentX[1] = PackUnit(X.y);
    Packed.TangentX[2] = PackUnit(X.z);
    Packed.TangentX[3] = 0;
    Packed.TangentZ[0] = PackUnit(N.x);
    Packed.TangentZ[1] = PackUnit(N.y);
    Packed.TangentZ[2] = PackUnit(N.z);
    Packed.TangentZ[3] = Handedness < 0.0f ? int8(-127) : int8(127);
    Packed.UV[0] = UV.x;
    Packed.UV[1] = UV.y;
    return Packed;
}

bool FZVMeshRenderBuffers::Build(const ZV::DenseMesh& Mesh)
{
    Positions.clear();
    TangentsUVs.clear();
    Colors.clear();
    Indices.clear();
    TriangleCount = 0;
    // The streams are cleared before this check, so a refused mesh leaves nothing from an earlier
    // build.
    if (!IsWellFormed(Mesh))
    {
        return false;
    }
    const size_t CornerCount = Mesh.TriangleCount() * 3;
    Indices.resize(CornerCount);
    // One vertex per corner is the worst case, when nothing is shared.
    Positions.reserve(CornerCount);
    TangentsUVs.reserve(CornerCount);
    Colors.reserve(CornerCount);

    std::array<FCacheSlot, CacheSlots> Cache;
    int32 InsertCursor = 0;
    // Two triangles (0, 1, 2) and (0, 2, 3) with equal attributes give four vertices and the
    // indices 0, 1, 2, 0, 2, 3.
    for (size_t Corner = 0; Corner < CornerCount; ++Corner)
    {
        const ZV::Index3i& Triangle = Mesh.Triangles[Corner / 3];
        const int32 PositionIndex = (Corner % 3 == 0) ? Triangle.a : (Corner % 3 == 1) ? Triangle.b : Triangle.c;
        const FCornerAttributes Attributes = CornerAttributes(Mesh, Corner);

        FCacheSlot* Found = nullptr;
        for (FCacheSlot& Slot : Cache)
        {
            // A position occupies at most one slot, so the first match is the only one.
            if (Slot.PositionIndex == PositionIndex)
            {
                Found = &Slot;
                break;
            }
        }
        if (Found && Found->Attributes == Attributes)
        {
            Indices[Corner] = Found->RenderVertex;
            continue;
        }
        const uint32 NewVertex = uint32(Positions.size());
        const ZV::Vector3d& P = Mesh.Positions[size_t(PositionIndex)];
        Positions.emplace_back(float(P.x), float(P.y), float(P.z));
        TangentsUVs.push_back(PackTangentFrame(Attributes.Normal, Attributes.UV));
        Colors.push_back(Attributes.Color);
        Indices[Corner] = NewVertex;

        // When only the attributes differ, the position's own slot is overwritten, which keeps
        // positions unique in the cache. A new position takes the slot at the cursor, so the 33rd
        // distinct one evicts the first.
        FCacheSlot* Target = Found;
        if (!Target)
        {
            Target = &Cache[size_t(InsertCursor)];
            InsertCursor = (InsertCursor + 1) % CacheSlots;
        }
        *Target = FCacheSlot{PositionIndex, NewVertex, Attributes};
    }
    TriangleCount = int32(Mesh.TriangleCount());
    return true;
}

void DestroyRenderBuffers(std::unique_ptr<FZVMeshRenderBuffers> Buffers)
{
    if (!Buffers)
    {
        return;
    }
    if (IsInRenderingThread())
    {
        Buffers->Release();
        return;
    }
    // The command owns the buffers, so they live until Release has run and are destroyed along
    // with it.
    ENQUEUE_RENDER_COMMAND(FMeshRenderBuffers_DestroyBuffers)([Owned = std::move(Buffers)](FRHICommandListImmediate&) {
        Owned->Release();
    });
}
