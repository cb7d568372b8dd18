// carfx.h -- the per-frame driver of a racer's effects and its body callback: lighting from the
// track's lights, the sheen fading in tunnels, the wreck's body, flashing, and what the driver's
// own in-car view must not show; the shut-down of a car's effects.
//
// Main thread, inside the race frame.
#pragma once

#include <cstdint>

struct EffectAttachment;
struct CarRacer;
struct CarState;

// Once a displayed frame for each racer of a running race: fire and smoke emission, the racer's
// 22 effect slots in order, skid-mark emission.
void fx_UpdateCars(int racer);
// Every slot shut down (mode 0; a slot without callback only has its instance hidden).
void fx_FreeCarEffects(int racer);
// Slot 15: the body's callback over the racer's body instance.
void fx_AttachBody(int racer);
void fx_BodyUpdate(EffectAttachment* slot, int16_t mode);
// Car type 2's three thruster flames behind the body, sized by throttle and engine speed (the
// body's callback runs it each frame); hidden on a wreck.
void fx_ThrusterFlames(int racer, int wrecked);

// Slots 17 and 18: a human player's left and right wing (none in game types 2 and 6), folded and
// hidden until the physics wants the wings out; they unfold in 6 steps of 0.015 s of race time
// and fold back the same way, tilting with the stick and blowing their jets while out.
void fx_AttachWing(int racer, int side);
void fx_WingUpdate(EffectAttachment* slot, int16_t mode);
// The wing bits in the slot's owner word.
constexpr uint32_t WING_RIGHT = 0x1, WING_OUT = 0x10, WING_UNFOLDING = 0x100, WING_FOLDING = 0x200,
                   WING_MOVING = 0x1000;
constexpr float WING_STEP_SECONDS = 0.015f;

// The car's lit colour (red, green, blue, alpha bytes): the average of the four track lights
// under the car (top five bits of each groundLight), blended toward the track's fallback light
// from 20 ft of light distance on (the fallback alone, unsmoothed, past 60), then smoothed with
// `previous` (0.34 new, 0.66 old).
void fx_CarLightColour(uint8_t out[4], const uint16_t groundLight[4], float lightDistance,
                       uint32_t previous, int track);
// The track's two sheen colours (red, green, blue).
const uint8_t* fx_SheenColour(int track, int which);

// Shared by the car's effect callbacks. In-car: the racer's camera mode is below 2.
// Shows a part of a visible car (not wrecked, not drawn as another object) in all views but the
// driver's own in-car view; hides it everywhere otherwise. False when the car is not visible.
bool fx_ShowCarPart(int16_t inst, const CarRacer& r);
// Bit 31 of the instance toggled every frame while the car flashes (the hidden option, or the
// blink after a respawn); cleared otherwise.
void fx_Flash(int16_t inst, const CarRacer& r);
bool fx_Flashing(const CarRacer& r);
// Four times the car's road speed in mph, negative backwards.
int fx_SpeedCode(const CarState& car);
// The ground under wheel w: 1 rough, 2 water, 8 no contact.
int fx_WheelMaterial(const CarState& car, int w);
int fx_RimNumber(const CarState& car);
