/*
 * Registers the test classes and their enum with reflection, listing the fields and functions that
 * can be reached by name. What is left out counts too: RememberValue has no entry, and NotSaved is
 * registered without CPF_Config, unlike the other settings.
 */
#include "TestObjects.h"

// One counter for the whole process, so a test must zero it or compare with a value read
// beforehand.
int32 UTestThing::Destroyed = 0;

IMPLEMENT_ENUM(ETestMode, "EngineCoreTests", First, Second, Third)

BEGIN_OBJECT_CLASS(UTestThing, "EngineCoreTests")
    OBJECT_PROPERTY(Count, CPF_Edit)
    OBJECT_PROPERTY(Scale)
    OBJECT_PROPERTY(bEnabled)
    OBJECT_PROPERTY(Label)
    OBJECT_PROPERTY(Mode)
    OBJECT_PROPERTY(Recent)
    OBJECT_PROPERTY(Other)
    OBJECT_PROPERTY(Cache)
    OBJECT_FUNCTION(Add)
    OBJECT_FUNCTION(Remember)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UTestDerivedThing, "EngineCoreTests")
    OBJECT_PROPERTY(Extra)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UTestOtherBranch, "EngineCoreTests")
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UTestSettings, "EngineCoreTests")
    CLASS_CONFIG(TestSettings)
    OBJECT_PROPERTY(bShowGrid, CPF_Config)
    OBJECT_PROPERTY(FieldOfView, CPF_Config)
    OBJECT_PROPERTY(Opacity, CPF_Config)
    OBJECT_PROPERTY(LastFolder, CPF_Config)
    OBJECT_PROPERTY(Mode, CPF_Config)
    OBJECT_PROPERTY(RecentFiles, CPF_Config)
    OBJECT_PROPERTY(NotSaved)
END_OBJECT_CLASS()
