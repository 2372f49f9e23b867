// The file-reading layer reaching up to the decode machinery in angle brackets.
#pragma once

#include <decode/Plan.h>
