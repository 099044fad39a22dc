// The operating system behind one narrow interface, one header a concern: processes, files,
// text and the terminal. Strings are UTF-8 throughout; the Windows implementation converts to
// UTF-16 only at its own system calls.
#pragma once

#include "Files.h"
#include "Os.h"
#include "Process.h"
#include "Terminal.h"
#include "Text.h"
