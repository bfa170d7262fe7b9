#pragma once
// The error library: its state, the trace stack of running procedures, the central run-time error
// handler with its messages, the internal-error message and ending the program. Each part has a
// header of its own; this one brings them together for the program's procedures and adds the
// library's initialisation.

#include "errors/LibErr_EndProgram.h"
#include "errors/LibErr_InternalError.h"
#include "errors/LibErr_RuntimeHandler.h"
#include "errors/LibErr_State.h"
#include "errors/LibErr_TraceStack.h"

// Initialises the library; called once, first thing at the program's start.
void LibErr_InitVariables();
