#pragma once

// FPrimitiveDrawInterface: where tools and gizmos draw their lines and points each frame. The
// application implements it (appending to its tool-drawing component); depth priority World is
// depth-tested with the scene, Foreground is drawn on top of it.

#include "CoreMinimal.h"

enum ESceneDepthPriorityGroup : uint8
{
    SDPG_World = 0,
    SDPG_Foreground = 1,
};

class HHitProxy;
class FDynamicPrimitiveResource;
class FTexture;
struct FMeshBatch;

class FPrimitiveDrawInterface
{
public:
    virtual ~FPrimitiveDrawInterface() = default;

    /** True while drawing for hit-proxy picking rather than for display. */
    virtual bool IsHitTesting() { return false; }
    virtual void SetHitProxy(HHitProxy* HitProxy) { (void)HitProxy; }
    virtual void RegisterDynamicResource(FDynamicPrimitiveResource* Resource) { (void)Resource; }
    /** A hint that this many lines follow. */
    virtual void AddReserveLines(uint8 DepthPriorityGroup, int32 NumLines, bool bDepthBiased = false,
                                 bool bThickLines = false)
    {
        (void)DepthPriorityGroup;
        (void)NumLines;
        (void)bDepthBiased;
        (void)bThickLines;
    }
    virtual void DrawSprite(const FVector& Position, float SizeX, float SizeY, const FTexture* Sprite,
                            const FLinearColor& Color, uint8 DepthPriorityGroup)
    {
        (void)Position;
        (void)SizeX;
        (void)SizeY;
        (void)Sprite;
        (void)Color;
        (void)DepthPriorityGroup;
    }
    /** Thickness in pixels (0: the thinnest line); bScreenSpace keeps it in pixels whatever the depth. */
    virtual void DrawLine(const FVector& Start, const FVector& End, const FLinearColor& Color, uint8 DepthPriorityGroup,
                          float Thickness = 0.0f, float DepthBias = 0.0f, bool bScreenSpace = false) = 0;
    virtual void DrawTranslucentLine(const FVector& Start, const FVector& End, const FLinearColor& Color,
                                     uint8 DepthPriorityGroup, float Thickness = 0.0f, float DepthBias = 0.0f,
                                     bool bScreenSpace = false)
    {
        DrawLine(Start, End, Color, DepthPriorityGroup, Thickness, DepthBias, bScreenSpace);
    }
    /** PointSize in pixels. */
    virtual void DrawPoint(const FVector& Position, const FLinearColor& Color, float PointSize,
                           uint8 DepthPriorityGroup) = 0;
    /** Returns the number of passes drawn. */
    virtual int32 DrawMesh(const FMeshBatch& Mesh) { (void)Mesh; return 0; }
};
