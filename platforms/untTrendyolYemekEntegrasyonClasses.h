#pragma once
// Trendyol Yemek client unit.
#include "platforms/TSiparisTrendyolYemekEntegrasyon.h"
