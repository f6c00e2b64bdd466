#pragma once

#include "platform/display.h"

namespace platform {

// The order in which every backend hands out what is pending, as Windows orders it: the
// system's own messages first, then the quit, then the paint Invalidate asked for. A frame is
// made only on an empty queue, and a quit posted during a frame ends the loop before that
// frame is painted. The backend takes its own messages and calls Next once it has none.
class MessagePump {
public:
    void Invalidate() { paintPending_ = true; }
    void PostQuit() { quitPosted_ = true; }  // from then on, Next says Quit
    bool PaintPending() const { return paintPending_; }

    // Quit once posted; else the paint, through paint(), which shows the frame; else Empty.
    template <class Paint>
    Message Next(Paint&& paint) {
        if (quitPosted_) return Message::Quit;
        if (!paintPending_) return Message::Empty;
        paintPending_ = false;
        paint();
        return Message::Handled;
    }

private:
    bool paintPending_ = false;
    bool quitPosted_ = false;
};

}  // namespace platform
