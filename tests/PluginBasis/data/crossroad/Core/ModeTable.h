// The mode table names the modes of every road: allowed.
#pragma once

#include "CardModes/SignCardMain.h"
#include "SoftModes/SignSoftMain.h"
#include "SystemStoreModes/SignSystemStoreMain.h"
