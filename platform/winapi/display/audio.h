// Sound output of the layer: PlaySound and MessageBeep hand PCM samples to
// an audio backend, a module beside the layer's library,
// "tqaudio-NAME.so", loaded the first time a sound is to be heard. Any
// thread may call it; the layer calls it under a lock of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace wa::audio {

struct Backend {
  const char *name;
  // Starts the samples (PCM, little-endian, 8 bits unsigned or 16 bits
  // signed, channels interleaved), stopping what plays; with loop they start
  // again at their end until stop. False with the reason when no audio
  // device takes them.
  bool (*play)(const uint8_t *pcm, size_t bytes, int rate, int channels, int bits, bool loop, std::string &why);
  bool (*playing)();
  void (*stop)();
};

#define TQ_AUDIO_ENTRY "tqaudiobackend"
typedef const Backend *(*BackendEntry)();

}  // namespace wa::audio
