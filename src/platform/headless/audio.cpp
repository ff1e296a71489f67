// The headless audio device: renders exactly one tick of sound per logic tick (the
// remainder of a frame carried to the next), and keeps what it rendered when asked,
// as 16-bit stereo at the device's rate.
#include "platform/headless/headless.h"
#include "platform/wav_write.h"

namespace {

int g_rate;
uint64_t g_carry;  // ms x rate not yet rendered, in thousandths of a frame
bool g_capture;
std::vector<int16_t> g_samples;
std::vector<int16_t> g_scratch;
uint64_t g_rendered;

int hlAudioOpen(const PLTaudioFormat& f) {
    g_rate = f.rate;
    g_carry = 0;
    return 1;
}
void hlAudioClose() {}

void hlAudioTick(uint32_t ms) {
    if (g_rate <= 0) return;
    PLTaudioRunBarrier();
    uint64_t total = g_carry + (uint64_t)ms * (uint64_t)g_rate;
    size_t frames = (size_t)(total / 1000);
    g_carry = total % 1000;
    g_scratch.resize(frames * 2);
    if (frames) PLTmixRender(g_scratch.data(), (int)frames, 2, 16);
    g_rendered += frames;
    if (g_capture) g_samples.insert(g_samples.end(), g_scratch.begin(), g_scratch.end());
}

}  // namespace

extern const PLTaudioDevice HLaudioDevice = {hlAudioOpen, hlAudioClose, hlAudioTick};

void HLaudioReset() {
    g_rate = 0;
    g_carry = 0;
    g_samples.clear();
    g_rendered = 0;
}
void HLaudioCapture(int on) {
    g_capture = on != 0;
    g_samples.clear();
}
const std::vector<int16_t>& HLaudioSamples() { return g_samples; }
int HLaudioRate() { return g_rate > 0 ? g_rate : 44100; }
uint64_t HLaudioFramesRendered() { return g_rendered; }
int HLaudioWriteWav(const char* hostPath) {
    return WAVwrite16(hostPath, g_samples.data(), g_samples.size() / 2, 2, HLaudioRate());
}
