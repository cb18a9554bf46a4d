#pragma once
// The ODBC API. Windows' headers need the Win32 types first. Statements, names and messages
// go through the narrow (A) functions: they are ASCII or UTF-8, the Windows programs' code page
// (their manifest). Text parameters, the values that hold Turkish letters, are bound as UTF-16
// there (OdbcBackend), so they do not depend on a driver honouring that code page.
#ifdef _WIN32
#include <windows.h>
#define SQL_NOUNICODEMAP
#endif
// clang-format off
#include <sql.h>
#include <sqlext.h>
// clang-format on
