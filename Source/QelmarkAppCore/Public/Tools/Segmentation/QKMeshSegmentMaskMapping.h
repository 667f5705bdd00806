#pragma once

// From segmentation masks back to mesh triangles. Every vertex, edge midpoint and triangle centroid
// of a mesh is projected into the mask image with the view the image was captured with, sampled
// bilinearly, and zeroed where the mesh hides it from the camera; a triangle is selected when its
// seven samples add up to at least a vote threshold (4 of 7 by default), so a triangle half inside
// a mask's border goes with the side that holds most of it. Edge samples are taken once and shared
// by both triangles, occlusion rays are cast only where a mask is set, and the three passes run in
// parallel over element IDs, each writing only its own entries of the caller's scratch buffers.

#include "CoreMinimal.h"
#include "Image/Image.h"
#include "SceneView/ZVSceneViewInfo.h"

#include <unordered_set>
#include <vector>

namespace UE::Geometry
{
class FDynamicMesh3;
class FDynamicMeshAABBTree3;
} // namespace UE::Geometry

namespace QK
{
/** Per element ID: the vertex and edge-midpoint samples and the triangle votes of one mapping.
    Kept by the caller so repeated mappings allocate nothing; grown to the mesh's ID spaces as needed. */
struct FSegmentMaskScratch
{
    std::vector<float> VertexScores;
    std::vector<float> EdgeScores;
    std::vector<uint8> TriangleVotes;

    void Resize(const UE::Geometry::FDynamicMesh3& Mesh);
};

/** Where the masks lie in the view: image pixel (x, y) covers viewport pixels Origin + (x, y) × Factor. */
struct FSegmentMaskFrame
{
    FIntPoint Origin = FIntPoint(0, 0);
    int32 Factor = 1;
    /** The masks' size; masks of another size (or whose bytes do not fit) contribute nothing. */
    FIntPoint Size = FIntPoint(0, 0);
};

/** Adds to OutSet (not cleared) every triangle of Mesh, placed in the world by Transform, whose
    votes over Masks (G8 images) reach VoteThreshold as seen from View. Spatial must be Mesh's tree.
    Does nothing without masks or with a non-positive size or factor. */
void MapSegmentMasksToTriangles(const UE::Geometry::FDynamicMesh3& Mesh, const UE::Geometry::FDynamicMeshAABBTree3& Spatial,
                                const FTransform& Transform, const FZVSceneViewInfo& View, const std::vector<const FImage*>& Masks,
                                const FSegmentMaskFrame& Frame, float VoteThreshold, FSegmentMaskScratch& Scratch,
                                std::unordered_set<int32>& OutSet);
} // namespace QK
