// The walk over the IFF chunks, from the group header to the first byte of the pixel data.
#pragma once

#include "iff/InputWindow.h"
#include "iff/PictureHeader.h"
#include "plugin/ResultCodes.h"

// Describes the picture into `header` and leaves the read position on its first stored byte.
IdpResult walkHeader(InputWindow& window, PictureHeader& header);
