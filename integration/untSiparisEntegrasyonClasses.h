#pragma once
// Order integration core: the order model, the client base and the Yemeksepeti client.
#include "integration/OrderModel.h"
#include "integration/TSiparisEntegrasyon.h"
#include "integration/TSiparisYemekSepetNewEntegrasyon.h"
