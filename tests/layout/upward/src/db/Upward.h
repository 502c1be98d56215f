#pragma once
// A lower layer that reaches up: the layer check must refuse it.
#include "session/ConvertSession.h"
