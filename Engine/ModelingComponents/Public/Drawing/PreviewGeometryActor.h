#pragma once

// APreviewGeometryActor: a bare actor that holds temporary drawing components of a tool (line sets,
// wireframes); its root is a plain scene component that places them.

#include "GameFramework/Actor.h"

class APreviewGeometryActor : public AActor
{
    OBJECT_BODY(APreviewGeometryActor, AActor)

    APreviewGeometryActor();
};
