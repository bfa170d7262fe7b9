/*
 * Hands the exit status to the platform layer, which ends the process.
 */
#include "errors/LibErr_EndProgram.h"

#include "platform/Process.h"

void LibErr_EndProgram(int exitStatus) {
    platform::endProcess(exitStatus);
}
