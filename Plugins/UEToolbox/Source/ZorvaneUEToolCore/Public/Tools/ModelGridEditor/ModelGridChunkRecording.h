#pragma once

// The ModelGrid editor's chunk recordings: the grid mesher's flat chunk meshes, written into a
// preview column's dynamic mesh in one pass. They are the engine-side recordings that the grid
// conversion uses as well, under the names the editor knows them by, so both write meshes alike.

#include "ZVModelGridChunkRecording.h"

using FModelGridChunkRecording = FZVModelGridChunkRecording;
using FModelGridChunkRecordingFactory = FZVModelGridChunkRecordingFactory;
using FModelGridChunkRecordingWriter = FZVModelGridChunkRecordingWriter;
