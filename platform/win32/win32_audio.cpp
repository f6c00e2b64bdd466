// Sound out through waveOut (WINMM, which the game imports for its timer already): four
// buffers of 10 ms, refilled by a thread of ours as the device hands each one back.
#include <windows.h>
#include <mmsystem.h>

#include <cstdio>
#include <cstring>

#include "platform/sound.h"

namespace platform {

namespace {

constexpr int kBuffers = 4;
// At 48000 Hz, 480 frames last 10 ms, so the four buffers hold 40 ms of sound.
constexpr int kBufferFrames = 480;
// A device that hands nothing back for this many seconds while we feed it is gone.
constexpr int kSilentSecondsGone = 3;

// Shared by the caller's thread and Feed. The device, pull and context are set before Feed starts
// and stay put until it has ended, so only stop and paused need interlocked access.
struct Output {
    HWAVEOUT device = nullptr;
    HANDLE wake = nullptr;  // set by the device as it hands a buffer back
    HANDLE thread = nullptr;
    volatile LONG stop = 0;
    volatile LONG paused = 1;
    AudioPull pull = nullptr;
    void* context = nullptr;
    WAVEHDR headers[kBuffers] = {};
    int16_t samples[kBuffers][2 * kBufferFrames] = {};
};

Output output;

void Gone() {
    std::fprintf(stderr, "kippeldash: the sound device went away; playing on without sound\n");
}

// The event does not say which buffer came back, and several returns can merge into one wake, so
// each pass looks at all the headers. The pull runs on this thread.
DWORD WINAPI Feed(void*) {
    int quietSeconds = 0;
    for (;;) {
        const DWORD waited = WaitForSingleObject(output.wake, 1000);
        if (InterlockedCompareExchange(&output.stop, 0, 0) != 0) return 0;
        bool fed = false;
        for (WAVEHDR& header : output.headers) {
            if ((header.dwFlags & WHDR_DONE) == 0) continue;
            auto* frames = reinterpret_cast<int16_t*>(header.lpData);
            if (InterlockedCompareExchange(&output.paused, 0, 0) != 0) {
                // Silence keeps the buffers circulating during a pause, so resuming needs no
                // restart.
                std::memset(frames, 0, sizeof output.samples[0]);
            } else {
                output.pull(frames, kBufferFrames, output.context);
            }
            // Cleared before the write, so a queued buffer is not taken for a free one; the device
            // sets it again when it is done.
            header.dwFlags &= ~static_cast<DWORD>(WHDR_DONE);
            if (waveOutWrite(output.device, &header, sizeof header) != MMSYSERR_NOERROR) {
                Gone();
                return 0;
            }
            fed = true;
        }
        // Only timeouts in a row that fed nothing add up: three waits of 1000 ms reach the limit,
        // and any wake or refill starts again from 0.
        quietSeconds = (waited == WAIT_TIMEOUT && !fed) ? quietSeconds + 1 : 0;
        if (quietSeconds == kSilentSecondsGone) {
            Gone();
            return 0;
        }
    }
}

}  // namespace

bool OpenAudio(int32_t rate, AudioPull pull, void* context, std::string* why) {
    if (output.device != nullptr) CloseAudio();
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = static_cast<DWORD>(rate);
    format.wBitsPerSample = 16;
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = format.nSamplesPerSec * 4;
    output.wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    const MMRESULT opened = waveOutOpen(&output.device, WAVE_MAPPER, &format,
                                        reinterpret_cast<DWORD_PTR>(output.wake), 0, CALLBACK_EVENT);
    if (opened != MMSYSERR_NOERROR) {
        char text[96];
        std::snprintf(text, sizeof text, "no sound device (waveOutOpen error %u)", static_cast<unsigned>(opened));
        *why = text;
        output.device = nullptr;
        CloseHandle(output.wake);
        output.wake = nullptr;
        return false;
    }
    output.pull = pull;
    output.context = context;
    output.stop = 0;
    output.paused = 1;
    for (int i = 0; i < kBuffers; ++i) {
        WAVEHDR& header = output.headers[i];
        header = WAVEHDR{};
        header.lpData = reinterpret_cast<LPSTR>(output.samples[i]);
        header.dwBufferLength = sizeof output.samples[i];
        waveOutPrepareHeader(output.device, &header, sizeof header);
        // With the flag set by hand, Feed's first pass fills and queues all four buffers as if the
        // device had returned them.
        header.dwFlags |= WHDR_DONE;  // free to fill
    }
    output.thread = CreateThread(nullptr, 0, Feed, nullptr, 0, nullptr);
    // Spares the first fill the wait's one-second timeout.
    SetEvent(output.wake);
    return true;
}

// Takes effect from the next refill; buffers already queued still play out.
void PauseAudio(bool paused) { InterlockedExchange(&output.paused, paused ? 1 : 0); }

// Waits for Feed to end, so the pull itself must not call this.
void CloseAudio() {
    if (output.device == nullptr) return;
    InterlockedExchange(&output.stop, 1);
    SetEvent(output.wake);
    if (output.thread != nullptr) {
        WaitForSingleObject(output.thread, INFINITE);
        CloseHandle(output.thread);
        output.thread = nullptr;
    }
    // With Feed gone nothing is queued any more, and the reset hands back what still is: a header
    // cannot be unprepared, nor the device closed, while buffers are queued. The event goes last,
    // as the device signals it until closed.
    waveOutReset(output.device);
    for (WAVEHDR& header : output.headers) waveOutUnprepareHeader(output.device, &header, sizeof header);
    waveOutClose(output.device);
    output.device = nullptr;
    CloseHandle(output.wake);
    output.wake = nullptr;
}

}  // namespace platform
