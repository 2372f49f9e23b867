// A host that includes a core header instead of the interface.
#include "kinds/Kind.h"
