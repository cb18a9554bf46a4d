#pragma once
// SaveOrders: the one place where fetched platform orders enter the POS
// database, each order once, in one transaction with its lines and options,
// accepted or acknowledged on its platform before the commit.
#include <functional>
#include <string>

#include "integration/TSiparisEntegrasyon.h"

namespace od {

// Opens the order detail window in automatic mode (kitchen tickets) for a row just written,
// inside the still-open transaction. The desk fills it in; empty = no automatic printing.
using AutoPrintHook = std::function<void(int siparisId, const std::string& orderId)>;

// Called on the client that fetched the orders: its SubeId is stored and its AcceptOrder /
// OrderReceived are called. The caller keeps the orders; a Trendyol Yemek order in state 0
// is set to 1. ErrorMessage holds the first failure; the orders after it are not looked at.
// A database error in the duplicate check is raised to the caller.
ResultPtr<std::string> SaveOrders(TSiparisEntegrasyon& client, const OwnedList<TOrder>& orders,
                                  const AutoPrintHook& autoPrint = {});

// ORDERSTATE of a new order row from the platform's status.
int InitialOrderState(int platformType, int orderStatus);

}  // namespace od
