#pragma once
// The parts of the probe plugin that a started program runs.

namespace probe {

// Works the program as a user would (ScriptedUser.cpp).
void startScriptedUser();

} // namespace probe
