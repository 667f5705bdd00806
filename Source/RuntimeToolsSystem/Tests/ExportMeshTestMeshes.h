#pragma once

// Meshes and materials for the export tests.

#include "DynamicMesh/DynamicMesh3.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Generators/GridBoxMeshGenerator.h"
#include "MeshScene/ZVMaterial.h"
#include "UObject/Package.h"

namespace ExportMeshTest
{
using UE::Geometry::FDynamicMesh3;

/** A box of half-size Extent with split normals and one UV island per face. With NumMaterials 1
    every triangle has material ID 0; with 2 the first six have 0 and the others 1; with 0 the mesh
    has no material IDs. */
inline FDynamicMesh3 MakeBox(double Extent = 50.0, int32 NumMaterials = 0)
{
    UE::Geometry::FMinimalBoxMeshGenerator Generator;
    Generator.Box = UE::Geometry::FOrientedBox3d(FVector3d(0, 0, 0), FVector3d(Extent, Extent, Extent));
    FDynamicMesh3 Mesh(&Generator.Generate());
    if (NumMaterials > 0)
    {
        Mesh.Attributes()->EnableMaterialID();
        for (int32 Triangle : Mesh.TriangleIndicesItr())
        {
            Mesh.Attributes()->GetMaterialID()->SetValue(Triangle, Triangle < 6 ? 0 : NumMaterials - 1);
        }
    }
    return Mesh;
}

/** Two triangles of a square in the XY plane, counter-clockwise seen from +Z, in polygroup 0, without
    attributes. */
inline FDynamicMesh3 MakeBareSquare(double Size = 100.0)
{
    FDynamicMesh3 Mesh;
    Mesh.EnableTriangleGroups(0);
    Mesh.AppendVertex(FVector3d(0, 0, 0));
    Mesh.AppendVertex(FVector3d(Size, 0, 0));
    Mesh.AppendVertex(FVector3d(Size, Size, 0));
    Mesh.AppendVertex(FVector3d(0, Size, 0));
    Mesh.AppendTriangle(0, 1, 2);
    Mesh.AppendTriangle(0, 2, 3);
    return Mesh;
}

/** A flat square ring in one polygroup: a face with two boundary loops, which cannot become a
    simple polygon. */
inline FDynamicMesh3 MakeRingInOneGroup()
{
    FDynamicMesh3 Mesh;
    Mesh.EnableTriangleGroups(0);
    const double Outer = 100, Inner = 50;
    const FVector3d Corners[8] = {{-Outer, -Outer, 0}, {Outer, -Outer, 0}, {Outer, Outer, 0}, {-Outer, Outer, 0},
                                  {-Inner, -Inner, 0}, {Inner, -Inner, 0}, {Inner, Inner, 0}, {-Inner, Inner, 0}};
    for (const FVector3d& Corner : Corners)
    {
        Mesh.AppendVertex(Corner);
    }
    for (int32 Side = 0; Side < 4; ++Side)
    {
        const int32 Next = (Side + 1) % 4;
        Mesh.AppendTriangle(UE::Geometry::FIndex3i(Side, Next, 4 + Next), 0);
        Mesh.AppendTriangle(UE::Geometry::FIndex3i(Side, 4 + Next, 4 + Side), 0);
    }
    return Mesh;
}

/** A BGRA8 sRGB image whose pixel (x, y) is (blue x*16, green y*16, red 200, alpha 255). */
inline FImage MakeGradientImage(int32 Width, int32 Height)
{
    FImage Image(Width, Height, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    for (int32 Y = 0; Y < Height; ++Y)
    {
        for (int32 X = 0; X < Width; ++X)
        {
            uint8* Pixel = &Image.RawData[size_t(Y * Width + X) * 4];
            Pixel[0] = uint8(X * 16);
            Pixel[1] = uint8(Y * 16);
            Pixel[2] = 200;
            Pixel[3] = 255;
        }
    }
    return Image;
}

inline UZVMaterial* MakeMaterial(const FString& Name, int32 ImageWidth, int32 ImageHeight)
{
    UZVMaterial* Material = NewObject<UZVMaterial>(GetTransientPackage());
    Material->Name = Name;
    Material->Metallic = 0.25f;
    Material->Roughness = 0.75f;
    if (ImageWidth > 0 && ImageHeight > 0)
    {
        Material->BaseColorImage = MakeGradientImage(ImageWidth, ImageHeight);
    }
    return Material;
}

inline UZVMaterialSet* MakeMaterialSet(std::vector<UZVMaterial*> Materials)
{
    UZVMaterialSet* Set = NewObject<UZVMaterialSet>(GetTransientPackage());
    for (UZVMaterial* Material : Materials)
    {
        Set->Materials.push_back(Material);
    }
    return Set;
}
} // namespace ExportMeshTest
