#pragma once
// Order integration core: the order model and (with the platform clients) the client base.
#include "integration/OrderModel.h"
