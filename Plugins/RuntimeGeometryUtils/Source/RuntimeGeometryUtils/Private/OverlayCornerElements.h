// TOverlayCornerElements: the overlay element a triangle corner should use for a file's attribute index.
#pragma once

#include "DynamicMesh/DynamicMeshOverlay.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace RTGUtils
{
// OBJ files share one normal or texture coordinate between corners of different positions (a flat
// face names one normal for all its corners), while an overlay element serves a single vertex. The
// first vertex that uses file index k gets element k itself; every other vertex gets its own copy,
// made once and reused.
template <typename OverlayType> class TOverlayCornerElements
{
public:
    // Overlay already holds one element per file index, 0 .. FileElementCount - 1.
    TOverlayCornerElements(OverlayType& InOverlay, int32_t FileElementCount)
        : Overlay(InOverlay), FirstVertexOfIndex(size_t(FileElementCount), -1)
    {
    }

    // True when the file index names an element the file defined.
    bool IsFileIndex(int32_t Index) const
    {
        return Index >= 0 && size_t(Index) < FirstVertexOfIndex.size() && Overlay.IsElement(Index);
    }

    // The element for a corner at VertexID naming file index Index (which IsFileIndex accepted).
    int32_t ElementFor(int32_t Index, int32_t VertexID)
    {
        int32_t& FirstVertex = FirstVertexOfIndex[size_t(Index)];
        if (FirstVertex < 0 || FirstVertex == VertexID)
        {
            FirstVertex = VertexID;
            return Index;
        }
        const uint64_t Key = (uint64_t(uint32_t(Index)) << 32) | uint32_t(VertexID);
        const auto Found = VertexCopies.find(Key);
        if (Found != VertexCopies.end()) return Found->second;
        const int32_t Copy = Overlay.AppendElement(Overlay.GetElement(Index));
        VertexCopies.emplace(Key, Copy);
        return Copy;
    }

private:
    OverlayType& Overlay;
    std::vector<int32_t> FirstVertexOfIndex;
    std::unordered_map<uint64_t, int32_t> VertexCopies;
};
} // namespace RTGUtils
