#pragma once
#include "game/core/Types.h"
#include "game/ui/Screen.h"
