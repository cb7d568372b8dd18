// rend.h -- the scene renderer: once a frame, per view, the camera and projection, the instance
// tree walked with culling and level of detail into the model drawer, the label passes and the
// deferred lists; then the split-screen bars, per view the HUD text and the 2D layer, and the
// labels of pass 1 on top. Main thread only, at the end of the frame.
#pragma once

#include <cstdint>

#include "car/core/math.h"

struct Instance;
struct ObjectRecord;
struct Transform;

struct ViewProjection
{
  float focal;
  float centreX, centreY;
  float nearZ;
  float cullFar;
  float secHalfX, secHalfY;
  float tanHalfX, tanHalfY;
};
extern ViewProjection g_viewProj;
// Billboard bases of the view: the camera's orientation, and one kept upright.
extern Transform g_cameraBasis, g_uprightBasis;
extern int32_t g_splitBarsEnabled;

// rend_RenderFrame and rend_RenderFrameNoScene are declared in flow.h.
void rend_DrawInstanceTree(const Instance* parent, Instance* instance, int view, int depth,
                           int inheritDistance, float distance);
void rend_DrawLayer(int view, int pass);
void rend_SetupViewUV(ObjectRecord* object, int fromLodFlag, int viewAngles,
                      const Transform* parentTransform, const Vec3* cameraPosition,
                      const float* axis, float uOffset, float vOffset);
