#pragma once

// Independent checks of exported GLB files: the Khronos glTF validator (run with Node.js) and a
// tinygltf read whose images are decoded by our image wrappers.

#include <string>

namespace tinygltf
{
class Model;
}

namespace ExportMeshTest
{
/** Loads a GLB with tinygltf; false with the reader's error text in Error. */
bool LoadWithTinyGLTF(const std::string& Path, tinygltf::Model& Model, std::string& Error);

struct FValidatorReport
{
    /** False when Node.js or the validator package is missing: the caller skips. */
    bool bAvailable = false;
    /** False when the validator ran but its output could not be read. */
    bool bRan = false;
    int Errors = 0;
    int Warnings = 0;
    /** The error and warning lines, one per line, for the failure message. */
    std::string Details;
};

/** Runs the glTF validator installed by scripts/setup.sh (build/node-tools) on Path. */
FValidatorReport ValidateWithKhronosValidator(const std::string& Path);
} // namespace ExportMeshTest
