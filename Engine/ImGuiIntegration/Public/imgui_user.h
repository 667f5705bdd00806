#pragma once

// Included by imgui.h at its end (IMGUI_INCLUDE_IMGUI_USER_H): the kit's compatibility layer.

#include "ImGuiCompat.h"
