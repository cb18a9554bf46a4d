#include <string>
#include "lower/Lower.h"
