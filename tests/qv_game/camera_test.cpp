// Camera projection: the start view, pixels to ground and back, and the cases with no answer.
#include <gtest/gtest.h>

#include <cmath>

#include "qv_game/session/camera.h"

namespace qv::camera_projection_cases {
namespace {

// Checks the camera's two mappings against each other: project_to_screen takes a world point to a
// pixel, and screen_to_ground takes a pixel back to the plane y = 0. Both can come back empty, so
// a test asserts that there is a result before reading it. The window is 1600 by 900, which puts
// its centre at (800, 450).
constexpr float kW = 1600.0f;
constexpr float kH = 900.0f;

TEST(Camera, StartsAtTheMatchViewAndItsTargetIsTheScreenCentre) {
  const Camera cam{12.0f, -7.5f};
  EXPECT_FLOAT_EQ(cam.yaw, 1.5708f);
  EXPECT_FLOAT_EQ(cam.pitch, 0.95f);
  EXPECT_FLOAT_EQ(cam.distance, 120.0f);
  EXPECT_FLOAT_EQ(cam.fov, 0.75f);

  const auto px = session::project_to_screen(cam, {12.0f, 0.0f, -7.5f}, kW, kH);
  ASSERT_TRUE(px);
  EXPECT_NEAR(px->x, 800.0f, 0.01f);
  EXPECT_NEAR(px->y, 450.0f, 0.01f);
  // The ground answer has two components, so its y carries the world z, -7.5 here.
  const auto ground = session::screen_to_ground(cam, 800.0f, 450.0f, kW, kH);
  ASSERT_TRUE(ground);
  EXPECT_NEAR(ground->x, 12.0f, 1e-3f);
  EXPECT_NEAR(ground->y, -7.5f, 1e-3f);
}

TEST(Camera, GroundPointsSurviveTheRoundTripThroughThePixel) {
  Camera cam;
  cam.yaw = 0.3f;
  cam.pitch = 1.1f;
  cam.distance = 60.0f;
  // Every height is 0 because a pixel leads back only to the ground plane; a raised point would
  // return as the ground behind it.
  const glm::vec3 points[] = {{0, 0, 0}, {20, 0, -15}, {-35, 0, 8}, {5.5f, 0, 30}};
  for (const glm::vec3& p : points) {
    const auto px = session::project_to_screen(cam, p, kW, kH);
    ASSERT_TRUE(px) << p.x << "," << p.z;
    const auto back = session::screen_to_ground(cam, px->x, px->y, kW, kH);
    ASSERT_TRUE(back);
    EXPECT_NEAR(back->x, p.x, 1e-2f);
    EXPECT_NEAR(back->y, p.z, 1e-2f);
  }
}

TEST(Camera, PointsOnOrBehindTheEyeHaveNoPixelButFarOnesAreNotClipped) {
  const Camera cam;
  // The default camera aims at the origin, which is why doubling the eye position lands behind it.
  const glm::vec3 eye = session::eye(cam);
  EXPECT_FALSE(session::project_to_screen(cam, eye, kW, kH));
  // Further along the line from the target through the eye: behind the camera.
  EXPECT_FALSE(session::project_to_screen(cam, eye * 2.0f, kW, kH));
  // Being outside the window still gives a pixel. Either side is accepted, so the check does not
  // depend on which way yaw turns +x.
  const auto wide = session::project_to_screen(cam, {500.0f, 0.0f, 0.0f}, kW, kH);
  ASSERT_TRUE(wide);
  EXPECT_TRUE(wide->x < 0.0f || wide->x > kW);
}

TEST(Camera, APixelAboveTheHorizonMeetsNoGround) {
  Camera cam;
  cam.pitch = 0.05f;  // nearly level: the top of the window shows sky
  // The same camera answers for the bottom row, so the refusal belongs to the pixel's ray and not
  // to the low pitch.
  EXPECT_FALSE(session::screen_to_ground(cam, 800.0f, 0.0f, kW, kH));
  EXPECT_TRUE(session::screen_to_ground(cam, 800.0f, 899.0f, kW, kH));
}

TEST(Camera, AspectIsFlooredAndAnEmptyViewportAnswersNothing) {
  const Camera cam;
  // 10 / 900 is about 0.011, under the floor of 0.1, so both calls build from the same aspect and
  // the matrices match exactly.
  const glm::mat4 sliver = session::view_projection(cam, 10.0f / 900.0f);
  const glm::mat4 floor = session::view_projection(cam, 0.1f);
  EXPECT_EQ(sliver, floor);
  EXPECT_EQ(session::view_projection(cam, 0.0f), floor);
  EXPECT_EQ(session::view_projection(cam, std::nanf("")), floor);

  // The origin is this camera's target and would sit mid-window, so only the zero width can refuse
  // it.
  EXPECT_FALSE(session::project_to_screen(cam, {0, 0, 0}, 0.0f, kH));
  EXPECT_FALSE(session::screen_to_ground(cam, 0.0f, 0.0f, kW, 0.0f));
}

TEST(Camera, RenderUnitsAreHundredsOfMetresAndConvertBackToTheNearestFixed) {
  EXPECT_FLOAT_EQ(session::to_render(Fixed::from_int(2500)), 25.0f);
  EXPECT_EQ(session::from_render(25.0f), Fixed::from_int(2500));
  // -0.015 render units is -1.5 metres: -1 less half a unit, which is 32768 raw.
  EXPECT_EQ(session::from_render(-0.015f), Fixed::from_int(-1) - Fixed::from_raw(32768));
}

}  // namespace
}  // namespace qv::camera_projection_cases
