#pragma once
// Everything a game script's header needs from the engine. The file that binds a script's
// fields and methods (its .cpp) also includes platform/engine/reflect.h.
#include "platform/engine/asset.h"
#include "platform/engine/clock.h"
#include "platform/engine/component.h"
#include "platform/engine/input.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"
#include "platform/engine/registry.h"
#include "platform/engine/routine.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/world.h"
