/*
 * Holds the one definition of the LogZorvane log category.
 */
#include "ZorvaneLog.h"

DEFINE_LOG_CATEGORY(LogZorvane);
