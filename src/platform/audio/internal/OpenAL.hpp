#pragma once

// The engine's own: only its sources (built with GULPO_ENGINE_INTERNAL) may include this header.
#ifndef GULPO_ENGINE_INTERNAL
#error "an engine-internal header, included from outside src/platform/"
#endif

// OpenAL with the extensions the mixer uses. OpenAL Soft has them all in alext.h; the browser's
// implementation (the web build) has float formats but no alext.h and no loopback device.
#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>

#if __has_include(<AL/alext.h>)
#include <AL/alext.h>
#define GULPO_AL_LOOPBACK 1
#else
#define GULPO_AL_LOOPBACK 0
#ifndef AL_FORMAT_MONO_FLOAT32
#define AL_FORMAT_MONO_FLOAT32 0x10010
#define AL_FORMAT_STEREO_FLOAT32 0x10011
#endif
#endif
