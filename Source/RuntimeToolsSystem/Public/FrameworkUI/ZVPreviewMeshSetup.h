#pragma once

// The common set-up of an interactive tool's preview mesh, called right after the tool creates it.

class UPreviewMesh;

/** Gives Preview's dynamic-mesh component barycentric coordinates in UV channel 1 and no
    colour-mode material, plus flat shading and face-group colours on request; when
    bUseSelectedMaterial, replaces the preview's materials by the scene's selection material
    (even when the component is missing or of another class). A null Preview does nothing. */
void ConfigurePreviewMeshComponent(UPreviewMesh* Preview, bool bUseSelectedMaterial, bool bFlatShading,
                                   bool bGroupColors);
