#pragma once
// Getir Yemek client unit.
#include "platforms/TSiparisGetirYemekEntegrasyon.h"
