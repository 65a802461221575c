// A key-file step that reaches into the card road: refused.
#pragma once

#include "CardMain/CardMain.h"
