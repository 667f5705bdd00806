// The primary game module and the modeling interface module; neither has start-up work.

#include "Modules/ModuleManager.h"

IMPLEMENT_PRIMARY_GAME_MODULE(FDefaultGameModuleImpl, ZVModelGridApp, "Qelmark2");
IMPLEMENT_MODULE(FDefaultModuleImpl, ModelingUI);
