// Tones made as WAV files in memory: the layer's beep, and the sounds the
// build writes for the programs (an alarm), so that no sound file comes
// from outside.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace wa {

struct ToneStep {
  int hz;   // 0: silence
  int ms;
};

// 16-bit mono PCM at 22050 Hz, each step faded in and out over 5 ms so
// that it does not click.
inline std::string tonewav(const std::vector<ToneStep> &steps, double volume = 0.5) {
  const int rate = 22050;
  std::vector<int16_t> pcm;
  for (const ToneStep &s : steps) {
    int n = rate * s.ms / 1000, fade = rate / 200;
    for (int i = 0; i < n; i++) {
      double env = std::min(1.0, std::min(i, n - 1 - i) / (double)fade);
      double v = s.hz ? std::sin(2 * M_PI * s.hz * i / rate) * volume * env : 0;
      pcm.push_back((int16_t)std::lround(v * 32767));
    }
  }
  std::string out;
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; i++) out += (char)(v >> (8 * i)); };
  auto u16 = [&](uint16_t v) { out += (char)v; out += (char)(v >> 8); };
  uint32_t bytes = (uint32_t)pcm.size() * 2;
  out += "RIFF";
  u32(36 + bytes);
  out += "WAVEfmt ";
  u32(16);
  u16(1);          // PCM
  u16(1);          // mono
  u32(rate);
  u32(rate * 2);   // bytes a second
  u16(2);          // bytes a frame
  u16(16);         // bits a sample
  out += "data";
  u32(bytes);
  for (int16_t v : pcm) u16((uint16_t)v);
  return out;
}

// The alarm: a two-tone siren, four times.
inline std::string alarmwav() {
  std::vector<ToneStep> steps;
  for (int i = 0; i < 4; i++) {
    steps.push_back({880, 180});
    steps.push_back({660, 180});
  }
  return tonewav(steps, 0.6);
}

// MessageBeep's short tone.
inline std::string beepwav() { return tonewav({{990, 90}}, 0.4); }

}  // namespace wa
