#pragma once
// A printer's trouble in the words staff use ("Mutfak yazıcısı duraklatıldı: kağıt yok"),
// from the print system's queue state and reasons; the one place those reasons are worded.
#include <string>

#include "os/Platform.h"

namespace od {

// One reason of the print system ("media-empty-error") in staff words ("kağıt yok"); a
// reason without a word of its own is given as the print system names it.
std::string StaffReason(const std::string& reason);

// The queue cannot print a job now: not installed, stopped or refusing jobs.
bool PrinterBlocked(const PrinterStatus& status);

// "<printer> yazıcısı kurulu değil" / "... duraklatıldı: kağıt yok, kapak açık" /
// "... iş kabul etmiyor"; empty when the queue is fine.
std::string PrinterTroubleText(const std::string& printer, const PrinterStatus& status);

// The print system's own words for the log: "printer-state=stopped, reasons=media-empty-error".
std::string PrinterStatusForLog(const PrinterStatus& status);

}  // namespace od
