#pragma once

// Triangle-ID views of a mesh: which triangle each pixel of a view shows, so that an image mask
// drawn over the view maps onto exactly the triangles under it. This is the renderer's ID pass
// computed on the CPU: the same projection as the drawn frame (pixel centres, depth test, both
// faces), in parallel over bands of rows, with no window or GPU needed, so headless runs and the
// drawn window agree on every pixel a triangle covers.

#include "CoreMinimal.h"
#include "DynamicMesh/DynamicMesh3.h"
#include "SceneView.h"

#include <vector>

/** The triangle IDs of a view: Width × Height entries, row 0 at the top, -1 where no triangle is. */
struct FTriangleIdImage
{
    FIntPoint Size = FIntPoint(0, 0);
    std::vector<int32> Ids;
};

/** Renders Mesh, placed by Transform, into View's viewport. Triangles with a corner behind the near
    plane are left out (the views this serves frame the mesh in front of the camera). */
FTriangleIdImage CaptureTriangleIds(const UE::Geometry::FDynamicMesh3& Mesh, const FTransform& Transform,
                                    const FSceneViewDesc& View);

/** The triangles whose visible pixels lie inside Mask (a byte per pixel of the ID image's size,
    inside when above 127) for at least MinShare of their pixels, in ascending order. A mask of
    another size selects nothing. */
std::vector<int32> MaskToTriangles(const FTriangleIdImage& Image, const std::vector<uint8>& Mask, double MinShare = 0.5);
