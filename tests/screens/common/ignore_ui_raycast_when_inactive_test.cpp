/*
 * Checks that the raycast filter accepts a point only while its own object and the panel above it
 * are both active: the panel is switched off first, then the element alone under an active panel.
 */
#include "screens/common/ignore_ui_raycast_when_inactive.h"

#include <gtest/gtest.h>

#include "engine/game_object.h"
#include "support/test_world.h"

namespace vanguard {
namespace {

TEST(IgnoreUiRaycastWhenInactiveTest, AcceptsTouchesOnlyWhileActiveInTheHierarchy) {
  TestWorld world;
  GameObject& panel = GameObject::Create("Panel");
  GameObject& element = GameObject::Create("Close", &panel);
  const auto& filter = element.AddComponent<IgnoreUiRaycastWhenInactive>();
  EXPECT_TRUE(filter.IsRaycastLocationValid({10.0f, 20.0f}, nullptr));
  panel.SetActive(false);
  EXPECT_FALSE(filter.IsRaycastLocationValid({10.0f, 20.0f}, nullptr));
  panel.SetActive(true);
  element.SetActive(false);
  EXPECT_FALSE(filter.IsRaycastLocationValid({10.0f, 20.0f}, nullptr));
}

}  // namespace
}  // namespace vanguard
