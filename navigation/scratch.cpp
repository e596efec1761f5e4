// The navigation aids' shared working storage.
#include "navigation/navigation.h"

NavScratch nav_scratch;
