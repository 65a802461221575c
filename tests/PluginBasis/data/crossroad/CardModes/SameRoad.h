// Both folders are the card road: allowed.
#pragma once

#include "CardMain/CardMain.h"
#include "Core/Tools.h"
