/*
 * Checks ApplyExportMeshTransform by running it on small meshes and comparing the result with a
 * separate, simpler calculation or with literal points. MakeTetrahedron supplies the source mesh,
 * Convert and the factors in UnitCases predict where positions and normals should land, and
 * ExpectNear does the tolerant comparison. Each case works on a mesh of its own, so no result
 * leaks into the next one. Further tests pin down when a scale counts as one and must change
 * nothing, and which names and values the export enums expose through reflection.
 */
#include "DynamicMesh/DynamicMesh3.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Tools/ExportMeshTransform.h"
#include "UObject/Class.h"
#include "UObject/Reflection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using namespace UE::Geometry;

// A closed tetrahedron with per-vertex normals and per-triangle normal elements.
FDynamicMesh3 MakeTetrahedron()
{
    // The true argument asks for per-vertex normals, which AppendVertex then fills from the vertex
    // info.
    FDynamicMesh3 Mesh(true);
    const FVector3d Corners[] = {{1, 2, 3}, {4, -1, 0.5}, {-2, 0.5, 1}, {0.3, 3, -2}};
    for (const FVector3d& Corner : Corners)
    {
        // The normal is the direction from the origin to the corner. No corner lies at the origin,
        // so each one normalises to unit length.
        Mesh.AppendVertex(FVertexInfo(Corner, FVector3f(Corner.GetSafeNormal())));
    }
    // Each of the six edges is used by two triangles in opposite directions, for example 0 to 1 in
    // the first and 1 to 0 in the third, which keeps the winding consistent and the surface
    // closed.
    for (const FIndex3i& Tri : {FIndex3i(0, 1, 2), FIndex3i(0, 2, 3), FIndex3i(0, 3, 1), FIndex3i(1, 3, 2)})
    {
        EXPECT_GE(Mesh.AppendTriangle(Tri), 0);
    }
    // The attribute set has to be enabled before the normal overlay below can be reached through
    // it.
    Mesh.EnableAttributes();
    FDynamicMeshNormalOverlay& Normals = *Mesh.Attributes()->PrimaryNormals();
    for (int32_t Tid : Mesh.TriangleIndicesItr())
    {
        const FVector3f N(Mesh.GetTriNormal(Tid));
        // Three new elements per triangle, 12 in all, so no normal is shared across an edge and
        // the overlay holds face normals that differ from the radial vertex normals.
        Normals.SetTriangle(Tid, FIndex3i(Normals.AppendElement(N), Normals.AppendElement(N), Normals.AppendElement(N)));
    }
    return Mesh;
}

// Mirror in X first, then Z up to Y up: (x, y, z) -> (x, z, -y).
FVector3d Convert(FVector3d V, bool bFlip, bool bZUpToYUp)
{
    // The mirror reverses handedness, while the axis change is a pure rotation about X. With both
    // flags (1, 2, 3) becomes (-1, 2, 3) and then (-1, 3, -2).
    if (bFlip) V.X = -V.X;
    return bZUpToYUp ? FVector3d(V.X, V.Z, -V.Y) : V;
}

void ExpectNear(const FVector3d& Actual, const FVector3d& Expected, double Tolerance)
{
    EXPECT_NEAR(Actual.X, Expected.X, Tolerance);
    EXPECT_NEAR(Actual.Y, Expected.Y, Tolerance);
    EXPECT_NEAR(Actual.Z, Expected.Z, Tolerance);
}

// Compares with exact equality rather than a tolerance, so even a rounding change from multiplying
// by almost one is caught.
void ExpectIdentical(const FDynamicMesh3& A, const FDynamicMesh3& B)
{
    for (int32_t Vid : A.VertexIndicesItr())
    {
        EXPECT_EQ(A.GetVertex(Vid), B.GetVertex(Vid));
        EXPECT_EQ(A.GetVertexNormal(Vid), B.GetVertexNormal(Vid));
    }
}

struct FUnitCase
{
    EExportMeshDestUnits Units;
    // Destination units per centimetre: 254 cm times 1 / 2.54 gives 100 inches.
    double Factor;
};
const FUnitCase UnitCases[] = {
    {EExportMeshDestUnits::Centimeters, 1.0},
    {EExportMeshDestUnits::Meters, 0.01},
    {EExportMeshDestUnits::Millimeters, 10.0},
    {EExportMeshDestUnits::Inches, 1.0 / 2.54},
    {EExportMeshDestUnits::Feet, 1.0 / 30.48},
};

TEST(ExportMeshTransform, EveryModeHandednessAndUnitCombination)
{
    // Kept const and copied for each of the 40 combinations, so the expected values come from
    // unchanged data.
    const FDynamicMesh3 Source = MakeTetrahedron();
    for (const bool bZUpToYUp : {false, true})
        for (const bool bFlip : {false, true})
            for (const FUnitCase& Unit : UnitCases)
                for (const double Scale : {1.0, -2.0})
                {
                    SCOPED_TRACE(testing::Message() << "up " << bZUpToYUp << " flip " << bFlip << " units "
                                                    << int(Unit.Units) << " scale " << Scale);
                    FDynamicMesh3 Mesh = Source;
                    ApplyExportMeshTransform(Mesh, bFlip, bZUpToYUp, Unit.Units, Scale);
                    // User scale and unit factor combine into one multiplier: -2 in metres gives
                    // -0.02.
                    const double S = Scale * Unit.Factor;
                    // Normals keep their unit length, so only the sign of the scale reaches them,
                    // not its size.
                    const double Sign = S < 0 ? -1.0 : 1.0;
                    for (int32_t Vid : Source.VertexIndicesItr())
                    {
                        ExpectNear(Mesh.GetVertex(Vid), Convert(Source.GetVertex(Vid), bFlip, bZUpToYUp) * S, 1e-9);
                        ExpectNear(FVector3d(Mesh.GetVertexNormal(Vid)),
                                   Convert(FVector3d(Source.GetVertexNormal(Vid)), bFlip, bZUpToYUp) * Sign, 1e-5);
                    }
                    const FDynamicMeshNormalOverlay& Normals = *Mesh.Attributes()->PrimaryNormals();
                    const FDynamicMeshNormalOverlay& SourceNormals = *Source.Attributes()->PrimaryNormals();
                    for (int32_t Tid : Source.TriangleIndicesItr())
                    {
                        EXPECT_EQ(Mesh.GetTriangle(Tid), Source.GetTriangle(Tid));
                        // Indices are kept, so a mirror turns the faces inside out and a point
                        // reflection (negative scale) does not.
                        ExpectNear(Mesh.GetTriNormal(Tid),
                                   Convert(Source.GetTriNormal(Tid), bFlip, bZUpToYUp) * (bFlip ? -1.0 : 1.0), 1e-6);
                        // One corner is enough here because MakeTetrahedron gives all three
                        // corners of a triangle the same normal.
                        const int32_t Element = Normals.GetTriangle(Tid).A;
                        ExpectNear(FVector3d(Normals.GetElement(Element)),
                                   Convert(FVector3d(SourceNormals.GetElement(Element)), bFlip, bZUpToYUp) * Sign, 1e-5);
                    }
                }
}

// Literal expected points check the axis conventions without relying on Convert, which could share
// a mistake with the transform.
TEST(ExportMeshTransform, KnownPoints)
{
    struct FCase
    {
        const char* Name;
        bool bFlip;
        bool bZUpToYUp;
        EExportMeshDestUnits Units;
        FVector3d Input;
        FVector3d Expected;
    };
    const FCase Cases[] = {
        {"mirror", true, false, EExportMeshDestUnits::Centimeters, {1, 2, 3}, {-1, 2, 3}},
        {"z up to y up", false, true, EExportMeshDestUnits::Centimeters, {0, 0, 5}, {0, 5, 0}},
        {"y becomes -z", false, true, EExportMeshDestUnits::Centimeters, {0, 1, 0}, {0, 0, -1}},
        {"mirror then rotate", true, true, EExportMeshDestUnits::Centimeters, {1, 2, 3}, {-1, 3, -2}},
        {"metres", false, false, EExportMeshDestUnits::Meters, {250, 0, 0}, {2.5, 0, 0}},
        {"feet", false, false, EExportMeshDestUnits::Feet, {30.48, 0, 0}, {1, 0, 0}},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        // A single vertex with no triangles and no attribute set, so the transform also has to
        // cope with a mesh that has no normal overlay.
        FDynamicMesh3 Mesh(true);
        Mesh.AppendVertex(FVertexInfo(Case.Input, FVector3f(1, 0, 0)));
        ApplyExportMeshTransform(Mesh, Case.bFlip, Case.bZUpToYUp, Case.Units, 1.0);
        ExpectNear(Mesh.GetVertex(0), Case.Expected, 1e-9);
    }
}

TEST(ExportMeshTransform, ScalesWithinTolerantOfOneLeaveTheMeshUntouched)
{
    struct FCase
    {
        EExportMeshDestUnits Units;
        double Scale;
        // Whether the total scale is far enough from one to be applied. Inches with 2.54 multiply
        // out to one and are skipped; 1e-9 off is skipped too, 1e-5 off is not. The value 9 names
        // no listed unit and is expected to act as factor 1.
        bool bApplied;
    };
    const FCase Cases[] = {
        {EExportMeshDestUnits::Centimeters, 1.0, false},
        {EExportMeshDestUnits::Inches, 2.54, false},
        {EExportMeshDestUnits::Centimeters, 1.0 + 1e-9, false},
        {EExportMeshDestUnits::Centimeters, 1.0 + 1e-5, true},
        {static_cast<EExportMeshDestUnits>(9), 1.0, false},
        {static_cast<EExportMeshDestUnits>(9), 3.0, true},
    };
    const FDynamicMesh3 Source = MakeTetrahedron();
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(testing::Message() << int(Case.Units) << " " << Case.Scale);
        FDynamicMesh3 Mesh = Source;
        // With mirror and axis change both off, the scale is the only thing that can alter the
        // mesh.
        ApplyExportMeshTransform(Mesh, false, false, Case.Units, Case.Scale);
        if (Case.bApplied)
        {
            // At a scale of 1.00001 the X of vertex 1 goes from 4 to 4.00004, far more than the
            // 1e-12 tolerance.
            ExpectNear(Mesh.GetVertex(1), Source.GetVertex(1) * Case.Scale, 1e-12);
            EXPECT_NE(Mesh.GetVertex(1), Source.GetVertex(1));
        }
        else
        {
            ExpectIdentical(Mesh, Source);
        }
    }
}

TEST(ExportMeshTransform, EnumerationsAreReflectedWithTheirValueNames)
{
    struct FCase
    {
        UEnum* Enum;
        // The position in the list is the expected numeric value, so reordering or inserting
        // enumerators fails the test.
        std::vector<const char*> Names;
    };
    const FCase Cases[] = {
        {StaticEnum<EExportMeshToolUpMode>(), {"Unmodified", "ZUpToYUp"}},
        {StaticEnum<EExportMeshHandedMode>(), {"Unmodified", "LHStoRHS"}},
        {StaticEnum<EExportMeshDestUnits>(), {"Centimeters", "Meters", "Millimeters", "Inches", "Feet"}},
        {StaticEnum<EZVExportMeshesToolTopologyMode>(), {"Triangles", "GroupsAsPolygons"}},
        {StaticEnum<EExportPreset>(), {"Maya", "Max", "ZBrush"}},
    };
    for (const FCase& Case : Cases)
    {
        // A fatal check, since the lines below dereference the pointer.
        ASSERT_NE(Case.Enum, nullptr);
        SCOPED_TRACE(Case.Enum->GetName());
        EXPECT_NE(Case.Enum->GetPathName().find("/Script/ZorvaneUEToolCore"), FString::npos);
        for (size_t Value = 0; Value < Case.Names.size(); ++Value)
        {
            EXPECT_EQ(Case.Enum->GetNameStringByValue(int64(Value)), Case.Names[Value]);
        }
    }
}
}
