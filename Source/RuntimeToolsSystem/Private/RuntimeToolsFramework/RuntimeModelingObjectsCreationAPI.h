#pragma once

// The application's object-creation interface for modeling tools: a created mesh becomes a new mesh
// scene object with an "Add SceneObject" undo record. Textures cannot be created here, and the other
// kinds keep the engine's failure.

#include "ModelingObjectsCreationAPI.h"

class URuntimeModelingObjectsCreationAPI : public UModelingObjectsCreationAPI
{
    OBJECT_BODY(URuntimeModelingObjectsCreationAPI, UModelingObjectsCreationAPI)

    using UModelingObjectsCreationAPI::CreateMeshObject;
    using UModelingObjectsCreationAPI::CreateTextureObject;
    /** Failed_Unknown without a scene. */
    FCreateMeshObjectResult CreateMeshObject(const FCreateMeshObjectParams& CreateMeshParams) override;
    /** Always Failed_InvalidTexture, with no object. */
    FCreateTextureObjectResult CreateTextureObject(const FCreateTextureObjectParams& CreateTexParams) override;
    bool HasMoveVariants() const override { return false; }
};
