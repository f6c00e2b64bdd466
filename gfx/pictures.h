#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "gfx/bitmap.h"
#include "gfx/resources.h"

namespace gfx {

// The pictures of a run, each decoded once, the first time a sprite asks for it, and kept
// until the run ends: a new game then costs no decoding, and its first frame is on time.
// The shell owns one and hands it to the scenes; the pictures are a fixed set, so the memory
// it holds is bounded however many games are played.
class Pictures {
public:
    // The bytes come from lookup (the executable's resources, a test's fixtures); null: none.
    explicit Pictures(BitmapLookup lookup) : lookup_(lookup) {}
    BitmapLookup Lookup() const { return lookup_; }

    // The decoded picture, or null (said on stderr the first time) when there is none by that
    // name or its bytes do not decode.
    std::shared_ptr<const Bitmap> Find(const char* name);
    // The runs of a picture through its mask, made once for the pair.
    std::shared_ptr<const MaskRuns> RunsOf(const std::shared_ptr<const Bitmap>& mask,
                                           const std::shared_ptr<const Bitmap>& image);

    // How many holds the live sprites have on its pictures (an image and a mask each): the
    // tests see scenes let go of theirs.
    long HeldBySprites() const;

private:
    BitmapLookup lookup_;
    std::map<std::string, std::shared_ptr<const Bitmap>> decoded_;  // null: looked for, none
    std::map<std::pair<const Bitmap*, const Bitmap*>, std::shared_ptr<const MaskRuns>> runs_;
};

// One picture decoded anew from lookup's bytes (said on stderr when it cannot be).
std::shared_ptr<const Bitmap> DecodePicture(BitmapLookup lookup, const char* name);
// A picture's stored bytes (said on stderr when there are none).
ResourceBytes PictureBytes(BitmapLookup lookup, const char* name);

}  // namespace gfx
