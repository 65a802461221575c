#pragma once

// The rig lives in the pcscd test support, beside the card front end.
#include "support/KeypadRig.h"
