#pragma once
// Reads and rasterises scene pictures (FOLDER/NAME.svg) away from the frame
// thread, so that no picture, however odd its file, holds up a frame.
//
// Each picture is read through the data-file reader (a regular file only, so a
// folder, a FIFO or a device at its name is refused at once; at most
// maxPictureFileSize) and rasterised from memory at a bounded size. Two
// decoder threads share the requests, and a picture's name is decoded by one
// of them at a time, so one picture the rasteriser never finishes leaves the
// other pictures to the other thread. Where no thread can be started (a
// browser without them) each takeFinished() decodes one picture itself.
#include <SDL.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace desktop {

// The shipped pictures are a few KiB; a file 256 times larger is no picture of ours.
inline constexpr std::size_t maxPictureFileSize = std::size_t{1} << 20;
// No side of a picture's raster is larger (a picture filling a 4K screen stays sharp).
inline constexpr int maxPictureSide = 4096;
// The rasteriser's work grows with the shapes (about the file's bytes) times the
// pixels they cover: a 1 MiB file of shapes at 2000 x 2000 pixels took 46 s here.
// Bytes times pixels stay within this, so a 1 MiB picture is drawn at 256 x 256
// (under a second) while a shipped one keeps the whole 4096 x 4096.
inline constexpr double maxPictureWork = 68719476736.0;  // 2^36 byte-pixels

struct RasterSize {
    int width = 0, height = 0;
};
// The raster for a picture of fileBytes asked for at width x height: the size
// asked for, shrunk (keeping its shape, at least 1 x 1) to the bounds above and
// to maxSide (the largest texture the renderer takes).
RasterSize rasterSizeFor(int width, int height, std::size_t fileBytes, int maxSide = maxPictureSide);

struct SurfaceFree {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

struct DecodedPicture {
    std::string name;
    int width = 0, height = 0;  // as asked for
    Surface surface;            // null when the picture cannot be drawn
    std::string problem;        // why not (names the file)
};

// Reads and rasterises one picture, on the calling thread.
DecodedPicture decodePicture(const std::filesystem::path& folder, const std::string& name, int width, int height,
                             int maxSide = maxPictureSide);

class PictureDecoder {
public:
    // maxSide: the largest texture side the pictures go to.
    explicit PictureDecoder(std::filesystem::path folder, int maxSide = maxPictureSide);
    // Joins the idle threads; one still inside a picture is left to finish (or
    // to end with the process) on its own, so closing never waits for a picture.
    ~PictureDecoder();
    PictureDecoder(const PictureDecoder&) = delete;
    PictureDecoder& operator=(const PictureDecoder&) = delete;

    void request(const std::string& name, int width, int height);
    // Forgets every request not yet begun.
    void dropQueued();
    // The pictures finished since the last call; cheap when there are none.
    std::vector<DecodedPicture> takeFinished();
    // Waits until every request is finished, at most bound; false when it was reached.
    bool waitUntilIdle(std::chrono::milliseconds bound);

private:
    struct Shared;
    static void decodeRequests(std::shared_ptr<Shared> shared, std::size_t index);
    void startThreads();
    bool decodeOneHere();  // false when nothing was queued
    std::shared_ptr<Shared> shared_;
    std::vector<std::thread> threads_;
    bool started_ = false;
};

}  // namespace desktop
