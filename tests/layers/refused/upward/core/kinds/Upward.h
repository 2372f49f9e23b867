// A kind that reaches up into the handle: the check must refuse it.
#pragma once

#include "handle/Handle.h"
