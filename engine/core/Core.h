// The engine core in one include: objects, components, tasks, events, scene, engine.
#pragma once

#include "engine/base/Log.h"
#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Task.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
