// The reflected class of the headless tool fixture's game mode, once for this test program (the
// fixture header is shared with the scene tools' tests, which register it in their own program).

#include "ToolsFrameworkFixture.h"

#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(AToolsTestGameMode, "ZorvaneUEToolCoreTests")
END_OBJECT_CLASS()
