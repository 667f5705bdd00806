// Reflection of the geometry-script debug object.

#include "GeometryScript/GeometryScriptDebug.h"

#include "UObject/Reflection.h"

IMPLEMENT_ENUM(EGeometryScriptErrorType, "GeometryScriptingCore", NoError, UnknownError, InvalidInputs, OperationFailed)

BEGIN_OBJECT_CLASS(UGeometryScriptDebug, "GeometryScriptingCore")
END_OBJECT_CLASS()
