#pragma once

namespace platform {

// The single-precision functions of the simulation, computed the same way on every build.
//
// A run recorded in the browser is verified by the native build, so both must compute every step
// bit for bit alike; the C libraries' sinf, cosf, atan2f and expf differ in the last bit
// (glibc's against musl's). These use only IEEE double +, -, *, / (no fused multiply-add: every
// build compiles with -ffp-contract=off) and explicit range reduction, and are within 1 ulp of
// the exact result. DeterministicMath.cpp also defines them under the C names, so that the game,
// Box2D and anything else in the process call these: in a native program the executable's
// definitions take the place of the C library's for its shared libraries too, and in the
// WebAssembly link ours come before the C library's archive.
float Sin(float x);
float Cos(float x);
void SinCos(float x, float& sin, float& cos);
float Atan2(float y, float x);
float Exp(float x);

}  // namespace platform
