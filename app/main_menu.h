#pragma once
// The main menu: statistics, the " Was tun? " window with the proposal, and
// one accepted key left in Program::choice.

#include "app/program.h"

namespace kiv {

// The keys the menu accepts after upper-casing.
bool IsMenuKey(KeyCode k);
void MainMenu(Program& p);

}  // namespace kiv
