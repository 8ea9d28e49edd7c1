// Synthesises the game's sound effects and music loop as 16-bit mono WAV files.
// Deterministic: the same binary writes the same bytes, so the committed files can be checked.
//
//   tessera-soundgen OUTPUT_FOLDER
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

using Buffer = std::vector<double>;

// A tiny deterministic noise source (no library generator: their output differs by platform).
struct Noise {
  uint32_t state = 0x12345678u;
  double Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<double>(state) / 2147483648.0 - 1.0;
  }
};

size_t Samples(double seconds) { return static_cast<size_t>(seconds * kRate); }

double Midi(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// Adds a plucked, bell-like tone: a few harmonics with an exponential decay and a soft attack.
void AddTone(Buffer& out, double start, double length, double freq, double gain, double decay,
             const std::vector<double>& harmonics = {1.0, 0.35, 0.12}) {
  const size_t begin = Samples(start);
  const size_t count = Samples(length);
  for (size_t i = 0; i < count && begin + i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double attack = std::min(1.0, t / 0.006);
    const double release = std::min(1.0, (length - t) / 0.02);
    double v = 0;
    for (size_t h = 0; h < harmonics.size(); ++h)
      v += harmonics[h] * std::sin(2 * kPi * freq * static_cast<double>(h + 1) * t);
    out[begin + i] += gain * attack * std::max(0.0, release) * std::exp(-decay * t) * v;
  }
}

// A tone whose pitch glides from f0 to f1.
void AddSweep(Buffer& out, double start, double length, double f0, double f1, double gain, double decay) {
  const size_t begin = Samples(start);
  const size_t count = Samples(length);
  double phase = 0;
  for (size_t i = 0; i < count && begin + i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double f = f0 + (f1 - f0) * (t / length);
    phase += 2 * kPi * f / kRate;
    const double env = std::min(1.0, t / 0.005) * std::exp(-decay * t) * std::min(1.0, (length - t) / 0.01);
    out[begin + i] += gain * env * std::sin(phase);
  }
}

void AddNoise(Buffer& out, double start, double length, double gain, double decay, double smooth) {
  Noise noise;
  const size_t begin = Samples(start);
  const size_t count = Samples(length);
  double low = 0;
  for (size_t i = 0; i < count && begin + i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    low += smooth * (noise.Next() - low);  // one-pole low-pass: smaller is darker
    out[begin + i] += gain * std::exp(-decay * t) * std::min(1.0, t / 0.003) * low;
  }
}

// A soft room: a few feedback delays mixed in; `wrap` folds the tail onto the start for loops.
void AddRoom(Buffer& out, double mix, bool wrap) {
  const size_t delays[] = {Samples(0.043), Samples(0.067), Samples(0.089)};
  Buffer wet(out.size(), 0.0);
  for (size_t d : delays) {
    Buffer line(out.size(), 0.0);
    for (int pass = 0; pass < (wrap ? 2 : 1); ++pass)
      for (size_t i = 0; i < out.size(); ++i) {
        const size_t from = (i + out.size() - d) % out.size();
        const double fed = (i >= d || wrap) ? line[from] : 0.0;
        line[i] = out[i] + 0.45 * fed;
      }
    for (size_t i = 0; i < out.size(); ++i) wet[i] += line[i] - out[i];
  }
  for (size_t i = 0; i < out.size(); ++i) out[i] += mix * wet[i] / 3.0;
}

void Normalise(Buffer& b, double peak) {
  double m = 0;
  for (double v : b) m = std::max(m, std::abs(v));
  if (m > 0)
    for (double& v : b) v *= peak / m;
}

bool WriteWav(const std::string& path, const Buffer& samples) {
  std::ofstream out(path, std::ios::binary);
  if (!out) return false;
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  out.write("RIFF", 4);
  u32(36 + dataBytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(kRate);
  u32(kRate * 2);
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(dataBytes);
  for (double v : samples) {
    const double c = std::clamp(v, -1.0, 1.0);
    u16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(c * 32767.0))));
  }
  return static_cast<bool>(out);
}

Buffer Button() {
  Buffer b(Samples(0.09), 0.0);
  AddTone(b, 0, 0.09, 1320, 0.6, 60, {1.0, 0.2});
  AddNoise(b, 0, 0.02, 0.15, 200, 0.5);
  Normalise(b, 0.7);
  return b;
}

Buffer Tick() {
  Buffer b(Samples(0.05), 0.0);
  AddTone(b, 0, 0.05, 2000, 0.5, 120, {1.0});
  Normalise(b, 0.5);
  return b;
}

Buffer Coin() {
  Buffer b(Samples(0.45), 0.0);
  AddTone(b, 0.0, 0.12, Midi(83), 0.5, 18, {1.0, 0.25, 0.1});
  AddTone(b, 0.07, 0.38, Midi(88), 0.6, 9, {1.0, 0.25, 0.1});
  AddRoom(b, 0.3, false);
  Normalise(b, 0.75);
  return b;
}

Buffer Paint() {
  // A soft "pop" with a little sparkle: played for every painted cube, so it must not tire.
  Buffer b(Samples(0.14), 0.0);
  AddSweep(b, 0, 0.12, 520, 880, 0.6, 30);
  AddTone(b, 0.01, 0.12, 1760, 0.12, 40, {1.0});
  Normalise(b, 0.55);
  return b;
}

Buffer BombPaint() {
  Buffer b(Samples(0.7), 0.0);
  AddSweep(b, 0, 0.5, 140, 45, 0.9, 6);
  AddNoise(b, 0, 0.6, 0.6, 7, 0.08);
  for (int i = 0; i < 5; ++i) AddTone(b, 0.08 + 0.05 * i, 0.3, Midi(76 + 3 * i), 0.12, 12, {1.0});
  AddRoom(b, 0.35, false);
  Normalise(b, 0.85);
  return b;
}

Buffer Magnifier() {
  Buffer b(Samples(0.5), 0.0);
  AddSweep(b, 0, 0.45, 300, 1200, 0.4, 3);
  AddNoise(b, 0, 0.45, 0.25, 4, 0.2);
  AddTone(b, 0.32, 0.18, Midi(93), 0.3, 15, {1.0, 0.3});
  Normalise(b, 0.7);
  return b;
}

Buffer Unlock() {
  Buffer b(Samples(0.8), 0.0);
  const int notes[] = {72, 76, 79, 84};
  for (int i = 0; i < 4; ++i) AddTone(b, 0.08 * i, 0.5, Midi(notes[i]), 0.5, 7);
  AddRoom(b, 0.4, false);
  Normalise(b, 0.8);
  return b;
}

Buffer Rewarded() {
  Buffer b(Samples(1.4), 0.0);
  const int notes[] = {67, 72, 76, 79, 84};
  for (int i = 0; i < 5; ++i) AddTone(b, 0.09 * i, 0.6, Midi(notes[i]), 0.45, 5);
  for (int n : {72, 76, 79, 84}) AddTone(b, 0.5, 0.9, Midi(n), 0.3, 3);
  AddRoom(b, 0.45, false);
  Normalise(b, 0.85);
  return b;
}

Buffer Complete() {
  // A bright rising arpeggio that lands on a held chord: the model is finished.
  Buffer b(Samples(1.6), 0.0);
  const int notes[] = {72, 76, 79, 84, 88};
  for (int i = 0; i < 5; ++i) AddTone(b, 0.07 * i, 0.45, Midi(notes[i]), 0.4, 6, {1.0, 0.35});
  for (int n : {72, 79, 84, 88}) AddTone(b, 0.4, 1.1, Midi(n), 0.25, 2.5, {1.0, 0.4, 0.1});
  AddRoom(b, 0.45, false);
  Normalise(b, 0.8);
  return b;
}

Buffer Celebration() {
  // Two party poppers and a sparkle of high bells falling through the confetti: short, since the
  // completion card is already up.
  Buffer b(Samples(1.1), 0.0);
  AddNoise(b, 0.0, 0.12, 0.9, 38, 0.55);
  AddSweep(b, 0.0, 0.08, 900, 260, 0.5, 30);
  AddNoise(b, 0.11, 0.12, 0.7, 40, 0.6);
  AddSweep(b, 0.11, 0.08, 1000, 300, 0.4, 30);
  const int sparkle[] = {96, 91, 100, 93, 98, 89, 103, 95};
  for (int i = 0; i < 8; ++i)
    AddTone(b, 0.16 + 0.075 * i, 0.4, Midi(sparkle[i]), 0.22, 9, {1.0, 0.15});
  AddRoom(b, 0.4, false);
  Normalise(b, 0.75);
  return b;
}

Buffer GameOver() {
  Buffer b(Samples(1.2), 0.0);
  const int notes[] = {79, 76, 72, 67};
  for (int i = 0; i < 4; ++i) AddTone(b, 0.16 * i, 0.55, Midi(notes[i]), 0.5, 5);
  AddTone(b, 0.64, 0.55, Midi(60), 0.4, 3);
  AddRoom(b, 0.4, false);
  Normalise(b, 0.8);
  return b;
}

Buffer Music() {
  // Eight bars at 96 beats per minute over I - vi - IV - V in C, a pentatonic melody on a soft
  // bell, a warm bass and gentle chords: calm enough to paint to for a long time. Loops exactly.
  const double beat = 60.0 / 96.0;
  const double bars = 8;
  Buffer b(Samples(bars * 4 * beat), 0.0);
  const int roots[] = {48, 45, 41, 43, 48, 45, 41, 43};
  const int chords[][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
  // Melody in beats: (start, length, note); 0 = rest.
  const double melody[][3] = {
      {0, 1, 76},   {1, 0.5, 79}, {1.5, 0.5, 76}, {2, 1, 74},  {3, 1, 72},
      {4, 1.5, 72}, {5.5, 0.5, 74}, {6, 1, 76},  {7, 1, 69},
      {8, 1, 69},   {9, 0.5, 72}, {9.5, 0.5, 74}, {10, 1, 76}, {11, 1, 72},
      {12, 1, 74},  {13, 1, 71},  {14, 2, 67},
      {16, 1, 76},  {17, 0.5, 79}, {17.5, 0.5, 81}, {18, 1, 79}, {19, 1, 76},
      {20, 1, 72},  {21, 1, 76},  {22, 2, 74},
      {24, 1, 72},  {25, 0.5, 74}, {25.5, 0.5, 76}, {26, 1, 74}, {27, 1, 69},
      {28, 1, 71},  {29, 1, 74},  {30, 2, 72}};
  for (const auto& m : melody)
    AddTone(b, m[0] * beat, m[1] * beat * 1.6, Midi(m[2]), 0.22, 2.2, {1.0, 0.3, 0.08, 0.04});
  for (int bar = 0; bar < static_cast<int>(bars); ++bar) {
    const double t = bar * 4 * beat;
    AddTone(b, t, 2 * beat, Midi(roots[bar]), 0.3, 1.2, {1.0, 0.5, 0.2});
    AddTone(b, t + 2 * beat, 2 * beat, Midi(roots[bar]), 0.25, 1.2, {1.0, 0.5, 0.2});
    for (int beatInBar = 0; beatInBar < 4; ++beatInBar)
      for (int n : chords[bar % 4])
        AddTone(b, t + beatInBar * beat + beat * 0.5, beat * 0.9, Midi(n), 0.05, 3, {1.0, 0.2});
  }
  AddRoom(b, 0.35, /*wrap=*/true);
  Normalise(b, 0.6);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tessera-soundgen OUTPUT_FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  struct Item {
    const char* name;
    Buffer (*make)();
  } items[] = {{"button.wav", Button},
               {"tick.wav", Tick},
               {"coin.wav", Coin},
               {"paint.wav", Paint},
               {"bomb_paint.wav", BombPaint},
               {"magnifier.wav", Magnifier},
               {"unlock.wav", Unlock},
               {"rewarded.wav", Rewarded},
               {"game_over.wav", GameOver},
               {"complete.wav", Complete},
               {"celebration.wav", Celebration},
               {"music.wav", Music}};
  for (const auto& item : items) {
    const std::string path = folder + "/" + item.name;
    if (!WriteWav(path, item.make())) {
      std::fprintf(stderr, "tessera-soundgen: cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("wrote %s\n", path.c_str());
  }
  return 0;
}
