#include "platform/Batch.h"

namespace platform {

namespace {
int gDepth = 0;
uint64_t gCurrent = 0;
uint64_t gLast = 0;
} // namespace

Batch::Batch() {
    if (gDepth++ == 0)
        gCurrent = ++gLast;
}

Batch::~Batch() {
    if (--gDepth == 0)
        gCurrent = 0;
}

uint64_t Batch::current() {
    return gCurrent;
}

} // namespace platform
