#pragma once

// The palette's tools: one row per tool with its display name (also the name it is started by), its
// classes, sort key and palette tabs, registered in row order.

#include "CoreMinimal.h"

#include <span>

class UClass;
class UInteractiveToolBuilder;
class UZVToolManager;

struct FAppToolRow
{
    const char* DisplayName;
    UClass* (*ToolClass)();
    UClass* (*BuilderClass)();
    int32 SortKey;
    /** Palette tabs: 1 "Model", 2 "Texture", 3 both. */
    uint8 Category;
    /** Settings the builder needs before it builds its first tool; may be null. */
    void (*ConfigureBuilder)(UInteractiveToolBuilder& Builder) = nullptr;
};

/** The application's tool rows, in registration order. */
std::span<const FAppToolRow> GetAppToolRows();

/** For each row: a builder of the row's class (outer: the transient package), configured, registered
    with the tool class's default object, name, category and sort key. Nothing without a manager. */
void RegisterAppToolRows(UZVToolManager* ToolManager, std::span<const FAppToolRow> Rows = GetAppToolRows());
