#pragma once

#include "gfx/bitmap.h"
#include "gfx/resources.h"

namespace gfx {

class Pictures;

// A picture without a mask that covers the back buffer, decoded from its stored bytes straight
// into the buffer each time it is drawn: it keeps no pixels of its own. For a picture drawn
// only when the frame changes (the title's backdrop, a few times a second), whose decoded
// 480 x 360 words would otherwise be 675 KB held for the whole run.
class Backdrop {
public:
    // Finds the picture by name among the run's pictures; a missing one (or no pictures at
    // all) leaves the backdrop empty, so it draws nothing, and says so on stderr.
    bool Load(Pictures* pictures, const char* name);

    // The pixels a Sprite of the same picture at (0, 0) draws. Whether anything was drawn.
    bool Draw(Bitmap& target) const;

    bool HasImage() const { return lookup_ != nullptr; }

private:
    BitmapLookup lookup_ = nullptr;  // looked up at each draw: the bytes may be a test's, replaced
    const char* name_ = nullptr;
};

}  // namespace gfx
