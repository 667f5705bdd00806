#pragma once

// Tool targets that accept an edited FMeshDescription as their mesh.

#include "MeshDescription/MeshDescription.h"
#include "UObject/Class.h"

#include <functional>

class UMeshDescriptionCommitter : public UInterface
{
    OBJECT_BODY(UMeshDescriptionCommitter, UInterface)
};

class IMeshDescriptionCommitter
{
public:
    struct FCommitterParams
    {
        /** The description to edit in place; it starts as a copy of the target's current one. */
        FMeshDescription* MeshDescriptionOut = nullptr;
    };
    using FCommitter = std::function<void(const FCommitterParams&)>;

    virtual ~IMeshDescriptionCommitter() = default;
    /** Runs Committer on a copy of the target's description, then makes the result the target's mesh. */
    virtual void CommitMeshDescription(const FCommitter& Committer) = 0;
    /** Makes Description (moved in) the target's mesh. */
    virtual void CommitMeshDescription(FMeshDescription&& Description)
    {
        CommitMeshDescription([&Description](const FCommitterParams& Params) { *Params.MeshDescriptionOut = std::move(Description); });
    }
    virtual void CommitMeshDescription(const FMeshDescription& Description)
    {
        CommitMeshDescription([&Description](const FCommitterParams& Params) { *Params.MeshDescriptionOut = Description; });
    }
};
