// PlaySound and MessageBeep: WAV files read here and heard through the audio
// backend (display/audio.h). Every call is recorded for the harness. A sound
// is heard while a native window presents the screen, or when SDL_AUDIODRIVER
// names a driver; headless runs stay silent. With no audio device the calls
// still succeed: a sound that cannot be heard is no error of the program's.
#include "display/audio.h"
#include "internal.h"
#include "tone.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace wa {
namespace {

struct Wav {
  int rate = 0, channels = 0, bits = 0;
  const uint8_t *pcm = nullptr;
  size_t bytes = 0;
};

uint32_t le32(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }
uint16_t le16(const uint8_t *p) { return (uint16_t)(p[0] | p[1] << 8); }

// PCM of 8 or 16 bits, one or two channels; false for anything else.
bool parsewav(const uint8_t *p, size_t n, Wav &w) {
  if (n < 12 || memcmp(p, "RIFF", 4) != 0 || memcmp(p + 8, "WAVE", 4) != 0) return false;
  n = std::min(n, (size_t)le32(p + 4) + 8);
  bool fmt = false;
  for (size_t at = 12; at + 8 <= n;) {
    uint32_t size = le32(p + at + 4);
    const uint8_t *body = p + at + 8;
    size_t room = n - at - 8;
    if (!memcmp(p + at, "fmt ", 4)) {
      if (size < 16 || room < 16 || le16(body) != 1) return false;
      w.channels = le16(body + 2);
      w.rate = (int)le32(body + 4);
      w.bits = le16(body + 14);
      fmt = true;
    } else if (!memcmp(p + at, "data", 4)) {
      if (!fmt) return false;
      w.pcm = body;
      w.bytes = std::min((size_t)size, room);
      break;
    }
    at += 8 + (size_t)size + (size & 1);
  }
  if (!fmt || !w.pcm || (w.bits != 8 && w.bits != 16) || w.channels < 1 || w.channels > 2) return false;
  if (w.rate < 1000 || w.rate > 192000) return false;
  w.bytes -= w.bytes % (size_t)(w.channels * w.bits / 8);
  return true;
}

std::mutex audiomx;   // the backend and whether it could be loaded
const audio::Backend *backend;
bool triedbackend;

bool wanted() {
  const char *d = getenv("SDL_AUDIODRIVER");
  return (d && *d) || displayshown();
}

// Plays the samples when sound is wanted; answers whether they are heard.
bool hear(const Wav &w, bool wait, bool loop) {
  if (!wanted()) return false;
  std::unique_lock<std::mutex> g(audiomx);
  if (!triedbackend) {
    triedbackend = true;
    std::string why;
    auto entry = (audio::BackendEntry)loadbeside("tqaudio-sdl2.so", TQ_AUDIO_ENTRY, why);
    backend = entry ? entry() : nullptr;
  }
  std::string why;
  if (!backend || !backend->play(w.pcm, w.bytes, w.rate, w.channels, w.bits, loop, why)) return false;
  if (wait && !loop) {
    // As long as the samples last, and a little for the device's buffer.
    auto most = std::chrono::milliseconds(w.bytes * 1000 / ((size_t)w.rate * w.channels * w.bits / 8) + 500);
    auto until = std::chrono::steady_clock::now() + most;
    while (backend->playing() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void silence() {
  std::lock_guard<std::mutex> g(audiomx);
  if (backend) backend->stop();
}

bool busy() {
  std::lock_guard<std::mutex> g(audiomx);
  return backend && backend->playing();
}

void record(const std::string &name, DWORD flags, bool heard) {
  std::lock_guard<wa::LayerMutex> g(mx);
  rec.sounds.push_back(Record::Sound{name, flags, heard});
}

bool readall(const char *name, std::string &out) {
  char buf[4096];
  std::ifstream in(ResolvePath(name, buf, sizeof buf), std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

}  // namespace
}  // namespace wa

using namespace wa;

BOOL PlaySound(LPCSTR sound, HMODULE, DWORD flags) {
  bool resource = (flags & SND_RESOURCE) == SND_RESOURCE;   // it shares SND_MEMORY's bit
  bool memory = !resource && (flags & SND_MEMORY) && sound;
  std::string name = !sound ? "" : memory || IS_INTRESOURCE(sound) ? "<memory>" : sound;
  if (!sound || (flags & SND_PURGE)) {
    silence();
    record(name, flags, false);
    return TRUE;
  }
  if ((flags & SND_NOSTOP) && busy()) {
    record(name, flags, false);
    return FALSE;
  }
  std::string data;
  Wav w;
  bool isfile = !memory && !resource && !IS_INTRESOURCE(sound);
  if (memory) {
    // The image says its own length.
    auto p = (const uint8_t *)sound;
    size_t n = memcmp(p, "RIFF", 4) == 0 ? (size_t)le32(p + 4) + 8 : 0;
    if (!parsewav(p, n, w)) {
      record(name, flags, false);
      SetLastError(ERROR_INVALID_DATA);
      return FALSE;
    }
  } else if (isfile && ((flags & SND_FILENAME) || !(flags & SND_ALIAS))) {
    if (!readall(sound, data)) {
      record(name, flags, false);
      // A name that may be an alias, not a file: the default sound stands in.
      if (!(flags & SND_FILENAME) && !(flags & SND_NODEFAULT)) return MessageBeep(MB_OK);
      SetLastError(ERROR_FILE_NOT_FOUND);
      return FALSE;
    }
    if (!parsewav((const uint8_t *)data.data(), data.size(), w)) {
      record(name, flags, false);
      SetLastError(ERROR_INVALID_DATA);
      return FALSE;
    }
  } else {
    // System sounds by alias and resources: the default beep stands in.
    record(name, flags, false);
    return (flags & SND_NODEFAULT) ? TRUE : MessageBeep(MB_OK);
  }
  record(name, flags, hear(w, !(flags & SND_ASYNC), (flags & SND_LOOP) != 0));
  return TRUE;
}

BOOL MessageBeep(UINT type) {
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    rec.beeps.push_back(type);
  }
  static const std::string tone = beepwav();
  Wav w;
  if (parsewav((const uint8_t *)tone.data(), tone.size(), w)) hear(w, false, false);
  return TRUE;
}
