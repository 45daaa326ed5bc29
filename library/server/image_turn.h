// One of the turns to make an image, held while it lives: the images made at
// once are what bounds the memory of requests, as workers wait on clients.
#pragma once

#include <semaphore>

namespace lumpda::server {

using ImageTurns = std::counting_semaphore<>;

class ImageTurn {
public:
    explicit ImageTurn(ImageTurns& turns) : turns_(turns) { turns_.acquire(); }
    ~ImageTurn() { turns_.release(); }
    ImageTurn(const ImageTurn&) = delete;
    ImageTurn& operator=(const ImageTurn&) = delete;

private:
    ImageTurns& turns_;
};

} // namespace lumpda::server
