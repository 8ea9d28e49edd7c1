#pragma once
#include "game/gallery/Gallery.h"
