// Reading Wavefront OBJ files into engine dynamic meshes.
#pragma once

#include "Containers/String.h"
#include "DynamicMesh/DynamicMesh3.h"

namespace RTGUtils
{
// Reads the OBJ file at Path into Mesh, which should be empty (position k of the file then becomes
// vertex k). Faces are fanned into triangles of group 0; with bNormals / bTexCoords the file's normals
// and texture coordinates become elements of the primary normal / UV layer (v turned into 1 - v: the
// file counts v from the image's bottom row, meshes from its top), with bVertexColors the
// positions' colours (white where a line gives none) become per-vertex colours; bReverseOrientation
// reverses every triangle and flips its normals. Faces naming a position the file does not hold are
// skipped; a corner naming a normal or texture coordinate the file does not hold leaves that
// triangle without normals or UVs. Returns false, logging why and leaving Mesh untouched, when the
// path is not a regular file or the file cannot be opened or parsed.
bool ReadOBJMesh(const FString& Path, UE::Geometry::FDynamicMesh3& Mesh, bool bNormals, bool bTexCoords, bool bVertexColors,
                 bool bReverseOrientation);
} // namespace RTGUtils
