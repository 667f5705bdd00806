#pragma once

// The scene's materials behind engine materials that a tool took from scene objects, slot by slot:
// tools see a mesh object's materials only as the engine materials it shows, so the material set of a
// result (a new object, or an input that takes the others' materials too) is found back through the
// objects that show them.

#include <vector>

class UMaterialInterface;
class UObject;
class UZVMaterialSet;
class UZVSceneSubsystem;

/** A new set under Outer whose entry I is the scene material that some mesh object shows as Materials[I]
    (null where none does, which shows the default surface); null when no entry is found. */
UZVMaterialSet* FindSceneMaterialsShowing(const UZVSceneSubsystem& Scene, const std::vector<UMaterialInterface*>& Materials, UObject* Outer);
