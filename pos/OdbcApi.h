#pragma once
// The ODBC API. Windows' headers need the Win32 types first, and the desk calls the narrow
// (A) functions everywhere: its text is UTF-8, which is also the Windows programs' code page
// (their manifest), so the driver manager converts it to the drivers' UTF-16 correctly.
#ifdef _WIN32
#include <windows.h>
#define SQL_NOUNICODEMAP
#endif
// clang-format off
#include <sql.h>
#include <sqlext.h>
// clang-format on
