// Flow-wave coupling: the steering settings and cards, the surface roller, the coupled start and
// the per-step wave forcing. For now the settings, their defaults and the start-up pre-read of
// the steering cards are complete; the roller, the coupled start and WAVE_EVAL are empty.
#pragma once

#include <string>

namespace tav {

struct STEERING_SETTINGS {
  int nwaverec = 0;        // wave records taken so far
  int wlmethod = 3;        // flow-to-wave water level, 0..3
  int velmethod = 1;       // flow-to-wave current, 0..1
  int bedmethod = 1;       // flow-to-wave bed elevation, 0..1
  int nsmoothstress = 1;   // smoothing passes of the wave fields, 0..10
  int nsmoothbreak = 3;
  int nsmoothdiss = 0;
  int nsmoothper = 4;
  int iflowextrap = 2;     // 1: distance from the card; 2: derived
  int iwaveextrap = 2;
  float waveextrapdist = 0.0f;  // m
  float flowextrapdist = 0.0f;  // m
  float steerint = -1.0f;       // s; negative means unset
};

extern STEERING_SETTINGS steering;

// Steering defaults, and the run switches and directories that start-up fills in.
void STEERING_DEFAULT();
// The steering cards of the start-up pre-read (keyword of the line just read on unit 77).
void STEERING_CARDS(const std::string& keyword);

// Surface roller.
void ROLLER_DEFAULT();
void ROLLER_CARDS(const std::string& keyword, bool& found);
void ROLLER_PRINT();

// Coupled start after the module summaries, and the wave forcing at each flow step.
void STEERING_START();
void WAVE_EVAL();
// Wet and dry state of the wave fields on the flow cells, each flow step of a steered run.
void WAVE_WETDRY();

// Wave number k (rad/m) of waves of absolute angular frequency omega (rad/s) travelling in
// direction theta (rad) in depth h (m) on the current (u, v) (m/s), improved until it changes by
// less than `tolerance`. Until the coupling is built: the explicit wave number without current.
float wavenumber(float omega, float theta, float h, float u, float v, float tolerance = 0.001f);

}  // namespace tav
