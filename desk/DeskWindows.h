#pragma once
// What the desk's windows share: the board's core and the services every window
// forwards to. Made by Desk::Windows (desk/Desk.h) and borrowed by each window.
#include <array>

#include "desk/DeskWorker.h"
#include "desk/OrderBoard.h"
#include "desk/OrderDetail.h"
#include "desk/TicketPrinter.h"
#include "ui/Dialogs.h"

namespace od {

struct DeskWindows {
    OrderBoard& board;
    const SettingsStore& settings;
    TConnection& connection;
    IProcessApi& os;
    IPlatformClientFactory& clients;
    IDialogs& dialogs;
    ITicketPrinter& printer;
    DeskLog& log;  // the board's log: the memo reads today's file and follows new lines
    // Platform calls and the tick leave the user-interface thread through these.
    ITickWorker& ticker;   // the board's tick (its OrderTick over its own connection and clients)
    IDeskWorker& actions;  // state changes, cancel reasons, the restaurant buttons
    // The branch is the head office (the main window looks it up at start): only there does the
    // courier list offer editing.
    bool headOffice = false;
    // Each platform's own poll worker, by StorePlatform; all null when `ticker` polls them all.
    std::array<ITickWorker*, 3> pollers{};
    // The desk's clock: when the next poll is due. Null: the system's.
    const IClock* clock = nullptr;

    DetailServices Detail() const {
        OrderBoard* b = &board;
        return DetailServices{settings, connection, os,
                              clients,  dialogs,    [b](const std::string& text) { b->Log(text); },
                              printer};
    }
};

}  // namespace od
