/*
 * Turns stored bitmap bytes into shared pictures and keeps both them and the mask runs in maps, so
 * repeated requests reuse the same objects. A miss in Find runs DecodePicture, which takes its
 * bytes from PictureBytes.
 */
#include "gfx/pictures.h"

#include <cstdio>

#include "gfx/dib.h"
#include "gfx/resources.h"

namespace gfx {

// A picture that is not there is no reason to stop the game, but it should not go unseen.
ResourceBytes PictureBytes(BitmapLookup lookup, const char* name) {
    const ResourceBytes bytes = lookup != nullptr && name != nullptr ? lookup(name) : ResourceBytes{};
    if (bytes.data == nullptr) std::fprintf(stderr, "kippeldash: no picture named %s\n", name);
    return bytes;
}

std::shared_ptr<const Bitmap> DecodePicture(BitmapLookup lookup, const char* name) {
    const ResourceBytes bytes = PictureBytes(lookup, name);
    if (bytes.data == nullptr) return nullptr;
    auto picture = std::make_shared<Bitmap>();
    if (!DecodeDib(bytes.data, bytes.size, picture.get())) {
        std::fprintf(stderr, "kippeldash: the picture %s cannot be decoded\n", name);
        return nullptr;
    }
    return picture;
}

std::shared_ptr<const Bitmap> Pictures::Find(const char* name) {
    const auto found = decoded_.find(name);
    if (found != decoded_.end()) return found->second;
    // A null result is stored too, so a missing or undecodable name is neither tried nor reported
    // again.
    return decoded_[name] = DecodePicture(lookup_, name);
}

std::shared_ptr<const MaskRuns> Pictures::RunsOf(const std::shared_ptr<const Bitmap>& mask,
                                                 const std::shared_ptr<const Bitmap>& image) {
    // The key is a pair of addresses, so both pictures must outlive the entry; those from Find do,
    // as decoded_ holds them.
    std::shared_ptr<const MaskRuns>& runs = runs_[{mask.get(), image.get()}];
    if (runs == nullptr) runs = std::make_shared<const MaskRuns>(MakeMaskRuns(*mask, *image));
    return runs;
}

long Pictures::HeldBySprites() const {
    long holds = 0;
    for (const auto& entry : decoded_) {
        // Less the map's own hold: a picture shared by two sprites counts 3 and adds 2.
        if (entry.second != nullptr) holds += entry.second.use_count() - 1;
    }
    return holds;
}

}  // namespace gfx
