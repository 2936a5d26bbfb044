// The SDL2 audio backend (audio.h): one device, opened for the format of
// the samples it is given, fed from a callback.
#include "display/audio.h"

#include <SDL.h>

#include <algorithm>
#include <vector>

#include <dlfcn.h>

namespace {

SDL_AudioDeviceID device;
SDL_AudioSpec opened;   // the format the device was opened for
bool started;         // the audio subsystem is up
// Why the audio cannot start, and under which SDL_AUDIODRIVER: tried once
// for a driver, not at every sound.
std::string broken, brokenfor;

std::string driver() {
  const char *d = SDL_getenv("SDL_AUDIODRIVER");
  return d ? d : "";
}

bool fail(std::string &why) {
  why = broken = SDL_GetError();
  brokenfor = driver();
  return false;
}

// Under the device's lock: what plays and how far it got.
std::vector<uint8_t> samples;
size_t at;
bool looping, finished = true;

void feed(void *, Uint8 *out, int len) {
  size_t want = (size_t)len, done = 0;
  while (done < want && !finished) {
    size_t n = std::min(want - done, samples.size() - at);
    SDL_memcpy(out + done, samples.data() + at, n);
    done += n;
    at += n;
    if (at >= samples.size()) {
      if (looping && !samples.empty()) at = 0;
      else finished = true;
    }
  }
  if (done < want) SDL_memset(out + done, opened.silence, want - done);
}

// The sound library the audio driver loads prints on standard error every
// step of failing to find a sound card: eight lines at the first beep of a
// machine without one. Its printer is silenced; the failure itself is kept
// and answered like any other.
void silentprinter(const char *, int, const char *, int, const char *, ...) {}
void quietsoundlibrary() {
  static bool done;
  if (done) return;
  done = true;
  void *lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!lib) return;
  using Printer = void (*)(const char *, int, const char *, int, const char *, ...);
  if (auto set = (int (*)(Printer))dlsym(lib, "snd_lib_error_set_handler")) set(silentprinter);
}

bool play(const uint8_t *pcm, size_t bytes, int rate, int channels, int bits, bool loop, std::string &why) {
  if (!broken.empty() && brokenfor == driver()) {
    why = broken;
    return false;
  }
  broken.clear();
  if (!started) {
    quietsoundlibrary();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return fail(why);
    started = true;
  }
  SDL_AudioFormat format = bits == 8 ? AUDIO_U8 : AUDIO_S16LSB;
  if (device && (opened.freq != rate || opened.channels != channels || opened.format != format)) {
    SDL_CloseAudioDevice(device);
    device = 0;
  }
  if (!device) {
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = format;
    want.channels = (Uint8)channels;
    want.samples = 1024;
    want.callback = feed;
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &opened, 0);
    if (!device) return fail(why);
  }
  SDL_LockAudioDevice(device);
  samples.assign(pcm, pcm + bytes);
  at = 0;
  looping = loop;
  finished = bytes == 0;
  SDL_UnlockAudioDevice(device);
  SDL_PauseAudioDevice(device, 0);
  return true;
}

bool playing() {
  if (!device) return false;
  SDL_LockAudioDevice(device);
  bool on = !finished;
  SDL_UnlockAudioDevice(device);
  return on;
}

void stop() {
  if (!device) return;
  SDL_LockAudioDevice(device);
  finished = true;
  SDL_UnlockAudioDevice(device);
}

const wa::audio::Backend backend = {"sdl2", play, playing, stop};

}  // namespace

extern "C" __attribute__((visibility("default"))) const wa::audio::Backend *tqaudiobackend() { return &backend; }
