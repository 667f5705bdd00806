#pragma once

// The headless application with the "Select" tool registered and a made mesh facing the camera: a
// 200 × 200 grid of 10 × 10 cells in the plane x = 0, two triangles per cell, so pixels, world
// points and triangle IDs map onto each other exactly (see CellTriangles and PixelAt).

#include "ToolsFrameworkFixture.h"

#include "DynamicMesh/DynamicMesh3.h"
#include "InteractiveToolManager.h"
#include "MeshScene/DynamicMeshSO.h"
#include "Tools/Selection/QKMeshSelectionTool.h"

#include <algorithm>
#include <vector>

class FMeshSelectionFixture : public FToolsFrameworkFixture
{
protected:
    using FDynamicMesh3 = UE::Geometry::FDynamicMesh3;
    static constexpr int32 Cells = 10;

    void SetUp() override
    {
        FToolsFrameworkFixture::SetUp();
        GetMutableDefault<UQKMeshSelectionToolProperties>()->CachedPropertiesMap.clear();
        Tools->GetToolManager()->RegisterToolTypeWithInfo(GetMutableDefault<UQKMeshSelectionTool>(), "Select",
                                                          NewObject<UQKMeshSelectionToolBuilder>(GetTransientPackage()));
        Grid = MakeGrid();
        Object = AddMesh(Grid);
        Scene->SetSelected(Object, false, true);
    }

    /** Cell (Row, Column) spans y in [-100 + 20 Column, -80 + 20 Column] and z likewise by Row; its
        triangles are 2 (10 Row + Column) (below its diagonal) and that plus 1 (above it). */
    static FDynamicMesh3 MakeGrid()
    {
        FDynamicMesh3 Mesh;
        for (int32 Row = 0; Row <= Cells; ++Row)
            for (int32 Column = 0; Column <= Cells; ++Column)
                Mesh.AppendVertex(FVector(0, -100 + 20.0 * Column, -100 + 20.0 * Row));
        for (int32 Row = 0; Row < Cells; ++Row)
            for (int32 Column = 0; Column < Cells; ++Column)
            {
                const int32 A = Row * (Cells + 1) + Column;
                Mesh.AppendTriangle(A, A + 1, A + Cells + 2);
                Mesh.AppendTriangle(A, A + Cells + 2, A + Cells + 1);
            }
        return Mesh;
    }
    static std::vector<int32> CellTriangles(int32 Row, int32 Column)
    {
        const int32 First = 2 * (Row * Cells + Column);
        return {First, First + 1};
    }
    /** The pixel that shows the grid point (y, z): the camera is 500 in front with a 90 degree view
        over 800 × 600 pixels, and pixel rays pass through pixel centres. */
    static FVector2D PixelAt(double Y, double Z) { return FVector2D(400 + 0.8 * Y - 0.5, 300 - 0.8 * Z - 0.5); }

    UDynamicMeshSO* AddMesh(const FDynamicMesh3& Mesh)
    {
        return Scene->CreateDynamicMeshSO([&](UDynamicMeshSO* Created) { Created->InitializeFromMesh(App->GetWorld(), Mesh); });
    }
    UQKMeshSelectionTool* Begin(EQKMeshSelectionBrushMode Mode, float AdaptiveSize)
    {
        auto* Tool = Cast<UQKMeshSelectionTool>(Tools->BeginToolByName("Select"));
        if (Tool)
        {
            Tool->Settings->BrushType = Mode;
            Tool->Settings->BrushSize.AdaptiveSize = AdaptiveSize;
            Frame();
        }
        return Tool;
    }
    static std::vector<int32> Selected(UDynamicMeshSO* Target)
    {
        std::vector<int32> Triangles;
        Target->GetSelectedTriangles(Triangles);
        std::sort(Triangles.begin(), Triangles.end());
        return Triangles;
    }
    static std::vector<int32> Sorted(std::vector<int32> Triangles)
    {
        std::sort(Triangles.begin(), Triangles.end());
        return Triangles;
    }
    /** A left-button stroke through Points (pressed at the first, released at the last). */
    void Stroke(const std::vector<FVector2D>& Points)
    {
        Press("LeftMouseButton", Points.front());
        for (size_t Index = 1; Index < Points.size(); ++Index)
            Move(Points[Index]);
        Release("LeftMouseButton", Points.back());
        Frame();
    }
    /** Press at From, move in Steps frames to To, release: every step 1/Steps of the way. */
    void StepDrag(const char* Button, FVector2D From, FVector2D To, int32 Steps)
    {
        std::vector<FVector2D> Points;
        for (int32 Step = 0; Step <= Steps; ++Step)
            Points.push_back(From + (To - From) * (double(Step) / Steps));
        Press(Button, Points.front());
        for (size_t Index = 1; Index < Points.size(); ++Index)
            Move(Points[Index]);
        Release(Button, Points.back());
        Frame();
    }

    /** Holds or lets go of a key; the next frame reports it to the behaviours. */
    void Hold(const char* Key)
    {
        KeyDown(Key);
        Frame();
    }
    void LetGo(const char* Key)
    {
        KeyUp(Key);
        Frame();
    }
    /** Where the undo history stands: the number of steps that undo can take back. */
    int32 Position() const { return History()->GetCurrentIndex(); }

    FDynamicMesh3 Grid;
    UDynamicMeshSO* Object = nullptr;
};
