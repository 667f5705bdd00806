#pragma once

// FSceneInterface: what a renderer's scene offers to the world; primitives with render state
// enter and leave it. A world without a scene (headless, null renderer) draws nothing.

class UPrimitiveComponent;

class FSceneInterface
{
public:
    virtual ~FSceneInterface() = default;
    virtual void AddPrimitive(UPrimitiveComponent* Primitive) = 0;
    virtual void RemovePrimitive(UPrimitiveComponent* Primitive) = 0;
    virtual void UpdatePrimitiveTransform(UPrimitiveComponent* Primitive) = 0;
};
