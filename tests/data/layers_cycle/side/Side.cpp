#include "lower/Lower.h"
#include <string>
