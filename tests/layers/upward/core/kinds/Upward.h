// A kind that reaches up into the handle: the layer check must refuse it.
#pragma once

#include "handle/IffDecoder.h"
