// A shared step that reaches into a road: refused.
#pragma once

#include "SoftModes/SoftMain.h"
