#pragma once

// The basics that engine-side code includes first: integer types, strings, names and texts,
// math, logging and assertions, delegates, and object pointers.

#include "CoreTypes.h"
#include "Containers/String.h"
#include "Delegates/Delegate.h"
#include "Internationalization/Text.h"
#include "Logging/Log.h"
#include "Math/MathTypes.h"
#include "Misc/Assertions.h"
#include "Templates/Function.h"
#include "UObject/Name.h"
#include "UObject/ObjectMacros.h"
#include "UObject/ObjectPtr.h"
#include "UObject/WeakObjectPtr.h"
