#pragma once

namespace vanguard {

class TestWorld;
class UILogo;

// Builds the title scene, with a "Game" scene that only counts its builds in gameBuilds,
// and runs its first frames (the start-up); answers the title screen.
UILogo& StartTitleScene(TestWorld& test, int& gameBuilds);

}  // namespace vanguard
