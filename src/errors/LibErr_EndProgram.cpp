#include "errors/LibErr_EndProgram.h"

#include "platform/Process.h"

void LibErr_EndProgram() {
    platform::endProcess();
}
