#pragma once

// FPrimitiveSceneProxy: what the renderer draws for one primitive component. Made on the game thread
// by the component's CreateSceneProxy; its GPU data is written by render commands.

#include "CoreMinimal.h"

class UPrimitiveComponent;
struct FMeshDrawContext;

class FPrimitiveSceneProxy
{
public:
    explicit FPrimitiveSceneProxy(UPrimitiveComponent* InComponent) : Component(InComponent) {}
    virtual ~FPrimitiveSceneProxy() = default;

    /** Draws the proxy's opaque (bTranslucentPass false) or translucent parts. */
    virtual void Draw(const FMeshDrawContext& Context, bool bTranslucentPass) = 0;
    /** Frees GPU data; called from a render command before the proxy is deleted. */
    virtual void ReleaseResources() {}

    FMatrix LocalToWorld;
    bool bVisible = true;
    /** The component's custom primitive data float 0 is above 0.5: materials that read the
        selection highlight show it. Refreshed every frame, so selecting rebuilds nothing. */
    bool bSelectionHighlight = false;

protected:
    UPrimitiveComponent* Component = nullptr;
};
