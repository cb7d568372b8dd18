// rbody.h -- the rigid-body routines both 3D racers run: the box inertia tensor and the torque
// sum, which both racers' bodies keep as TorqueSum_WS.
#pragma once

// Inverse inertia tensor, about the body origin, of a box lo..hi whose mass per unit length
// along z grows linearly from m0 to m1.
float* rbody_CalcInertiaTensor(float* out, const float* lo, const float* hi, float m0, float m1);

// Adds a world torque to the body's torque sum, untransformed.
template <class Body> void rbody_AddTorque(Body* rb, const float* t)
{
  for (int i = 0; i < 3; ++i)
    rb->TorqueSum_WS[i] += 1.0f * t[i];
}
