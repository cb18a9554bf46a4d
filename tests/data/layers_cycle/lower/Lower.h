#pragma once
#include "base/Base.h"
#include "upper/Upper.h"  // the wrong way up: makes the cycle
