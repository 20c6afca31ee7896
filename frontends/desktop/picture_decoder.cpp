#include "picture_decoder.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <system_error>

#include "platform/files.h"

namespace desktop {

namespace {
// Enough that one picture the rasteriser never finishes leaves the rest to another.
constexpr int kDecoderThreads = 2;

struct Request {
    std::string name;
    int width = 0, height = 0;
};
}  // namespace

RasterSize rasterSizeFor(int width, int height, std::size_t fileBytes, int maxSide) {
    if (width <= 0 || height <= 0) return {};
    const double w = width, h = height;
    const double side = std::clamp(maxSide, 1, maxPictureSide);
    const double pixels = maxPictureWork / static_cast<double>(std::max<std::size_t>(fileBytes, 1));
    const double scale = std::min({1.0, side / w, side / h, std::sqrt(pixels / (w * h))});
    if (scale >= 1.0) return {width, height};
    return {std::max(1, static_cast<int>(w * scale)), std::max(1, static_cast<int>(h * scale))};
}

DecodedPicture decodePicture(const std::filesystem::path& folder, const std::string& name, int width, int height,
                             int maxSide) {
    DecodedPicture decoded{name, width, height, nullptr, {}};
    const auto file = folder / (name + ".svg");
    std::string content;
    if (auto read = platform::readRegularFile(file, content, maxPictureFileSize); !read.ok()) {
        decoded.problem = read.error;
        return decoded;
    }
    if (content.empty()) {
        decoded.problem = file.string() + ": the file is empty";
        return decoded;
    }
    const RasterSize raster = rasterSizeFor(width, height, content.size(), maxSide);
    SDL_RWops* memory = SDL_RWFromConstMem(content.data(), static_cast<int>(content.size()));
    if (memory) {
        decoded.surface.reset(IMG_LoadSizedSVG_RW(memory, raster.width, raster.height));
        SDL_RWclose(memory);
    }
    // SDL keeps its error text per thread, so this is the error of this picture.
    if (!decoded.surface) decoded.problem = file.string() + ": " + IMG_GetError();
    return decoded;
}

struct PictureDecoder::Shared {
    Shared(std::filesystem::path pictures, int largest) : folder(std::move(pictures)), maxSide(largest) {}
    const std::filesystem::path folder;
    const int maxSide;
    std::mutex mutex;
    std::condition_variable changed;  // a request came, a picture was finished, or the end
    std::deque<Request> queue;
    std::set<std::string> decoding;  // names inside a thread right now
    std::vector<DecodedPicture> finished;
    std::vector<bool> busy;  // per thread
    bool stop = false;

    // The first request whose name no thread is decoding now.
    std::deque<Request>::iterator nextRequest() {
        return std::find_if(queue.begin(), queue.end(), [&](const Request& r) { return !decoding.count(r.name); });
    }
    bool idle() const { return queue.empty() && decoding.empty(); }
};

void PictureDecoder::decodeRequests(std::shared_ptr<Shared> shared, std::size_t index) {
    std::unique_lock lock(shared->mutex);
    for (;;) {
        auto next = shared->queue.end();
        shared->changed.wait(lock, [&] { return shared->stop || (next = shared->nextRequest()) != shared->queue.end(); });
        if (shared->stop) return;
        Request request = std::move(*next);
        shared->queue.erase(next);
        shared->decoding.insert(request.name);
        shared->busy[index] = true;
        lock.unlock();
        DecodedPicture decoded = decodePicture(shared->folder, request.name, request.width, request.height, shared->maxSide);
        lock.lock();
        shared->decoding.erase(request.name);
        shared->busy[index] = false;
        if (shared->stop) return;  // nobody takes it any more; its surface goes with it
        shared->finished.push_back(std::move(decoded));
        shared->changed.notify_all();
    }
}

PictureDecoder::PictureDecoder(std::filesystem::path folder, int maxSide)
    : shared_(std::make_shared<Shared>(std::move(folder), maxSide)) {}

PictureDecoder::~PictureDecoder() {
    std::vector<bool> busy;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stop = true;
        shared_->queue.clear();
        busy = shared_->busy;
    }
    shared_->changed.notify_all();
    // An idle thread sees the end at once. A busy one holds its own share of the
    // state and returns when its picture is done.
    for (std::size_t i = 0; i < threads_.size(); ++i) {
        if (busy[i]) threads_[i].detach();
        else threads_[i].join();
    }
}

void PictureDecoder::startThreads() {
    started_ = true;
    std::lock_guard lock(shared_->mutex);
    for (int i = 0; i < kDecoderThreads; ++i) {
        try {
            shared_->busy.push_back(false);
            threads_.emplace_back(decodeRequests, shared_, threads_.size());
        } catch (const std::system_error&) {
            shared_->busy.pop_back();  // no (more) threads here: the frame decodes what remains
            break;
        }
    }
}

void PictureDecoder::request(const std::string& name, int width, int height) {
    if (!started_) startThreads();
    {
        std::lock_guard lock(shared_->mutex);
        shared_->queue.push_back({name, width, height});
    }
    shared_->changed.notify_all();
}

void PictureDecoder::dropQueued() {
    std::lock_guard lock(shared_->mutex);
    shared_->queue.clear();
}

std::vector<DecodedPicture> PictureDecoder::takeFinished() {
    // Without a decoder thread the frame decodes one picture per call, so that it
    // waits for one picture at most.
    if (threads_.empty()) decodeOneHere();
    std::vector<DecodedPicture> taken;
    std::lock_guard lock(shared_->mutex);
    taken.swap(shared_->finished);
    return taken;
}

bool PictureDecoder::decodeOneHere() {
    std::unique_lock lock(shared_->mutex);
    if (shared_->queue.empty()) return false;
    Request request = std::move(shared_->queue.front());
    shared_->queue.pop_front();
    lock.unlock();
    DecodedPicture decoded = decodePicture(shared_->folder, request.name, request.width, request.height, shared_->maxSide);
    lock.lock();
    shared_->finished.push_back(std::move(decoded));
    return true;
}

bool PictureDecoder::waitUntilIdle(std::chrono::milliseconds bound) {
    if (threads_.empty()) {
        while (decodeOneHere()) {}
        return true;
    }
    std::unique_lock lock(shared_->mutex);
    return shared_->changed.wait_for(lock, bound, [&] { return shared_->idle(); });
}

}  // namespace desktop
